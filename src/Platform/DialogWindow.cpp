/*
 * Keeps one record per dialog window or control in a map keyed by handle, which the System owns.
 * Calls from the program look up the record, change it and then call the driver's Update, so the
 * driver reads the finished state. The Report functions bring in what the user did; for buttons
 * and trackbars they store the new value first and then notify. Parents of controls must exist
 * before their children, and destruction runs the other way, dependants first. List view and
 * owner-draw code reach the same records through FindDialogRecord.
 */
#include "Platform/DialogWindow.h"

#include <algorithm>
#include <vector>

#include "Platform/SystemState.h"
#include "Platform/WindowInternal.h"

namespace plat {
namespace {

// Accepts each window and ignores changes, so the records alone carry the state. RunModal is not
// overridden and falls to the base class.
class RecordingDialogs final : public DialogDriver {
 public:
  bool Create(DialogWindow&) override { return true; }
  void Destroy(DialogWindow&) override {}
  void Update(DialogWindow&, DialogChange) override {}
};

auto& Dialogs() { return Sys().Internal().dialogs; }

// Gives null for a null handle, without a System, or for an unknown handle. The pointer stays good
// while other windows come and go, because the map holds the records by unique_ptr; it ends with
// the window's destruction.
DialogWindow* Find(WindowHandle handle) {
  if (!handle || !HasSystem()) return nullptr;
  auto& all = Dialogs();
  auto it = all.find(handle);
  return it == all.end() ? nullptr : it->second.get();
}

DialogWindow* FindKind(WindowHandle handle, DialogKind kind) {
  DialogWindow* w = Find(handle);
  return w && w->kind == kind ? w : nullptr;
}

// A page counts as a control here and also holds controls, so it passes both tests. A kind added
// to the enum counts as a control unless it is excluded here.
bool IsControl(DialogKind kind) { return kind != DialogKind::TopLevel && kind != DialogKind::ToolTip; }

// Controls sit in a top-level window or in one of its pages.
bool HoldsControls(DialogKind kind) { return kind == DialogKind::TopLevel || kind == DialogKind::Page; }

PixelRect CurrentRect(const DialogWindow& w) { return w.rect; }

// std::clamp needs its low bound not to exceed its high one, so a reversed range collapses to its
// minimum: range 10 to 5 gives position 10.
void ClampPosition(TrackbarState& t) { t.position = std::clamp(t.position, t.rangeMin, std::max(t.rangeMin, t.rangeMax)); }

void DestroyOne(System& system, WindowHandle handle) {
  auto& all = system.Internal().dialogs;
  auto it = all.find(handle);
  if (it == all.end()) return;
  // Its controls and the windows it owns go first.
  std::vector<WindowHandle> dependants;
  // Handles are collected first because the recursive calls erase from the map, which would upset
  // a loop still walking it.
  for (auto& [h, w] : all)
    if (w->parent == handle) dependants.push_back(h);
  for (WindowHandle h : dependants) DestroyOne(system, h);
  // The map has changed since the first lookup, so the iterator is fetched again.
  it = all.find(handle);
  if (it == all.end()) return;
  // The record is taken out of the map but kept alive to the end of the function: lookups by
  // handle already fail, while the driver can still read it in Destroy.
  std::unique_ptr<DialogWindow> w = std::move(it->second);
  all.erase(it);
  // A tool tip forgets a control that goes.
  for (auto& [h, other] : all) {
    // Each record has a tool list, filled only for tool tips, so no test of the kind is needed.
    auto& tools = other->toolTip.tools;
    tools.erase(std::remove_if(tools.begin(), tools.end(), [&](const ToolTipTool& t) { return t.control == handle; }),
                tools.end());
  }
  system.Dialog().Destroy(*w);
}

}  // namespace

DialogWindow* FindDialogRecord(WindowHandle window, DialogKind kind) { return FindKind(window, kind); }

std::unique_ptr<DialogDriver> MakeRecordingDialogDriver() { return std::make_unique<RecordingDialogs>(); }

// Starts again from the first record each round, since one call may remove a whole tree of
// windows.
void DropDialogs(System& system) {
  auto& all = system.Internal().dialogs;
  while (!all.empty()) DestroyOne(system, all.begin()->first);
}

WindowHandle CreateDialogWindow(const DialogWindowDesc& desc) {
  // Only controls have their parent checked; the owner of a top-level or tool-tip window is stored
  // as given.
  if (IsControl(desc.kind)) {
    const DialogWindow* parent = Find(desc.parent);
    if (!parent || !HoldsControls(parent->kind)) return nullptr;
    // Pages do not nest, so the deepest chain is top-level window, page, control.
    if (desc.kind == DialogKind::Page && parent->kind != DialogKind::TopLevel) return nullptr;
  }
  auto w = std::make_unique<DialogWindow>();
  // The record's own address serves as the handle, which makes it unique among live dialog
  // windows.
  w->handle = w.get();
  w->kind = desc.kind;
  w->parent = desc.parent;
  w->id = desc.id;
  w->text = desc.text ? desc.text : "";
  w->rect = desc.rect;
  w->vertical = desc.vertical;
  w->radioGroup = desc.radioGroup;
  w->ownerDrawn = desc.ownerDrawn && desc.kind == DialogKind::Button;
  w->hidden = desc.hidden;
  // The driver sees the record before it is in the map, so a lookup of this handle during Create
  // finds nothing. If it refuses, the record is freed on return.
  if (!Sys().Dialog().Create(*w)) return nullptr;
  // Copied now because w is null after the move below.
  WindowHandle handle = w->handle;
  Dialogs()[handle] = std::move(w);
  return handle;
}

bool DestroyDialogWindow(WindowHandle window) {
  // DestroyOne reports nothing back, so the handle is checked here to give the result.
  if (!Find(window)) return false;
  DestroyOne(Sys(), window);
  return true;
}

bool IsDialogWindow(WindowHandle window) { return Find(window) != nullptr; }

const DialogWindow* GetDialogWindow(WindowHandle window) { return Find(window); }

// Stores the reported place without counting a move or calling Update.
void ReportDialogWindowRect(WindowHandle window, const PixelRect& rect) {
  if (DialogWindow* w = Find(window)) w->rect = rect;
}

// Looks at direct children only. If two share an id, the one the map yields first is returned.
WindowHandle GetDialogItem(WindowHandle dialog, int32_t id) {
  if (!Find(dialog)) return nullptr;
  for (auto& [h, w] : Dialogs())
    if (w->parent == dialog && IsControl(w->kind) && w->id == id) return h;
  return nullptr;
}

WindowHandle FindDialogControl(WindowHandle dialog, int32_t id) {
  // A direct child wins over a control with the same id inside a page.
  if (WindowHandle direct = GetDialogItem(dialog, id)) return direct;
  for (auto& [h, w] : Dialogs())
    if (w->parent == dialog && w->kind == DialogKind::Page)
      if (WindowHandle inPage = GetDialogItem(h, id)) return inPage;
  return nullptr;
}

WindowHandle FindDialogTree(WindowHandle dialog) {
  if (!Find(dialog)) return nullptr;
  for (auto& [h, w] : Dialogs())
    if (w->parent == dialog && w->kind == DialogKind::Tree) return h;
  return nullptr;
}

WindowHandle GetParentWindow(WindowHandle window) {
  DialogWindow* w = Find(window);
  return w ? w->parent : nullptr;
}

bool GetWindowRect(WindowHandle window, PixelRect* rect) {
  if (!rect) return false;
  if (DialogWindow* w = Find(window)) {
    PixelRect r = CurrentRect(*w);
    // A control's rectangle is kept relative to its parent.
    for (WindowHandle p = IsControl(w->kind) ? w->parent : nullptr; p;) {
      DialogWindow* parent = Find(p);
      if (!parent) break;
      const PixelRect pr = CurrentRect(*parent);
      // Each parent's corner is added on the way up: a control at 5,5 in a page at 10,20 in a
      // window at 100,50 starts at 115,75.
      r = PixelRect{r.left + pr.left, r.top + pr.top, r.right + pr.left, r.bottom + pr.top};
      // The walk ends at the top-level window, whose rectangle is already in screen coordinates;
      // its owner must not be added.
      p = IsControl(parent->kind) ? parent->parent : nullptr;
    }
    *rect = r;
    return true;
  }
  WindowState* main = window && HasSystem() ? FindWindow(window) : nullptr;
  if (!main) return false;
  int32_t x = 0, y = 0;
  if (!GetClientOrigin(window, &x, &y)) return false;
  *rect = PixelRect{x, y, x + main->clientWidth, y + main->clientHeight};
  return true;
}

bool MoveDialogWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  DialogWindow* w = Find(window);
  if (!w) return false;
  // Right and bottom lie one past the last pixel: x 10 with width 80 gives right 90.
  w->rect = PixelRect{x, y, x + width, y + height};
  ++w->moves;
  w->lastMoveRepainted = repaint;
  Sys().Dialog().Update(*w, DialogChange::Geometry);
  return true;
}

