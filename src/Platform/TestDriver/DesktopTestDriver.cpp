/*
 * Drives a desktop window from a test, finding the widgets by window handle. Keys, pointer moves
 * and clicks go as fake events to the X server and come back through its normal event path, so a
 * true result means they were sent, not that the program has handled them. Menu commands and
 * message boxes are instead worked directly through GTK. Picks and steps meant for a time when the
 * caller is blocked in a modal loop are left as GLib timeouts, which run once that loop turns.
 * Captured pixels and the PNG writer share one layout, so a capture can be saved as it is.
 */
#include "Platform/TestDriver/DesktopTestDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "Platform/Desktop/DesktopWindowInternal.h"

namespace plat {

bool ActivateMenuCommand(WindowHandle handle, uint32_t command) {
  GtkWidget* item = desktop::GetMenuItem(handle, command);
  if (!item) return false;
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  return true;
}

// Real input through the X server's test extension, so the key takes the
// same path as a typed one; the window gets the input focus first.
bool SimulateKey(WindowHandle handle, uint32_t keyval, bool alt) {
  GtkWidget *window = nullptr, *area = nullptr;
  if (!desktop::GetWindowWidgets(handle, &window, &area)) return false;
  GdkWindow* gw = gtk_widget_get_window(window);
  // A GdkWindow exists only once the widget is realised, and under another GDK backend such as
  // Wayland the X11 macros below would not apply.
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return false;
  Display* display = GDK_WINDOW_XDISPLAY(gw);
  int eventBase, errorBase, major, minor;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) return false;
  XSetInputFocus(display, GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
  // A keysym names a symbol, while XTest wants the physical key. XKeysymToKeycode gives 0 when the
  // keyboard map has no key for it, and the call then fails before any key is pressed. No Shift is
  // added, so a symbol that needs Shift arrives as its key's unshifted one.
  KeyCode code = XKeysymToKeycode(display, keyval);
  KeyCode altCode = XKeysymToKeycode(display, 0xFFE9);  // Alt_L
  if (!code || (alt && !altCode)) return false;
  // Alt goes down before the key and up after it, so that both key events carry the Alt state and
  // no modifier stays held for later input.
  if (alt) XTestFakeKeyEvent(display, altCode, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (alt) XTestFakeKeyEvent(display, altCode, False, CurrentTime);
  // Xlib buffers requests; without the flush they could sit in the client until some later call
  // sends them.
  XFlush(display);
  return true;
}

namespace {

// The display and the screen point of (x, y) of the frame; false without an X window.
bool ScreenPoint(WindowHandle handle, int32_t x, int32_t y, Display** display, int* sx, int* sy) {
  // The origin is taken from the drawing area, not the top-level window, so a menu bar above the
  // area does not shift the point.
  GtkWidget *window = nullptr, *area = nullptr;
  FrameViewport v;
  if (!desktop::GetWindowWidgets(handle, &window, &area) || !desktop::GetFrameViewport(handle, &v)) return false;
  GdkWindow* gw = gtk_widget_get_window(area);
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return false;
  *display = GDK_WINDOW_XDISPLAY(gw);
  int eventBase, errorBase, major, minor;
  if (!XTestQueryExtension(*display, &eventBase, &errorBase, &major, &minor)) return false;
  // The frame is scaled into the viewport, so a point is scaled the same way and then offset. With
  // an 800 wide frame shown 1600 wide at left 10, x = 400 gives 400 * 1600 / 800 + 10 = 810 from
  // the area's origin. The product is taken in 64 bits so that it cannot overflow.
  int ox = 0, oy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  *sx = ox + v.left + static_cast<int>(static_cast<int64_t>(x) * v.width / v.frameWidth);
  *sy = oy + v.top + static_cast<int>(static_cast<int64_t>(y) * v.height / v.frameHeight);
  return true;
}

}  // namespace

bool SimulatePointer(WindowHandle handle, int32_t x, int32_t y) {
  Display* display = nullptr;
  int sx = 0, sy = 0;
  if (!ScreenPoint(handle, x, y, &display, &sx, &sy)) return false;
  // Screen -1 means the screen the pointer is on already.
  XTestFakeMotionEvent(display, -1, sx, sy, CurrentTime);
  XFlush(display);
  return true;
}

bool SimulateClicks(WindowHandle handle, int32_t x, int32_t y, int count) {
  Display* display = nullptr;
  int sx = 0, sy = 0;
  if (!ScreenPoint(handle, x, y, &display, &sx, &sy)) return false;
  XTestFakeMotionEvent(display, -1, sx, sy, CurrentTime);
  // The pairs are sent without a pause, so a count of 2 can be taken for a double click. A count
  // of 0 only moves the pointer.
  for (int i = 0; i < count; ++i) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
  }
  XFlush(display);
  return true;
}

// Reads the area's window back from the display server. On failure the outputs stay untouched and
// the reason goes to error, which may be null.
bool CaptureClientArea(WindowHandle handle, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels,
                       std::string* error) {
  GtkWidget *window = nullptr, *area = nullptr;
  if (!desktop::GetWindowWidgets(handle, &window, &area)) {
    if (error) *error = "no desktop window";
    return false;
  }
  GdkWindow* gw = gtk_widget_get_window(area);
  if (!gw) {
    if (error) *error = "window not realised";
    return false;
  }
  const int aw = gdk_window_get_width(gw), ah = gdk_window_get_height(gw);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, 0, 0, aw, ah);
  if (!pb) {
    if (error) *error = "the display server gave no pixels";
    return false;
  }
  const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const guchar* src = gdk_pixbuf_get_pixels(pb);
  pixels->resize(static_cast<size_t>(aw) * static_cast<size_t>(ah));
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x) {
      // Rows are stride bytes apart, which may be more than the pixels need, and a pixel has 3 or
      // 4 bytes depending on alpha. The alpha byte is dropped.
      const guchar* p = src + y * stride + x * channels;
      (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(aw) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
  g_object_unref(pb);
  *width = aw;
  *height = ah;
  return true;
}

bool SavePixelsAsPng(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, const std::string& path) {
  // The buffer may be larger than the picture but not smaller, as the loop below reads width *
  // height entries.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  if (!pb) return false;
  const int stride = gdk_pixbuf_get_rowstride(pb);
  guchar* out = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      guchar* d = out + y * stride + x * 3;
      // 0x00112233 is written as the bytes 11 22 33, the order GdkPixbuf expects.
      d[0] = static_cast<guchar>(p >> 16);
      d[1] = static_cast<guchar>(p >> 8);
      d[2] = static_cast<guchar>(p);
    }
  const gboolean saved = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return saved;
}

