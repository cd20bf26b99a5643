// Dialog windows on the desktop (GTK 3): a top-level window is a GtkWindow
// holding a GtkFixed that places its controls; a static text is a GtkLabel,
// a check button a GtkCheckButton, a trackbar a horizontal GtkScale with a
// mark at every tick. A tool-tip window has no widget of its own: its tools'
// texts become the controls' tool tips (the toolkit's tool tips keep their
// own delays and width). A push button is a GtkButton, a page tree a
// GtkTreeView over a tree store, a list view a scrolled GtkTreeView over a
// list store (a text and a background per cell), an owner-drawn button a
// GtkButton that shows what the program's painter drew, a page a GtkFixed of
// its own. The colour chooser is the toolkit's colour chooser dialog. A modal run
// pumps the toolkit until the dialog's handler ends it. An edit (a key
// capture box) is a GtkEntry that takes no typing: while it has the focus its
// window hands every key to it before mnemonics and focus keys are looked at.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/ColourChooser.h"
#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/Desktop/GdkKeys.h"
#include "Platform/Desktop/DesktopWindowInternal.h"
#include "Platform/DialogWindow.h"
#include "Platform/ModalDialog.h"
#include "Platform/Text.h"
#include "Platform/WindowInternal.h"

namespace plat::desktop {
namespace {

// Turns the program's dialog windows into GTK widgets. Create builds the widget for a window's
// kind, hangs a DialogWidgets on the window's backend field and connects the signals; Update
// pushes one changed part of the program's state into the widget through the Apply functions. The
// other way, signal handlers pass what the user did to the Report functions, naming the window by
// its handle. The updating flag keeps the program's own changes to check buttons, trees, lists and
// trackbars from being reported as the user's. A control needs its parent created first, because
// it is placed in the parent's GtkFixed.
struct DialogWidgets {
  GtkWidget* widget = nullptr;  // the window or the control
  GtkWidget* fixed = nullptr;   // of a top-level window or page: where its controls sit
  GtkTreeStore* store = nullptr;  // of a page tree: id and text per entry
  GtkWidget* view = nullptr;      // of a list view: the tree view inside the scrolled window
  // Kept so that ApplyTimers and Destroy can remove them; a source left behind would go on firing
  // for a window that is gone.
  std::vector<guint> timerSources;  // the toolkit's sources of the window's timers
  bool updating = false;        // a change made by the program, not the user
};

// Null when Create ran before the toolkit started and after Destroy, so callers that can meet such
// a window test the result before using it.
DialogWidgets* Widgets(const DialogWindow& w) { return static_cast<DialogWidgets*>(w.backend); }

// Yields a GtkWindow only. A dialog's control gives null even though it sits in one, which is why
// ChooseColourDialog climbs the parents itself; a handle that is no dialog window is looked up
// among the program's other windows.
GtkWidget* ToplevelOf(WindowHandle handle) {
  if (!handle) return nullptr;
  if (const DialogWindow* owner = GetDialogWindow(handle))
    return owner->kind == DialogKind::TopLevel && Widgets(*owner) ? Widgets(*owner)->widget : nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  return GetWindowWidgets(handle, &window, &area) ? window : nullptr;
}

// A top-level window is moved and sized on the screen, a control inside its parent's GtkFixed.
// Windows without a widget, and controls whose parent has no GtkFixed, are left alone.
void ApplyGeometry(DialogWindow& w) {
  DialogWidgets* d = Widgets(w);
  if (!d || !d->widget) return;
  const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  if (w.kind == DialogKind::TopLevel) {
    gtk_window_move(GTK_WINDOW(d->widget), w.rect.left, w.rect.top);
    // GTK takes only positive sizes here, so an empty rectangle moves the window and keeps its
    // size.
    if (width > 0 && height > 0) gtk_window_resize(GTK_WINDOW(d->widget), width, height);
    return;
  }
  const DialogWindow* parent = GetDialogWindow(w.parent);
  DialogWidgets* p = parent ? Widgets(*parent) : nullptr;
  if (!p || !p->fixed) return;
  // A side of zero or less becomes -1, which asks for the widget's natural size: a rectangle 100
  // wide and 0 high requests 100 by -1.
  gtk_widget_set_size_request(d->widget, width > 0 ? width : -1, height > 0 ? height : -1);
  gtk_fixed_move(GTK_FIXED(p->fixed), d->widget, w.rect.left, w.rect.top);
}

void ApplyTrackbar(DialogWindow& w) {
  DialogWidgets* d = Widgets(w);
  GtkRange* range = GTK_RANGE(d->widget);
  const TrackbarState& t = w.trackbar;
  // GTK sends value-changed from inside the setters below, also when the new range clamps the old
  // value. The flag makes the handler ignore those, so the program is not told of its own change.
  d->updating = true;
  // An empty or reversed range is widened to one step, so minimum 5 with maximum 5 gives a scale
  // from 5 to 6.
  gtk_range_set_range(range, t.rangeMin, t.rangeMax > t.rangeMin ? t.rangeMax : t.rangeMin + 1);
  gtk_range_set_increments(range, 1, t.pageSize);
  gtk_range_set_value(range, t.position);
  gtk_scale_clear_marks(GTK_SCALE(d->widget));
  // A frequency of zero would never advance the loop, so it draws no marks. The counter has 64
  // bits so that the last addition can pass a 32-bit maximum without wrapping. From 0 to 10 with
  // frequency 4 the marks fall at 0, 4 and 8.
  if (t.tickFrequency > 0)
    for (int64_t v = t.rangeMin; v <= t.rangeMax; v += t.tickFrequency)
      gtk_scale_add_mark(GTK_SCALE(d->widget), static_cast<gdouble>(v), GTK_POS_BOTTOM, nullptr);
  d->updating = false;
}

// The program's captions mark a mnemonic with '&', the toolkit with '_'.
std::string Mnemonic(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A plain underscore must be doubled, or the toolkit would take it for a mnemonic mark: "A_B
    // &C" becomes "A__B _C".
    if (c == '_') out += "__";
    else if (c == '&') out += '_';
    else out += c;
  }
  return out;
}

// A label's own font: the face (Japanese text, so fontconfig's Japanese
// stand-in serves a face this machine lacks), its pixel size and weight.
void ApplyFont(DialogWindow& w) {
  DialogWidgets* d = Widgets(w);
  if (w.kind != DialogKind::Static || w.font.face.empty()) return;
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_family_new(Cp932ToUtf8(w.font.face.c_str()).c_str()));
  // An absolute size is in Pango units, PANGO_SCALE to the pixel, so the text does not grow with
  // the screen's resolution: height 12 gives 12 * 1024 = 12288.
  pango_attr_list_insert(attributes, pango_attr_size_new_absolute(w.font.height * PANGO_SCALE));
  pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(w.font.weight)));
  pango_attr_list_insert(attributes, pango_attr_language_new(pango_language_from_string("ja")));
  gtk_label_set_attributes(GTK_LABEL(d->widget), attributes);
  // The list owns the attributes inserted into it and the label holds its own reference to the
  // list, so only the reference made here is dropped.
  pango_attr_list_unref(attributes);
}