bool SetDialogWindowPos(WindowHandle window, int32_t x, int32_t y) {
  DialogWindow* w = Find(window);
  if (!w) return false;
  const PixelRect r = CurrentRect(*w);
  return MoveDialogWindow(window, x, y, r.right - r.left, r.bottom - r.top, true);
}

namespace {
// Push buttons are left out, as they have no tick state.
DialogWindow* FindButton(WindowHandle button) {
  DialogWindow* w = Find(button);
  return w && (w->kind == DialogKind::CheckButton || w->kind == DialogKind::RadioButton) ? w : nullptr;
}

// Shared by program calls and user clicks. Unticking a radio button leaves its group alone, so a
// group may have none ticked.
void Tick(DialogWindow& w, bool checked) {
  w.checked = checked;
  Sys().Dialog().Update(w, DialogChange::Check);
  if (w.kind != DialogKind::RadioButton || !checked) return;
  for (auto& [h, other] : Dialogs())
    if (other.get() != &w && other->kind == DialogKind::RadioButton && other->parent == w.parent &&
        other->radioGroup == w.radioGroup && other->checked) {
      // Changed directly, not through Tick, and only for buttons that were ticked, so the driver
      // hears just the real changes. The map is being walked here, so Update must not destroy
      // dialog windows.
      other->checked = false;
      Sys().Dialog().Update(*other, DialogChange::Check);
    }
}
}  // namespace