// The index travels inside the pointer itself, so nothing has to be freed. While no popup is open
// the timeout repeats every delayMs. An index past the last entry closes the menu without a pick,
// which lets the blocked caller go on.
void SchedulePopupPick(int index, uint32_t delayMs) {
  g_timeout_add(delayMs, [](gpointer p) -> gboolean {
    GtkMenu* popup = desktop::GetOpenPopup();
    if (!popup) return G_SOURCE_CONTINUE;  // not shown yet: try again
    GList* children = gtk_container_get_children(GTK_CONTAINER(popup));
    GtkWidget* item = static_cast<GtkWidget*>(g_list_nth_data(children, static_cast<guint>(GPOINTER_TO_INT(p))));
    g_list_free(children);
    if (item)
      gtk_menu_shell_activate_item(GTK_MENU_SHELL(popup), item, TRUE);
    else
      gtk_menu_shell_deactivate(GTK_MENU_SHELL(popup));
    return G_SOURCE_REMOVE;
  }, GINT_TO_POINTER(index));
}

void ScheduleStep(uint32_t delayMs, void (*step)(void*), void* context) {
  struct Pending {
    void (*step)(void*);
    void* context;
  };
  // A lambda without captures is needed for a C callback, so the step and its context travel in a
  // heap record that the callback frees after the one run. The context must stay alive until then.
  g_timeout_add(delayMs, [](gpointer p) -> gboolean {
    auto* pending = static_cast<Pending*>(p);
    pending->step(pending->context);
    delete pending;
    return G_SOURCE_REMOVE;
  }, new Pending{step, context});
}

bool AnswerMessageBox(int buttonId, std::string* text) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* box = nullptr;
  // With several visible message dialogs the last one in GTK's list is taken.
  for (GList* l = toplevels; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) box = GTK_WIDGET(l->data);
  g_list_free(toplevels);
  if (!box || !gtk_dialog_get_widget_for_response(GTK_DIALOG(box), buttonId)) return false;
  // The text is read before the response is sent, because the response can end the dialog's loop
  // and have the box destroyed. g_object_get hands out a copy that must be freed.
  if (text) {
    gchar* t = nullptr;
    g_object_get(box, "text", &t, nullptr);
    *text = t ? t : "";
    g_free(t);
  }
  gtk_dialog_response(GTK_DIALOG(box), buttonId);
  return true;
}

}  // namespace plat