void ApplyText(DialogWindow& w) {
  DialogWidgets* d = Widgets(w);
  const std::string text = Cp932ToUtf8(w.text.c_str());
  switch (w.kind) {
    case DialogKind::TopLevel: gtk_window_set_title(GTK_WINDOW(d->widget), text.c_str()); break;
    case DialogKind::Static: gtk_label_set_text(GTK_LABEL(d->widget), text.c_str()); break;
    case DialogKind::CheckButton:
    case DialogKind::RadioButton:
    // All three kinds were created with a mnemonic label, so the new caption needs the same
    // conversion; without it an underscore in the text would turn into a mnemonic.
    case DialogKind::Button: gtk_button_set_label(GTK_BUTTON(d->widget), Mnemonic(text).c_str()); break;
    case DialogKind::Edit: gtk_entry_set_text(GTK_ENTRY(d->widget), text.c_str()); break;
    default: break;
  }
}

// Create stores the window handle under this name on each edit's GtkEntry. Its presence on the
// focused widget is how ReportCaptureKey tells an edit from other controls and learns which one it
// is.
constexpr const char* kEditHandleKey = "kelmar-edit";

// A key in the window whose focus is an edit goes to the edit; true when it did.
gboolean ReportCaptureKey(GtkWidget* window, GdkEventKey* e, bool down) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  void* edit = focus ? g_object_get_data(G_OBJECT(focus), kEditHandleKey) : nullptr;
  if (!edit) return FALSE;
  // A key with no virtual-key code gives 0 and is not reported, yet the function still returns
  // TRUE. With an edit in focus no key gets through to mnemonics, focus movement or the Escape
  // handling.
  const uint8_t vk = VkFromGdkKey(e->keyval, e->hardware_keycode, e->group);
  if (vk) ReportEditKey(edit, vk, down);
  return TRUE;
}