// Does not notify the dialog, unlike ReportButtonCheck.
bool SetButtonCheck(WindowHandle button, bool checked) {
  DialogWindow* w = FindButton(button);
  if (!w) return false;
  Tick(*w, checked);
  return true;
}

bool GetButtonCheck(WindowHandle button) {
  DialogWindow* w = FindButton(button);
  return w && w->checked;
}

void ReportButtonCheck(WindowHandle button, bool checked) {
  DialogWindow* w = FindButton(button);
  if (!w || !w->enabled) return;
  // A radio button is only ever ticked by a click.
  if (w->kind == DialogKind::RadioButton) checked = true;
  // The state is stored before the notification, so a handler that reads the button sees the new
  // tick.
  Tick(*w, checked);
  NotifyCheckClicked(button, checked);
}

bool SetDialogItemText(WindowHandle window, const char* text) {
  DialogWindow* w = Find(window);
  // Null is refused, while an empty string clears the text.
  if (!w || !text) return false;
  w->text = text;
  Sys().Dialog().Update(*w, DialogChange::Text);
  return true;
}

bool SetDialogItemFont(WindowHandle window, const char* face, int32_t height, int32_t weight) {
  DialogWindow* w = Find(window);
  if (!w || !face || height <= 0 || weight <= 0) return false;
  w->font = {face, height, weight};
  Sys().Dialog().Update(*w, DialogChange::Font);
  return true;
}

bool EnableDialogWindow(WindowHandle window, bool enabled) {
  DialogWindow* w = Find(window);
  if (!w) return false;
  // Only this record's flag changes; controls inside a disabled window keep their own.
  w->enabled = enabled;
  Sys().Dialog().Update(*w, DialogChange::Enabled);
  return true;
}

bool AddTreeEntry(WindowHandle tree, const TreeEntry& entry) {
  DialogWindow* w = FindKind(tree, DialogKind::Tree);
  if (!w) return false;
  // One pass checks both rules: the id must be new and the parent already present. Entry 5 under 3
  // is refused until 3 has been added, and an entry cannot be its own parent.
  bool parentThere = entry.parent == -1;
  for (const TreeEntry& e : w->tree) {
    if (e.id == entry.id) return false;
    parentThere = parentThere || e.id == entry.parent;
  }
  if (!parentThere) return false;
  w->tree.push_back(entry);
  Sys().Dialog().Update(*w, DialogChange::Tree);
  return true;
}

bool SetDialogTimer(WindowHandle window, uint32_t id, uint32_t intervalMs) {
  DialogWindow* w = Find(window);
  if (!w || !HoldsControls(w->kind) || intervalMs == 0) return false;
  // Setting a known id replaces the timer and restarts its count: one at 400 of 500 ms, set to
  // 200, begins again from 0.
  auto it = std::find_if(w->timers.begin(), w->timers.end(), [&](const DialogTimer& t) { return t.id == id; });
  if (it == w->timers.end()) w->timers.push_back(DialogTimer{id, intervalMs, 0});
  else *it = DialogTimer{id, intervalMs, 0};
  Sys().Dialog().Update(*w, DialogChange::Timers);
  return true;
}

