// Dialog windows: top-level windows and their child controls (static texts,
// check buttons, trackbars, push buttons, a page tree, and pages that hold
// controls of their own) with their rectangles, and tool-tip windows with
// the tools they show texts for. The System keeps every window's state (tests
// read it back); the driver mirrors it in a toolkit (the desktop: GtkWindow,
// GtkCheckButton, GtkScale and widget tool tips) and reports what the user
// changes there (a moved window, a ticked box, a dragged slider).
//
// Rectangles of top-level and tool-tip windows are in screen coordinates;
// those of child controls are relative to their parent's top-left corner, as
// the moves take them. Texts are CP932.
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Handles.h"
#include "Platform/Surface.h"

namespace plat {

// An Edit is a key capture box: it shows the text the program gives it and
// takes no typed text; the keys pressed in it and its focus changes reach the
// running modal dialog instead (ModalDialog.h).
enum class DialogKind : uint8_t { TopLevel, Static, CheckButton, Trackbar, ToolTip, Button, Tree, Page, RadioButton, ListView, Edit };

// One entry of a page tree.
struct TreeEntry {
  int32_t id = 0;
  int32_t parent = -1;  // -1: at the root
  std::string text;     // CP932
};

struct TrackbarState {
  // A new trackbar's values, as the system control starts.
  int32_t rangeMin = 0;
  int32_t rangeMax = 100;
  int32_t pageSize = 20;
  int32_t tickFrequency = 1;
  int32_t position = 0;
};

// A report-style list view: columns with headings, rows of cell texts, one
// selected row. A cell may be painted in a colour of its own.
enum class ListAlign : uint8_t { Left, Centre, Right };

struct ListColumn {
  std::string text;  // the heading, CP932
  int32_t width = 0;  // pixels
  ListAlign align = ListAlign::Left;
};

struct ListCell {
  std::string text;  // CP932
  bool painted = false;  // its background is colour, else the window colour
  uint32_t colour = 0;   // 0x00BBGGRR
};

struct ListRow {
  int64_t data = 0;  // the caller's value for the row
  std::vector<ListCell> cells;  // one per column
};

struct ListViewState {
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  int32_t selection = -1;  // the selected row, -1 for none
};

// An owner-drawn button: the program paints it through its painter, told
// whether the button is pushed, has the focus and is enabled.
struct OwnerDrawState {
  bool pushed = false;
  bool focused = false;
  bool enabled = true;
};
using OwnerDrawPainter = std::function<void(SurfaceDC* dc, const OwnerDrawState& state)>;

// A timer of a dialog window or page: a Timer event every interval.
struct DialogTimer {
  uint32_t id = 0;
  uint32_t intervalMs = 0;
  uint32_t elapsedMs = 0;  // headless: since the last event
};

struct ToolTipTool {
  WindowHandle control = nullptr;
  PixelRect area{0, 0, 0, 0};  // the control's client rectangle
  std::string text;            // CP932
};

struct ToolTipState {
  bool alwaysShown = false;  // also while its owner is inactive
  int32_t maxWidth = -1;     // -1: no limit
  uint32_t autoPopMs = 5000;
  uint32_t initialMs = 500;
  std::vector<ToolTipTool> tools;
};

struct DialogWindow {
  WindowHandle handle = nullptr;
  DialogKind kind = DialogKind::TopLevel;
  // A control's parent, a top-level or tool-tip window's owner (may be the
  // main window or null).
  WindowHandle parent = nullptr;
  int32_t id = 0;  // a control's identifier in its dialog
  std::string text;
  PixelRect rect{0, 0, 0, 0};
  uint32_t moves = 0;  // moves so far, and the repaint flag of the last one
  bool lastMoveRepainted = false;
  bool checked = false;
  bool enabled = true;
  bool vertical = false;  // a trackbar standing upright
  int32_t radioGroup = 0;  // a radio button: ticking it unticks the others of its group
  bool hidden = false;     // a control never shown (the script misses it)
  // The font of its text, when set (face in CP932; height in pixels; weight 100..900).
  struct Font {
    std::string face;
    int32_t height = 0;
    int32_t weight = 0;
  } font;
  TrackbarState trackbar;
  ToolTipState toolTip;
  std::vector<TreeEntry> tree;
  int32_t treeSelection = -1;  // the selected entry's id, -1 for none
  ListViewState list;
  bool ownerDrawn = false;  // a button the program paints
  OwnerDrawPainter painter;
  uint32_t redraws = 0;  // repaints asked for so far
  std::vector<DialogTimer> timers;
  std::bitset<256> keysHeld;  // an edit: the virtual keys down in it, to tell a repeat
  bool focused = false;       // an edit: it has the keyboard focus
  bool active = false;        // a top-level dialog: it is the active window
  void* backend = nullptr;  // the driver's toolkit object
};

struct DialogWindowDesc {
  DialogKind kind = DialogKind::TopLevel;
  WindowHandle parent = nullptr;
  int32_t id = 0;
  const char* text = "";
  PixelRect rect{0, 0, 0, 0};
  bool vertical = false;
  int32_t radioGroup = 0;
  bool ownerDrawn = false;  // a button: painted by the program (SetOwnerDrawPainter)
  bool hidden = false;
};

enum class DialogChange : uint8_t { Geometry, Check, Trackbar, ToolTip, Text, Enabled, Tree, Timers, List, Redraw, Font };

class DialogDriver {
 public:
  virtual ~DialogDriver() = default;
  // Makes the toolkit object; false refuses the window.
  virtual bool Create(DialogWindow& window) = 0;
  virtual void Destroy(DialogWindow& window) = 0;
  virtual void Update(DialogWindow& window, DialogChange change) = 0;
  // Shows the dialog modally until ended() is true (see ModalDialog.h); a
  // driver without a toolkit plays the scripted steps instead.
  virtual void RunModal(WindowHandle dialog, const bool& ended);
};

// The driver of a System without a toolkit: the state is all there is.
std::unique_ptr<DialogDriver> MakeRecordingDialogDriver();

// Null when the kind needs a parent it lacks (a control without a live
// top-level parent) or the driver refuses it.
WindowHandle CreateDialogWindow(const DialogWindowDesc& desc);
// Destroys the window with its controls and the windows it owns.
bool DestroyDialogWindow(WindowHandle window);
bool IsDialogWindow(WindowHandle window);
// The window's state; null for a handle that is not a dialog window.
const DialogWindow* GetDialogWindow(WindowHandle window);
// The control with the identifier among the dialog's children; null if none.
WindowHandle GetDialogItem(WindowHandle dialog, int32_t id);
// The same among the dialog's children and its pages' children.
WindowHandle FindDialogControl(WindowHandle dialog, int32_t id);
// The dialog's page tree; null if it has none.
WindowHandle FindDialogTree(WindowHandle dialog);
// A control's parent or a top-level window's owner; null when none.
WindowHandle GetParentWindow(WindowHandle window);

// The window rectangle in screen coordinates: a dialog window's, or the main
// window's client area (the window layer knows no frame). False for a handle
// that is neither.
bool GetWindowRect(WindowHandle window, PixelRect* rect);
// Moves and sizes a dialog window (a control: relative to its parent).
bool MoveDialogWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// Moves a dialog window keeping its size.
bool SetDialogWindowPos(WindowHandle window, int32_t x, int32_t y);

// A check or radio button ticked or not; false for anything else. Ticking a
// radio button unticks the others of its group in the same parent.
bool SetButtonCheck(WindowHandle button, bool checked);
bool GetButtonCheck(WindowHandle button);

// Trackbar settings; false for anything but a trackbar. The position stays
// inside the range.
bool SetTrackbarRange(WindowHandle trackbar, int32_t minimum, int32_t maximum);
bool SetTrackbarPageSize(WindowHandle trackbar, int32_t size);
bool SetTrackbarTickFrequency(WindowHandle trackbar, int32_t frequency);
bool SetTrackbarPosition(WindowHandle trackbar, int32_t position);
// The user moved the slider (the desktop driver reports it).
void ReportTrackbarPosition(WindowHandle trackbar, int32_t position);
void ReportButtonCheck(WindowHandle button, bool checked);
// The window now lies there (the user or the window manager moved it).
void ReportDialogWindowRect(WindowHandle window, const PixelRect& rect);

// A control's or window's text (CP932), and whether it takes input.
bool SetDialogItemText(WindowHandle window, const char* text);
// Shows the control's text in a font of its own (face in CP932, cell height
// in pixels, weight 700 = bold).
bool SetDialogItemFont(WindowHandle window, const char* face, int32_t height, int32_t weight);
bool EnableDialogWindow(WindowHandle window, bool enabled);

// Page tree entries, appended in order; an entry's parent must be there.
bool AddTreeEntry(WindowHandle tree, const TreeEntry& entry);
bool SelectTreeEntry(WindowHandle tree, int32_t id);

// List views; false (or -1) for anything but a list view or an index that
// is not there. A column inserted at an index beyond the last is appended;
// rows get an empty cell for it. A row inserted at an index beyond the last
// is appended; the selection moves with the rows it stood on, and a deleted
// selected row leaves none selected.
bool InsertListColumn(WindowHandle list, int32_t index, const ListColumn& column);
// The index the row got, -1 on failure.
int32_t InsertListRow(WindowHandle list, int32_t index, int64_t data);
bool DeleteListRow(WindowHandle list, int32_t row);
bool DeleteAllListRows(WindowHandle list);
int32_t GetListRowCount(WindowHandle list);
bool SetListRowData(WindowHandle list, int32_t row, int64_t data);
bool GetListRowData(WindowHandle list, int32_t row, int64_t* data);
bool SetListCellText(WindowHandle list, int32_t row, int32_t column, const char* text);
// Paints the cell's background in the colour (0x00BBGGRR), or back in the window colour.
bool SetListCellColour(WindowHandle list, int32_t row, int32_t column, uint32_t colour);
bool ClearListCellColour(WindowHandle list, int32_t row, int32_t column);
// Selects the row; -1 selects none.
bool SelectListRow(WindowHandle list, int32_t row);
int32_t GetListSelection(WindowHandle list);
// The user selected the row, or clicked where no row is (-1): the selection
// changes and the running modal dialog hears a ListSelect event.
void ReportListSelect(WindowHandle list, int32_t row);

// Owner-drawn buttons; false for any other control. A redraw asks the
// driver to paint the control again.
bool SetOwnerDrawPainter(WindowHandle button, OwnerDrawPainter painter);
bool RedrawDialogControl(WindowHandle control);
// Paints the owner-drawn button now into a new surface of its size (null
// when it has no painter or no size); the caller releases it.
Surface* PaintOwnerDrawnButton(WindowHandle button, const OwnerDrawState& state);

// Timers of a top-level window or page (an id set again takes the new
// interval); they go with the window.
bool SetDialogTimer(WindowHandle window, uint32_t id, uint32_t intervalMs);
bool KillDialogTimer(WindowHandle window, uint32_t id);

// Tool tips: delays, the width beyond which the text wraps, and the tools.
bool SetToolTipDelays(WindowHandle toolTip, uint32_t autoPopMs, uint32_t initialMs);
bool SetToolTipMaxWidth(WindowHandle toolTip, int32_t width);
bool SetToolTipAlwaysShown(WindowHandle toolTip, bool always);
// Registers the control (a dialog control) with its text over its client
// rectangle; a control registered again gets the new text.
bool AddToolTipTool(WindowHandle toolTip, WindowHandle control, const char* text);

}  // namespace plat