// Searches depth first, a row before its children and those before its next sibling; a null parent
// starts at the top level. The first row with the id wins, and found is written only on success.
bool FindTreeRow(GtkTreeStore* store, GtkTreeIter* parent, int32_t id, GtkTreeIter* found) {
  GtkTreeIter it;
  // A row without children ends the recursion here.
  if (!gtk_tree_model_iter_children(GTK_TREE_MODEL(store), &it, parent)) return false;
  do {
    gint rowId = 0;
    gtk_tree_model_get(GTK_TREE_MODEL(store), &it, 0, &rowId, -1);
    if (rowId == id) {
      *found = it;
      return true;
    }
    if (FindTreeRow(store, &it, id, found)) return true;
  } while (gtk_tree_model_iter_next(GTK_TREE_MODEL(store), &it));
  return false;
}

void ApplyTree(DialogWindow& w) {
  DialogWidgets* d = Widgets(w);
  // Clearing the store and selecting a row both send "changed"; with the flag set the handler does
  // not report them as a choice of the user.
  d->updating = true;
  gtk_tree_store_clear(d->store);
  for (const TreeEntry& e : w.tree) {
    GtkTreeIter parent, row;
    // The parent is sought among the rows added so far, so an entry must come after its parent in
    // w.tree. With -1, or a parent not yet there, the row goes to the top level.
    const bool nested = e.parent != -1 && FindTreeRow(d->store, nullptr, e.parent, &parent);
    gtk_tree_store_append(d->store, &row, nested ? &parent : nullptr);
    gtk_tree_store_set(d->store, &row, 0, e.id, 1, Cp932ToUtf8(e.text.c_str()).c_str(), -1);
  }
  // The rows are all new and start collapsed, so they are opened again after every rebuild. This
  // also has to come before the selection, since a row under a closed parent is not shown.
  gtk_tree_view_expand_all(GTK_TREE_VIEW(d->widget));
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(d->widget));
  GtkTreeIter selected;
  if (w.treeSelection != -1 && FindTreeRow(d->store, nullptr, w.treeSelection, &selected))
    gtk_tree_selection_select_iter(selection, &selected);
  else
    gtk_tree_selection_unselect_all(selection);
  d->updating = false;
}

std::string CssColour(uint32_t colourRef) {
  char text[8];
  // The low byte is red and the third is blue, so 0x00FF8000 gives "#0080ff". The text takes seven
  // characters and the closing zero, which fills the buffer exactly.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colourRef & 0xFF, (colourRef >> 8) & 0xFF, (colourRef >> 16) & 0xFF);
  return text;
}

// A cell's text and background (null: the window colour) into the store.
void StoreCell(GtkListStore* store, GtkTreeIter* it, size_t column, const ListCell& cell) {
  // Each view column owns two neighbouring store columns, the text at 2 * column and the
  // background at 2 * column + 1, so view column 1 uses 2 and 3. The temporary strings live until
  // the call ends, and the store keeps copies.
  gtk_list_store_set(store, it, static_cast<gint>(2 * column), Cp932ToUtf8(cell.text.c_str()).c_str(),
                     static_cast<gint>(2 * column + 1), cell.painted ? CssColour(cell.colour).c_str() : nullptr, -1);
}

// A negative row means no selection. Callers set the updating flag around this call, since
// selecting sends "changed" just as a click does.
void ApplyListSelection(DialogWidgets* d, int32_t row) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(d->view));
  if (row >= 0) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  } else {
    gtk_tree_selection_unselect_all(selection);
  }
}