bool KillDialogTimer(WindowHandle window, uint32_t id) {
  DialogWindow* w = Find(window);
  if (!w) return false;
  const size_t before = w->timers.size();
  w->timers.erase(std::remove_if(w->timers.begin(), w->timers.end(), [&](const DialogTimer& t) { return t.id == id; }),
                  w->timers.end());
  // An unchanged size means the id was not there, so the driver is not called.
  if (w->timers.size() == before) return false;
  Sys().Dialog().Update(*w, DialogChange::Timers);
  return true;
}

bool SelectTreeEntry(WindowHandle tree, int32_t id) {
  DialogWindow* w = FindKind(tree, DialogKind::Tree);
  if (!w) return false;
  // -1 is accepted even for an empty tree and clears the selection.
  bool present = id == -1;
  for (const TreeEntry& e : w->tree) present = present || e.id == id;
  if (!present) return false;
  w->treeSelection = id;
  Sys().Dialog().Update(*w, DialogChange::Tree);
  return true;
}

namespace {

// Clamps after each change, so every setter keeps the position in range. Narrowing to 0 to 50
// moves position 80 to 50, and widening again does not bring 80 back.
template <typename Change>
bool ChangeTrackbar(WindowHandle trackbar, Change change) {
  DialogWindow* w = FindKind(trackbar, DialogKind::Trackbar);
  if (!w) return false;
  change(w->trackbar);
  ClampPosition(w->trackbar);
  Sys().Dialog().Update(*w, DialogChange::Trackbar);
  return true;
}

template <typename Change>
bool ChangeToolTip(WindowHandle toolTip, Change change) {
  DialogWindow* w = FindKind(toolTip, DialogKind::ToolTip);
  if (!w) return false;
  change(w->toolTip);
  Sys().Dialog().Update(*w, DialogChange::ToolTip);
  return true;
}

}  // namespace

bool SetTrackbarRange(WindowHandle trackbar, int32_t minimum, int32_t maximum) {
  // Both ends are set before the clamp runs; otherwise the position could be clamped against a mix
  // of old and new limits.
  return ChangeTrackbar(trackbar, [&](TrackbarState& t) {
    t.rangeMin = minimum;
    t.rangeMax = maximum;
  });
}

bool SetTrackbarPageSize(WindowHandle trackbar, int32_t size) {
  return ChangeTrackbar(trackbar, [&](TrackbarState& t) { t.pageSize = size; });
}

bool SetTrackbarTickFrequency(WindowHandle trackbar, int32_t frequency) {
  return ChangeTrackbar(trackbar, [&](TrackbarState& t) { t.tickFrequency = frequency; });
}

bool SetTrackbarPosition(WindowHandle trackbar, int32_t position) {
  return ChangeTrackbar(trackbar, [&](TrackbarState& t) { t.position = position; });
}

void ReportTrackbarPosition(WindowHandle trackbar, int32_t position) {
  DialogWindow* w = FindKind(trackbar, DialogKind::Trackbar);
  if (!w || !w->enabled) return;
  w->trackbar.position = position;
  ClampPosition(w->trackbar);
  // Passes on the clamped value: in a range of 0 to 100, a reported 120 arrives as 100.
  NotifyTrackbarScrolled(trackbar, w->trackbar.position);
}

bool SetToolTipDelays(WindowHandle toolTip, uint32_t autoPopMs, uint32_t initialMs) {
  return ChangeToolTip(toolTip, [&](ToolTipState& t) {
    t.autoPopMs = autoPopMs;
    t.initialMs = initialMs;
  });
}

bool SetToolTipMaxWidth(WindowHandle toolTip, int32_t width) {
  return ChangeToolTip(toolTip, [&](ToolTipState& t) { t.maxWidth = width; });
}

bool SetToolTipAlwaysShown(WindowHandle toolTip, bool always) {
  return ChangeToolTip(toolTip, [&](ToolTipState& t) { t.alwaysShown = always; });
}

bool AddToolTipTool(WindowHandle toolTip, WindowHandle control, const char* text) {
  DialogWindow* c = Find(control);
  if (!c || !IsControl(c->kind) || !text || !FindKind(toolTip, DialogKind::ToolTip)) return false;
  const PixelRect r = CurrentRect(*c);
  // The area is in the control's own coordinates, so a rectangle 10,20,90,44 becomes 0,0,80,24. It
  // is measured now; a later resize needs a new registration to be seen.
  const PixelRect area{0, 0, r.right - r.left, r.bottom - r.top};
  return ChangeToolTip(toolTip, [&](ToolTipState& t) {
    // Keeps one tool per control by overwriting an earlier entry.
    for (ToolTipTool& tool : t.tools)
      if (tool.control == control) {
        tool.area = area;
        tool.text = text;
        return;
      }
    t.tools.push_back(ToolTipTool{control, area, text});
  });
}

}  // namespace plat