// With the same columns and rows the cells are rewritten in place (a page
// refreshing a row from the selection's own signal keeps the view as it
// is); otherwise the columns and the store are made again.
void ApplyList(DialogWindow& w) {
  DialogWidgets* d = Widgets(w);
  GtkTreeView* view = GTK_TREE_VIEW(d->view);
  const ListViewState& l = w.list;
  const size_t n = l.columns.size();
  d->updating = true;
  GtkListStore* current = GTK_LIST_STORE(gtk_tree_view_get_model(view));
  // A view that has not been filled yet has no model and takes the long way. Only the counts are
  // compared, so a changed heading, width or alignment does not reach the view while the numbers
  // of columns and rows stay the same.
  const bool sameShape = current && gtk_tree_view_get_n_columns(view) == static_cast<guint>(n) &&
                         gtk_tree_model_iter_n_children(GTK_TREE_MODEL(current), nullptr) ==
                             static_cast<gint>(l.rows.size());
  if (sameShape) {
    GtkTreeIter it;
    bool more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(current), &it);
    for (size_t r = 0; r < l.rows.size() && more; ++r) {
      // The cells are indexed without a check, here and in the rebuild below: each row must hold
      // at least as many cells as there are columns.
      for (size_t c = 0; c < n; ++c) StoreCell(current, &it, c, l.rows[r].cells[c]);
      more = gtk_tree_model_iter_next(GTK_TREE_MODEL(current), &it);
    }
    ApplyListSelection(d, l.selection);
    d->updating = false;
    return;
  }
  while (GtkTreeViewColumn* old = gtk_tree_view_get_column(view, 0)) gtk_tree_view_remove_column(view, old);
  // Two string columns per view column, so three columns make six. A list store cannot be made
  // with none, hence the minimum of one for a list without columns.
  std::vector<GType> types(std::max<size_t>(2 * n, 1), G_TYPE_STRING);
  GtkListStore* store = gtk_list_store_newv(static_cast<gint>(types.size()), types.data());
  for (const ListRow& r : l.rows) {
    GtkTreeIter it;
    gtk_list_store_append(store, &it);
    for (size_t c = 0; c < n; ++c) StoreCell(store, &it, c, r.cells[c]);
  }
  for (size_t c = 0; c < n; ++c) {
    const ListColumn& column = l.columns[c];
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    // One value places both the cells and the heading: 0 is left, 0.5 the middle and 1 right.
    const float x = column.align == ListAlign::Left ? 0.0f : column.align == ListAlign::Centre ? 0.5f : 1.0f;
    g_object_set(renderer, "xalign", x, nullptr);
    GtkTreeViewColumn* col = gtk_tree_view_column_new_with_attributes(
        Cp932ToUtf8(column.text.c_str()).c_str(), renderer, "text", static_cast<gint>(2 * c), "background",
        static_cast<gint>(2 * c + 1), nullptr);
    // Fixed sizing makes the program's width count instead of the width of the contents. The
    // minimum of 1 covers columns given a width of zero or less.
    gtk_tree_view_column_set_sizing(col, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(col, std::max(column.width, 1));
    gtk_tree_view_column_set_alignment(col, x);
    gtk_tree_view_append_column(view, col);
  }
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  // The view has taken its own reference, so the store now lives as long as the view shows it;
  // setting a new model is also what lets go of the previous store.
  g_object_unref(store);
  ApplyListSelection(d, l.selection);
  d->updating = false;
}

// An owner-drawn button paints itself: the painter's surface, pixel by
// pixel into the toolkit's image.
gboolean DrawOwnerButton(GtkWidget* widget, cairo_t* cr, gpointer user) {
  OwnerDrawState state;
  const GtkStateFlags flags = gtk_widget_get_state_flags(widget);
  state.pushed = (flags & GTK_STATE_FLAG_ACTIVE) != 0;
  state.focused = gtk_widget_has_focus(widget) != 0;
  state.enabled = gtk_widget_is_sensitive(widget) != 0;
  Surface* painted = PaintOwnerDrawnButton(user, state);
  // FALSE lets GTK draw the button in its usual look when the painter delivers nothing.
  if (!painted) return FALSE;
  const int width = painted->Width(), height = painted->Height();
  // Cairo stores this format as one 32-bit word per pixel and starts it zeroed, so the button
  // shows black if the painted surface cannot be locked.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  if (painted->Lock(nullptr, &bits, &pitch) == SurfaceResult::Ok) {
    // Cairo must finish its own work before the pixels are written directly, and must be told
    // afterwards through the dirty mark, or it could go on using stale contents.
    cairo_surface_flush(image);
    unsigned char* out = cairo_image_surface_get_data(image);
    const int outPitch = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Rows are stepped by each image's own pitch, as either may pad its lines. The source
        // pixel is read in the painter's layout and converted to the RGB word cairo expects.
        const uint32_t pixel = ReadLayoutPixel(bits + y * pitch + x * painted->BytesPerPixel(), painted->BytesPerPixel());
        *reinterpret_cast<uint32_t*>(out + y * outPitch + x * 4) = PixelToRgb(painted->Layout(), pixel);
      }
    cairo_surface_mark_dirty(image);
    painted->Unlock();
  }
  // The painted surface is given back here; from now on only the copy is used.
  painted->Release();
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(image);
  // TRUE ends the signal, so GTK's own button drawing does not cover the picture.
  return TRUE;
}

// Unpacks the same byte order as CssColour, red lowest, into fractions of one, fully opaque.
GdkRGBA ToRgba(uint32_t colourRef) {
  return GdkRGBA{(colourRef & 0xFF) / 255.0, ((colourRef >> 8) & 0xFF) / 255.0, ((colourRef >> 16) & 0xFF) / 255.0, 1.0};
}

uint32_t ToColourRef(const GdkRGBA& c) {
  // Clamps first, then rounds to the nearest step, so a byte survives the trip through ToRgba: 200
  // / 255 * 255 + 0.5 is cut to 200 even when the division lost a little. A plain cut could give
  // 199.
  auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  return channel(c.red) | (channel(c.green) << 8) | (channel(c.blue) << 16);
}

// Writes *chosen and returns true only when the user confirms; cancelling, closing the dialog or a
// toolkit that has not started returns false and leaves it untouched.
bool ChooseColourDialog(WindowHandle owner, uint32_t initial, const uint32_t* custom, int customCount, uint32_t* chosen) {
  if (!ToolkitStarted()) return false;
  GtkWidget* parent = ToplevelOf(owner);
  // The owner may be a control or a page, which has no GtkWindow of its own. The loop climbs until
  // an ancestor has one, so that the chooser stays above the right dialog.
  if (!parent)
    if (const DialogWindow* control = GetDialogWindow(owner))
      for (WindowHandle up = control->parent; up && !parent; up = GetParentWindow(up)) parent = ToplevelOf(up);
  GtkWidget* dialog = gtk_color_chooser_dialog_new("色の設定", parent ? GTK_WINDOW(parent) : nullptr);
  std::vector<GdkRGBA> palette;
  for (int i = 0; i < customCount; ++i) palette.push_back(ToRgba(custom[i]));
  // Without custom colours nothing is added and the chooser keeps its standard palettes. Eight
  // colours go on a line, so sixteen fill two.
  if (!palette.empty())
    gtk_color_chooser_add_palette(GTK_COLOR_CHOOSER(dialog), GTK_ORIENTATION_HORIZONTAL, 8,
                                  static_cast<gint>(palette.size()), palette.data());
  const GdkRGBA start = ToRgba(initial);
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &start);
  // The program's colour value has no place for transparency, so the user is not offered any.
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  bool ok = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    GdkRGBA picked;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &picked);
    *chosen = ToColourRef(picked);
    ok = true;
  }
  // Destroying only queues part of the work; running the pending events takes the dialog off the
  // screen before the program goes on.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return ok;
}

// Belongs to its GLib source, which deletes it through the destroy callback when the source is
// removed. It carries the handle and not a pointer to the window.
struct TimerTarget {
  WindowHandle window;
  uint32_t id;
};

// Removes every source and makes all of them anew, so any change to the timers restarts the
// running intervals: a 1000 ms timer that had 100 ms left waits the full 1000 ms again. A timer's
// own handler may cause this, as GLib keeps the callback's data until the callback returns.
void ApplyTimers(DialogWindow& w) {
  DialogWidgets* d = Widgets(w);
  for (guint source : d->timerSources) g_source_remove(source);
  d->timerSources.clear();
  for (const DialogTimer& t : w.timers)
    d->timerSources.push_back(g_timeout_add_full(
        G_PRIORITY_DEFAULT, t.intervalMs,
        +[](gpointer user) -> gboolean {
          const auto* target = static_cast<TimerTarget*>(user);
          ReportDialogTimer(target->window, target->id);
          return G_SOURCE_CONTINUE;
        },
        new TimerTarget{w.handle, t.id}, +[](gpointer user) { delete static_cast<TimerTarget*>(user); }));
}

// Each text goes on the widget of the tool's control, so that control must already exist; a tool
// whose control has no widget is passed over.
void ApplyToolTip(DialogWindow& w) {
  for (const ToolTipTool& tool : w.toolTip.tools) {
    const DialogWindow* control = GetDialogWindow(tool.control);
    DialogWidgets* c = control ? Widgets(*control) : nullptr;
    if (c && c->widget) gtk_widget_set_tooltip_text(c->widget, Cp932ToUtf8(tool.text.c_str()).c_str());
  }
}

class DesktopDialogs final : public DialogDriver {
 public:
  // Builds the widget, places it in its parent and then applies the state the window already
  // holds. It returns false, with the backend cleared, only when a control's parent has nothing to
  // hold it.
  bool Create(DialogWindow& w) override {
    if (!ToolkitStarted()) return true;  // kept as state only
    auto* d = new DialogWidgets();
    w.backend = d;
    const std::string text = Cp932ToUtf8(w.text.c_str());
    WindowHandle handle = w.handle;
    switch (w.kind) {
      case DialogKind::TopLevel:
        d->widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(d->widget), text.c_str());
        if (GtkWidget* owner = ToplevelOf(w.parent)) gtk_window_set_transient_for(GTK_WINDOW(d->widget), GTK_WINDOW(owner));
        d->fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(d->widget), d->fixed);
        // The close box asks the modal dialog's handler; the window stays until it is destroyed.
        g_signal_connect(d->widget, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                           ReportDialogClose(user);
                           return TRUE;
                         }), handle);
        g_signal_connect(d->widget, "key-press-event", G_CALLBACK(+[](GtkWidget* window, GdkEventKey* e, gpointer user) -> gboolean {
                           if (ReportCaptureKey(window, e, true)) return TRUE;
                           // Escape does the same as the close box. It is tested after the edit
                           // has had its chance, so a capture box in focus can receive Escape as a
                           // key.
                           if (e->keyval != GDK_KEY_Escape) return FALSE;
                           ReportDialogClose(user);
                           return TRUE;
                         }), handle);
        g_signal_connect(d->widget, "key-release-event", G_CALLBACK(+[](GtkWidget* window, GdkEventKey* e, gpointer) -> gboolean {
                           return ReportCaptureKey(window, e, false);
                         }), nullptr);
        // Focus in and out of the window are its activation.
        g_signal_connect(d->widget, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEventFocus*, gpointer user) -> gboolean {
                           ReportDialogActivation(user, true);
                           return FALSE;
                         }), handle);
        g_signal_connect(d->widget, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEventFocus*, gpointer user) -> gboolean {
                           ReportDialogActivation(user, false);
                           return FALSE;
                         }), handle);
        // Where the window manager put it is where it is.
        g_signal_connect(d->widget, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* e, gpointer user) {
                           // The event gives position and size, the program keeps edges: 640 by
                           // 480 at 100, 50 becomes 100, 50, 740, 530.
                           ReportDialogWindowRect(user, PixelRect{e->x, e->y, e->x + e->width, e->y + e->height});
                           return FALSE;
                         }), handle);
        break;
      case DialogKind::Static: d->widget = gtk_label_new(text.c_str()); break;
      case DialogKind::CheckButton:
      case DialogKind::RadioButton:
        // The layer keeps a radio button's group (the toolkit's own groups
        // refuse to untick their last button), so it shows as a check button.
        d->widget = gtk_check_button_new_with_mnemonic(Mnemonic(text).c_str());
        g_signal_connect(d->widget, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer user) {
                           const DialogWindow* self = GetDialogWindow(user);
                           if (!self || !Widgets(*self) || Widgets(*self)->updating) return;
                           const bool active = gtk_toggle_button_get_active(b) != 0;
                           ReportButtonCheck(user, active);
                           // A radio button clicked again stays ticked.
                           const DialogWindow* again = GetDialogWindow(user);
                           // The report runs the program's side, so the window is looked up afresh
                           // instead of trusting the earlier pointer. Setting the button back
                           // would send "toggled" again, which the flag stops from becoming a
                           // second report.
                           if (again && again->checked != active) {
                             Widgets(*again)->updating = true;
                             gtk_toggle_button_set_active(b, again->checked);
                             Widgets(*again)->updating = false;
                           }
                         }), handle);
        break;
      case DialogKind::Button:
        d->widget = gtk_button_new_with_mnemonic(Mnemonic(text).c_str());
        g_signal_connect(d->widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer user) { ReportButtonPress(user); }),
                         handle);
        if (w.ownerDrawn) {
          g_signal_connect(d->widget, "draw", G_CALLBACK(DrawOwnerButton), handle);
          // Pushed and released, focused and left: the painter shows each.
          g_signal_connect(d->widget, "state-flags-changed",
                           G_CALLBACK(+[](GtkWidget* b, GtkStateFlags, gpointer) { gtk_widget_queue_draw(b); }), nullptr);
        }
        break;
      // The page is its own container, so controls created with a page as parent find a GtkFixed
      // just as under a top-level window.
      case DialogKind::Page: d->widget = d->fixed = gtk_fixed_new(); break;
      case DialogKind::Edit:
        d->widget = gtk_entry_new();
        // Typing cannot change the text; it changes only through the program, by way of ApplyText.
        gtk_editable_set_editable(GTK_EDITABLE(d->widget), FALSE);
        gtk_entry_set_text(GTK_ENTRY(d->widget), text.c_str());
        g_object_set_data(G_OBJECT(d->widget), kEditHandleKey, handle);
        g_signal_connect(d->widget, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                           ReportEditFocus(user, true);
                           return FALSE;
                         }), handle);
        g_signal_connect(d->widget, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                           ReportEditFocus(user, false);
                           return FALSE;
                         }), handle);
        // No menu of its own (cut, paste, undo).
        g_signal_connect(d->widget, "popup-menu", G_CALLBACK(+[](GtkWidget*, gpointer) -> gboolean { return TRUE; }),
                         nullptr);
        g_signal_connect(d->widget, "button-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventButton* e, gpointer) -> gboolean {
                           // A right click would open the entry's menu, so it is stopped here; the
                           // focus the click would have given is set by hand.
                           if (e->button != 3) return FALSE;
                           gtk_widget_grab_focus(w);
                           return TRUE;
                         }), nullptr);
        break;
      case DialogKind::Tree: {
        d->store = gtk_tree_store_new(2, G_TYPE_INT, G_TYPE_STRING);
        d->widget = gtk_tree_view_new_with_model(GTK_TREE_MODEL(d->store));
        // The view holds the store from here on, so d->store is a borrowed pointer that is valid
        // only while the widget lives.
        g_object_unref(d->store);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(d->widget), FALSE);
        gtk_tree_view_append_column(
            GTK_TREE_VIEW(d->widget),
            gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text", 1, nullptr));
        g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(d->widget)), "changed",
                         G_CALLBACK(+[](GtkTreeSelection* selection, gpointer user) {
                           const DialogWindow* self = GetDialogWindow(user);
                           if (!self || !Widgets(*self) || Widgets(*self)->updating) return;
                           GtkTreeModel* model = nullptr;
                           GtkTreeIter it;
                           if (!gtk_tree_selection_get_selected(selection, &model, &it)) return;
                           gint id = 0;
                           gtk_tree_model_get(model, &it, 0, &id, -1);
                           ReportTreeSelect(user, id);
                           // The sheet may refuse the change: show what it kept.
                           if (const DialogWindow* again = GetDialogWindow(user))
                             if (again->treeSelection != id) ApplyTree(*const_cast<DialogWindow*>(again));
                         }), handle);
        break;
      }
      case DialogKind::ListView: {
        // The outer widget is what gets placed, sized and enabled, while columns, rows and
        // selection belong to the inner view; the two must not be mixed up in the Apply functions.
        d->widget = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(d->widget), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(d->widget), GTK_SHADOW_IN);
        d->view = gtk_tree_view_new();
        gtk_container_add(GTK_CONTAINER(d->widget), d->view);
        g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(d->view)), "changed",
                         G_CALLBACK(+[](GtkTreeSelection* selection, gpointer user) {
                           const DialogWindow* self = GetDialogWindow(user);
                           if (!self || !Widgets(*self) || Widgets(*self)->updating) return;
                           GtkTreeModel* model = nullptr;
                           GtkTreeIter it;
                           // Stays -1 when nothing is selected, so clearing the selection is
                           // reported too, unlike in the page tree.
                           int32_t row = -1;
                           if (gtk_tree_selection_get_selected(selection, &model, &it)) {
                             GtkTreePath* path = gtk_tree_model_get_path(model, &it);
                             row = gtk_tree_path_get_indices(path)[0];
                             gtk_tree_path_free(path);
                           }
                           ReportListSelect(user, row);
                         }), handle);
        // A click below the last row clears the selection.
        g_signal_connect(d->view, "button-press-event", G_CALLBACK(+[](GtkWidget* view, GdkEventButton* e, gpointer) -> gboolean {
                           // The position lookup below expects coordinates of the window that
                           // holds the rows. Clicks on the headings arrive from another window and
                           // must not clear the selection.
                           if (e->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view))) return FALSE;
                           if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), static_cast<gint>(e->x),
                                                              static_cast<gint>(e->y), nullptr, nullptr, nullptr, nullptr))
                             gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)));
                           return FALSE;
                         }), nullptr);
        break;
      }
      case DialogKind::Trackbar:
        // The range is a placeholder; ApplyTrackbar sets the real one further down, once the scale
        // has been placed.
        d->widget = gtk_scale_new_with_range(w.vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(d->widget), FALSE);
        g_signal_connect(d->widget, "value-changed", G_CALLBACK(+[](GtkRange* r, gpointer user) {
                           const DialogWindow* self = GetDialogWindow(user);
                           if (self && Widgets(*self) && !Widgets(*self)->updating)
                             ReportTrackbarPosition(user, static_cast<int32_t>(gtk_range_get_value(r)));
                         }), handle);
        break;
      // Returns before the placing below, which needs a widget. The backend stays, with a null
      // widget, so that Update can still reach ApplyToolTip.
      case DialogKind::ToolTip: return true;
    }
    if (w.kind != DialogKind::TopLevel) {
      const DialogWindow* parent = GetDialogWindow(w.parent);
      DialogWidgets* p = parent ? Widgets(*parent) : nullptr;
      if (!p || !p->fixed) {
        gtk_widget_destroy(d->widget);
        delete d;
        w.backend = nullptr;
        return false;
      }
      gtk_fixed_put(GTK_FIXED(p->fixed), d->widget, w.rect.left, w.rect.top);
    }
    if (w.kind == DialogKind::Trackbar) ApplyTrackbar(w);
    if (w.kind == DialogKind::Tree) ApplyTree(w);
    if (w.kind == DialogKind::ListView) ApplyList(w);
    gtk_widget_set_sensitive(d->widget, w.enabled);
    ApplyGeometry(w);
    // A hidden control is also shut out of gtk_widget_show_all on its window, which RunModal
    // calls; otherwise it would appear when the dialog opens.
    if (w.hidden) gtk_widget_set_no_show_all(d->widget, TRUE);
    else gtk_widget_show_all(d->widget);
    return true;
  }

  void Destroy(DialogWindow& w) override {
    DialogWidgets* d = Widgets(w);
    if (!d) return;
    for (guint source : d->timerSources) g_source_remove(source);
    // The controls go before their window, so every widget is still there.
    if (d->widget) gtk_widget_destroy(d->widget);
    // Freed after the widget, because a signal sent during its destruction may still read the flag
    // through the backend.
    delete d;
    w.backend = nullptr;
  }

  // The change has to suit the window's kind, as the widget is cast without a test: Check needs a
  // check or radio button, Trackbar a trackbar. A window kept as state only is skipped.
  void Update(DialogWindow& w, DialogChange change) override {
    DialogWidgets* d = Widgets(w);
    if (!d) return;
    switch (change) {
      case DialogChange::Geometry: ApplyGeometry(w); break;
      case DialogChange::Check:
        d->updating = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d->widget), w.checked);
        d->updating = false;
        break;
      case DialogChange::Trackbar: ApplyTrackbar(w); break;
      case DialogChange::ToolTip: ApplyToolTip(w); break;
      case DialogChange::Text: ApplyText(w); break;
      case DialogChange::Enabled: gtk_widget_set_sensitive(d->widget, w.enabled); break;
      case DialogChange::Tree: ApplyTree(w); break;
      case DialogChange::Timers: ApplyTimers(w); break;
      case DialogChange::List: ApplyList(w); break;
      case DialogChange::Redraw: gtk_widget_queue_draw(d->widget); break;
      case DialogChange::Font: ApplyFont(w); break;
    }
  }

  // Returns once ended is true. It is a reference to a flag that an event handler sets during the
  // run, so it must outlive the call; the last loop sleeps until the next event and tests it after
  // each one.
  void RunModal(WindowHandle dialog, const bool& ended) override {
    const DialogWindow* w = GetDialogWindow(dialog);
    DialogWidgets* d = w ? Widgets(*w) : nullptr;
    if (!ToolkitStarted() || !d) {
      DialogDriver::RunModal(dialog, ended);  // as headless: the script plays
      return;
    }
    gtk_window_set_modal(GTK_WINDOW(d->widget), TRUE);
    gtk_widget_show_all(d->widget);
    gtk_window_present(GTK_WINDOW(d->widget));
    // A scripted run (the desktop walk) plays its steps over the shown window.
    if (DialogScriptLeft() > 0) {
      while (gtk_events_pending()) gtk_main_iteration();
      PlayDialogScript(dialog, ended);
      return;
    }
    while (!ended) gtk_main_iteration();
  }
};

}  // namespace

std::unique_ptr<DialogDriver> MakeDialogDriver() { return std::make_unique<DesktopDialogs>(); }

void InstallDesktopColourChooser() { InstallColourChooser(ChooseColourDialog); }

}  // namespace plat::desktop
