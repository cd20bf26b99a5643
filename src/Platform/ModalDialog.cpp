/*
 * Runs modal dialogs and routes what happens in them to the handler given to RunModalDialog.
 * Events come from a driver or from the scripted steps here, pass through the Report and Notify
 * functions, and reach Dispatch, which finds the running dialog that owns the control. Running
 * dialogs form a stack, with nested ones on top; ending one only marks it, and its driver returns
 * when it sees the mark. The script is shared by all dialogs, each taking steps from the front,
 * and the dump steps write a dialog's state out as text.
 */
#include "Platform/ModalDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>

#include "Platform/DialogWindow.h"
#include "Platform/Backend.h"
#include "Platform/MessageBox.h"
#include "Platform/SystemState.h"
#include "Platform/UserActivity.h"

namespace plat {

// Appends the dialog's state to KELMAR_DIALOG_LOG.
void WriteDump(WindowHandle dialog);

namespace {

// Lives in the stack frame of RunModalDialog; the list of running dialogs holds only a pointer to
// it.
struct RunningModal {
  WindowHandle dialog = nullptr;
  DialogEventHandler handler;
  // The driver holds a reference to this flag and watches it, so the object must not move while
  // the dialog runs.
  bool ended = false;
  // What the caller gets when the driver returns without EndModalDialog having been called.
  int result = IDCANCEL;
};

std::vector<RunningModal*>& Running() {
  static std::vector<RunningModal*> running;
  return running;
}

DialogPadHook& PadHook() {
  static DialogPadHook hook = nullptr;
  return hook;
}

DialogDumpHook& DumpHook() {
  static DialogDumpHook hook = nullptr;
  return hook;
}

struct Script {
  std::deque<DialogStep> steps;
  // Steps that found no usable control when played. Lines with an unknown verb are dropped in
  // parsing and do not count.
  int misses = 0;
  bool fromEnvironment = false;  // read from KELMAR_DIALOG_SCRIPT once
};

DialogImageHook& ImageHook() {
  static DialogImageHook hook = nullptr;
  return hook;
}

// An owner-drawn control's painting, written through the image hook.
void WritePainting(WindowHandle dialog, int32_t id, const std::string& file) {
  WindowHandle control = FindDialogControl(dialog, id);
  const DialogWindow* w = GetDialogWindow(control);
  const DialogImageHook write = ImageHook();
  if (!w || file.empty() || !write) return;
  OwnerDrawState state;
  state.enabled = w->enabled;
  Surface* painted = PaintOwnerDrawnButton(control, state);
  if (!painted) return;
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  // The surface is released whether or not the lock succeeds, but unlocked only when it did.
  if (painted->Lock(nullptr, &bits, &pitch) == SurfaceResult::Ok) {
    CapturedFrame image;
    image.width = painted->Width();
    image.height = painted->Height();
    image.rgb.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    // Rows are addressed by the pitch, which may be larger than the width times the bytes of a
    // pixel; the picture itself is stored without gaps, top row first.
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x)
        image.rgb.push_back(PixelToRgb(
            painted->Layout(),
            ReadLayoutPixel(bits + static_cast<int64_t>(y) * pitch + x * painted->BytesPerPixel(), painted->BytesPerPixel())));
    painted->Unlock();
    write(file, image);
  }
  painted->Release();
}

// KELMAR_DIALOG_SCRIPT: steps separated by ';' or new lines, each one of
// "page ID", "check ID 0|1", "slide ID POSITION", "row ID INDEX" (-1: a click
// where no row is), "press ID", "close", "wait MS",
// "key ID VK", "keydown ID VK", "keyup ID VK", "focus ID 0|1" (an edit), "activate 0|1" (the dialog),
// "pad PAD BUTTON 0|1" (a button of the backend's scripted pad, see
// SetDialogPadHook), "paint ID FILE" (an owner-drawn control's painting
// written as a picture, see SetDialogImageHook) and "dump" (the dialog's state appended to KELMAR_DIALOG_LOG).
std::deque<DialogStep> ParseScript(const char* text) {
  std::deque<DialogStep> steps;
  std::string all = text ? text : "";
  std::replace(all.begin(), all.end(), ';', '\n');
  std::istringstream lines(all);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    DialogStep step;
    using Kind = DialogStep::Kind;
    if (verb == "page") step.kind = Kind::SelectPage;
    else if (verb == "check") step.kind = Kind::Check;
    else if (verb == "slide") step.kind = Kind::Slide;
    else if (verb == "row") step.kind = Kind::SelectRow;
    else if (verb == "press") step.kind = Kind::Press;
    else if (verb == "close") step.kind = Kind::Close;
    else if (verb == "wait") step.kind = Kind::Wait;
    else if (verb == "key") step.kind = Kind::Key;
    else if (verb == "keydown") step.kind = Kind::KeyDown;
    else if (verb == "keyup") step.kind = Kind::KeyUp;
    else if (verb == "focus") step.kind = Kind::Focus;
    else if (verb == "activate") {
      step.kind = Kind::Activate;
      // The only number goes to value, where PlayStep expects it; the common read at the end of
      // the loop would put it in id.
      words >> step.value;
      steps.push_back(std::move(step));
      continue;
    }
    else if (verb == "pad") {
      int pad = 0, button = 0, down = 0;
      words >> pad >> button >> down;
      step.kind = Kind::Call;
      // The numbers are captured by value, as the parser's locals are gone when the step plays.
      // The hook is looked up only then, so it may be set after the script was parsed.
      step.call = [pad, button, down](WindowHandle) {
        if (DialogPadHook hook = PadHook()) hook(pad, button, down != 0);
      };
      steps.push_back(std::move(step));
      continue;
    } else if (verb == "paint") {
      int32_t id = 0;
      std::string file;
      words >> id >> file;
      step.kind = Kind::Call;
      step.call = [id, file](WindowHandle dialog) { WritePainting(dialog, id, file); };
      steps.push_back(std::move(step));
      continue;
    } else if (verb == "dump") {
      step.kind = Kind::Call;
      step.call = WriteDump;
    } else continue;
    // "slide 12 40" gives id 12 and value 40. A verb with one number leaves value at its default,
    // so "wait 500" keeps its milliseconds in id.
    words >> step.id >> step.value;
    steps.push_back(std::move(step));
  }
  return steps;
}

Script& TheScript() {
  static Script script;
  // The environment is read on first use, by whichever function comes first. SetDialogScript also
  // passes through here, so its steps replace the environment's and are not overwritten by them
  // later.
  if (!script.fromEnvironment) {
    script.fromEnvironment = true;
    if (const char* text = GetControl("KELMAR_DIALOG_SCRIPT")) script.steps = ParseScript(text);
  }
  return script;
}

const char* KindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::TopLevel: return "dialog";
    case DialogKind::Static: return "static";
    case DialogKind::CheckButton: return "check";
    case DialogKind::Trackbar: return "slider";
    case DialogKind::ToolTip: return "tooltip";
    case DialogKind::Button: return "button";
    case DialogKind::Tree: return "tree";
    case DialogKind::Page: return "page";
    case DialogKind::RadioButton: return "radio";
    case DialogKind::ListView: return "list";
    case DialogKind::Edit: return "edit";
  }
  return "?";
}

const char* AlignName(ListAlign align) {
  switch (align) {
    case ListAlign::Left: return "left";
    case ListAlign::Centre: return "centre";
    case ListAlign::Right: return "right";
  }
  return "?";
}

// An owner-drawn button's look as " @RRGGBB", the colour at its centre.
std::string PaintedCentre(const DialogWindow& w) {
  // Empty for a control that is not owner-drawn or cannot be painted, so its line in the
  // description just ends after the text.
  if (!w.ownerDrawn) return {};
  OwnerDrawState state;
  state.enabled = w.enabled;
  Surface* painted = PaintOwnerDrawnButton(w.handle, state);
  if (!painted) return {};
  std::string out;
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  // A rectangle of one pixel, so bits points straight at it: a 50x20 button is read at column 25,
  // row 10.
  const PixelRect centre{painted->Width() / 2, painted->Height() / 2, painted->Width() / 2 + 1,
                         painted->Height() / 2 + 1};
  if (painted->Lock(&centre, &bits, &pitch) == SurfaceResult::Ok) {
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, " @%06X",
                  PixelToRgb(painted->Layout(), ReadLayoutPixel(bits, painted->BytesPerPixel())) & 0xFFFFFFu);
    out = rgb;
    painted->Unlock();
  }
  painted->Release();
  return out;
}

std::string DescribeList(const ListViewState& list) {
  std::string out;
  for (size_t i = 0; i < list.columns.size(); ++i)
    out += "column " + std::to_string(i) + " " + std::to_string(list.columns[i].width) + " " +
           AlignName(list.columns[i].align) + " " + list.columns[i].text + "\n";
  for (size_t i = 0; i < list.rows.size(); ++i) {
    // The row's index and data come first, then each cell after a tab, with "@" and the colour
    // behind the text of a painted cell.
    out += "row " + std::to_string(i) + " " + std::to_string(list.rows[i].data);
    for (const ListCell& cell : list.rows[i].cells) {
      out += "\t" + cell.text;
      if (cell.painted) {
        // Shown as RRGGBB, the colour kept as 0x00BBGGRR.
        char rgb[8];
        // Red is in the low byte: 0x00FF8040 is written as 4080FF.
        std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", cell.colour & 0xFF, (cell.colour >> 8) & 0xFF,
                      (cell.colour >> 16) & 0xFF);
        out += std::string("@") + rgb;
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace

std::string DescribeDialog(WindowHandle dialog) {
  const DialogWindow* d = GetDialogWindow(dialog);
  if (!d) return {};
  std::string out = "dialog " + d->text + "\n";
  std::vector<const DialogWindow*> controls;
  std::vector<WindowHandle> holders{dialog};
  // The list grows while it is walked, so that pages inside pages are reached too; an index is
  // used because push_back may move the elements.
  for (size_t i = 0; i < holders.size(); ++i)
    for (const auto& [h, w] : Sys().Internal().dialogs)
      if (w->parent == holders[i] && w->kind != DialogKind::ToolTip) {
        controls.push_back(w.get());
        if (w->kind == DialogKind::Page) holders.push_back(h);
      }
  std::sort(controls.begin(), controls.end(),
            [](const DialogWindow* a, const DialogWindow* b) { return a->id < b->id; });
  for (const DialogWindow* c : controls) {
    // Kinds without a value of their own show 0.
    int value = 0;
    if (c->kind == DialogKind::CheckButton || c->kind == DialogKind::RadioButton) value = c->checked ? 1 : 0;
    if (c->kind == DialogKind::Trackbar) value = c->trackbar.position;
    if (c->kind == DialogKind::Tree) value = c->treeSelection;
    if (c->kind == DialogKind::ListView) value = c->list.selection;
    // Kind, id, state, value and text: a ticked check box with id 12 and the text Sound gives
    // "check 12 on 1 Sound".
    out += std::string(KindName(c->kind)) + " " + std::to_string(c->id) + " " + (c->enabled ? "on" : "off") + " " +
           std::to_string(value) + " " + c->text + PaintedCentre(*c) + "\n";
    if (!c->font.face.empty())
      out += "font " + std::to_string(c->id) + " " + c->font.face + " " + std::to_string(c->font.height) + " " +
             std::to_string(c->font.weight) + "\n";
    if (c->kind == DialogKind::Tree)
      for (const TreeEntry& e : c->tree) out += "entry " + std::to_string(e.id) + " " + e.text + "\n";
    if (c->kind == DialogKind::ListView) out += DescribeList(c->list);
  }
  return out;
}

void WriteDump(WindowHandle dialog) {
  const char* path = GetControl("KELMAR_DIALOG_LOG");
  if (!path) return;
  // Opened for appending, so each dump adds a block to the same file; the "end" line tells where a
  // block stops.
  if (FILE* f = std::fopen(path, "ab")) {
    const DialogWindow* d = GetDialogWindow(dialog);
    std::string text = DescribeDialog(dialog) + "active " + (d && d->active ? "1" : "0") + "\nexecution state " + std::to_string(GetExecutionStateCount()) +
                       " display " + (IsDisplayRequired() ? "on" : "off") + "\n";
    // The hook's text goes before the end line and so belongs to this dump.
    if (DialogDumpHook hook = DumpHook()) text += hook();
    text += "end\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

namespace {

// The dialog a control belongs to: up through its pages.
WindowHandle DialogOf(WindowHandle window) {
  // Climbs parent by parent until it meets a top-level window; null when a window on the way no
  // longer exists.
  for (WindowHandle w = window; w;) {
    const DialogWindow* d = GetDialogWindow(w);
    if (!d) return nullptr;
    if (d->kind == DialogKind::TopLevel) return w;
    w = d->parent;
  }
  return nullptr;
}

void Dispatch(WindowHandle control, DialogEventKind kind, int32_t value, bool repeat = false) {
  const DialogWindow* c = GetDialogWindow(control);
  if (!c) return;
  const WindowHandle dialog = DialogOf(control);
  auto& running = Running();
  // Searched from the newest dialog down, but by owner and not by position: an event for an outer
  // dialog still reaches that dialog's handler while a nested one runs. With no match the event is
  // dropped.
  for (auto it = running.rbegin(); it != running.rend(); ++it) {
    RunningModal* modal = *it;
    if (modal->dialog != dialog || modal->ended) continue;
    // The dialog itself is reported with id 0, controls and pages with their own.
    DialogEvent event{kind, control, c->kind == DialogKind::TopLevel ? 0 : c->id, value, repeat};
    // The handler may run another modal dialog, which changes the list being walked here, or
    // remove the control. Neither the iterator nor the control's data may be used after this call.
    modal->handler(event);
    return;
  }
}

}  // namespace

// Without a toolkit a running dialog is the active window until a step says otherwise.
void DialogDriver::RunModal(WindowHandle dialog, const bool& ended) {
  // The handler gets the activation before any step plays. If it ends the dialog right there, the
  // script call below finds ended set and takes no step.
  ReportDialogActivation(dialog, true);
  PlayDialogScript(dialog, ended);
}

int RunModalDialog(WindowHandle dialog, DialogEventHandler handler) {
  const DialogWindow* d = GetDialogWindow(dialog);
  // A window that is not a top-level dialog, or an empty handler, counts as cancelled at once,
  // without running anything.
  if (!d || d->kind != DialogKind::TopLevel || !handler) return IDCANCEL;
  RunningModal modal;
  modal.dialog = dialog;
  modal.handler = std::move(handler);
  Running().push_back(&modal);
  Sys().Dialog().RunModal(dialog, modal.ended);
  // Nested dialogs run inside the driver's call and have removed themselves by now, so the last
  // entry is this one.
  Running().pop_back();
  return modal.result;
}

void EndModalDialog(WindowHandle dialog, int result) {
  for (RunningModal* modal : Running())
    if (modal->dialog == dialog && !modal->ended) {
      modal->ended = true;
      modal->result = result;
      return;
    }
}

// Also true for a dialog that has ended but whose driver has not returned yet, which
// GetTopModalDialog leaves out.
bool IsModalDialogRunning() { return !Running().empty(); }

WindowHandle GetTopModalDialog() {
  for (auto it = Running().rbegin(); it != Running().rend(); ++it)
    if (!(*it)->ended) return (*it)->dialog;
  return nullptr;
}

void ReportButtonPress(WindowHandle button) {
  const DialogWindow* w = GetDialogWindow(button);
  if (w && w->kind == DialogKind::Button && w->enabled) Dispatch(button, DialogEventKind::Press, 0);
}

void ReportTreeSelect(WindowHandle tree, int32_t id) {
  const DialogWindow* w = GetDialogWindow(tree);
  if (!w || w->kind != DialogKind::Tree) return;
  Dispatch(tree, DialogEventKind::TreeSelect, id);
}

void ReportDialogClose(WindowHandle dialog) {
  const DialogWindow* w = GetDialogWindow(dialog);
  if (w && w->kind == DialogKind::TopLevel) Dispatch(dialog, DialogEventKind::Close, 0);
}

void ReportDialogTimer(WindowHandle window, uint32_t id) {
  const DialogWindow* w = GetDialogWindow(window);
  if (!w) return;
  // The timer is looked up again because a handler that ran just before may have removed it. The
  // loop must stop after the dispatch, since the handler may change the list of timers.
  for (const DialogTimer& t : w->timers)
    if (t.id == id) {
      Dispatch(window, DialogEventKind::Timer, static_cast<int32_t>(id));
      return;
    }
}

void ReportEditKey(WindowHandle edit, uint8_t vk, bool down) {
  auto* w = const_cast<DialogWindow*>(GetDialogWindow(edit));
  if (!w || w->kind != DialogKind::Edit || !w->enabled) return;
  // Read before the new state is stored, as it tells a repeat from a first press. Down, down, up
  // gives KeyDown, KeyDown marked as repeat, then KeyUp.
  const bool held = w->keysHeld.test(vk);
  w->keysHeld.set(vk, down);
  if (!down && !held) return;  // a release the edit never saw go down
  Dispatch(edit, down ? DialogEventKind::KeyDown : DialogEventKind::KeyUp, vk, down && held);
}

void ReportEditFocus(WindowHandle edit, bool focused) {
  auto* w = const_cast<DialogWindow*>(GetDialogWindow(edit));
  if (!w || w->kind != DialogKind::Edit || w->focused == focused) return;
  // Stored before the event goes out, so a handler that looks at the edit sees the new state.
  // Reporting the state it already has sends nothing.
  w->focused = focused;
  // Keys held when the focus went are released elsewhere.
  if (!focused) w->keysHeld.reset();
  Dispatch(edit, DialogEventKind::Focus, focused ? 1 : 0);
}

void ReportDialogActivation(WindowHandle dialog, bool active) {
  auto* w = const_cast<DialogWindow*>(GetDialogWindow(dialog));
  if (!w || w->kind != DialogKind::TopLevel || w->active == active) return;
  w->active = active;
  Dispatch(dialog, DialogEventKind::Activate, active ? 1 : 0);
}

void SetDialogPadHook(DialogPadHook hook) { PadHook() = hook; }

void SetDialogDumpHook(DialogDumpHook hook) { DumpHook() = hook; }

void SetDialogImageHook(DialogImageHook hook) { ImageHook() = hook; }

// The Notify functions hand their event straight to Dispatch, without the check of the control's
// kind that the Report functions make.
void NotifyCheckClicked(WindowHandle button, bool checked) { Dispatch(button, DialogEventKind::Check, checked ? 1 : 0); }

void NotifyTrackbarScrolled(WindowHandle trackbar, int32_t position) {
  Dispatch(trackbar, DialogEventKind::Scroll, position);
}

void NotifyListSelected(WindowHandle list, int32_t row) { Dispatch(list, DialogEventKind::ListSelect, row); }

void SetDialogScript(std::vector<DialogStep> steps) {
  Script& s = TheScript();
  // Steps still waiting are discarded, and the count of misses starts again with the new script.
  s.steps.assign(steps.begin(), steps.end());
  s.misses = 0;
}

int DialogScriptMisses() { return TheScript().misses; }

// May be above zero after a dialog: one that ends early leaves its remaining steps to the next
// dialog that plays the script.
int DialogScriptLeft() { return static_cast<int>(TheScript().steps.size()); }

namespace {

// The windows of the dialog that hold timers and controls: it and its pages.
std::vector<WindowHandle> TimerHolders(WindowHandle dialog) {
  // The dialog comes first and PlayStep relies on that. Only pages directly under the dialog are
  // listed, not pages inside pages.
  std::vector<WindowHandle> holders{dialog};
  for (const auto& [h, w] : Sys().Internal().dialogs)
    if (w->parent == dialog && w->kind == DialogKind::Page) holders.push_back(h);
  return holders;
}

// Milliseconds pass one at a time; every timer due fires (the handler may
// make and remove pages and timers meanwhile).
void PassTime(WindowHandle dialog, int32_t ms, const bool& ended) {
  // The holders are listed anew for each millisecond, because a handler may have added or removed
  // pages in the one before. Once the dialog ends, the rest of the time is skipped.
  for (int32_t passed = 0; passed < ms && !ended; ++passed)
    for (WindowHandle holder : TimerHolders(dialog)) {
      // Due timers are collected first and fired afterwards, so a handler can change the timer
      // list without disturbing the loop over it.
      std::vector<uint32_t> due;
      if (const DialogWindow* w = GetDialogWindow(holder))
        for (DialogTimer& t : const_cast<DialogWindow*>(w)->timers)
          if (++t.elapsedMs >= t.intervalMs) {
            // A timer of 100 ms that starts at 0 fires twice in a wait of 250, at 100 and 200, and
            // takes the remaining 50 into the next wait.
            t.elapsedMs = 0;
            due.push_back(t.id);
          }
      for (uint32_t id : due) ReportDialogTimer(holder, id);
    }
}

// Plays one step; false when its control is missing or disabled.
bool PlayStep(WindowHandle dialog, const DialogStep& step, const bool& ended) {
  using Kind = DialogStep::Kind;
  if (step.kind == Kind::Close) {
    ReportDialogClose(dialog);
    return true;
  }
  if (step.kind == Kind::Call) {
    // A step without a function does nothing and still counts as played.
    if (step.call) step.call(dialog);
    return true;
  }
  if (step.kind == Kind::Wait) {
    PassTime(dialog, step.id, ended);
    return true;
  }
  if (step.kind == Kind::Activate) {
    ReportDialogActivation(dialog, step.value != 0);
    return true;
  }
  if (step.kind == Kind::SelectPage) {
    WindowHandle tree = FindDialogTree(dialog);
    const DialogWindow* t = GetDialogWindow(tree);
    if (!t || !t->enabled) return false;
    bool present = false;
    // The id names an entry of the tree, not a control. A page that the tree does not list is a
    // miss, and the handler hears nothing of it.
    for (const TreeEntry& e : t->tree) present = present || e.id == step.id;
    if (!present) return false;
    ReportTreeSelect(tree, step.id);
    return true;
  }
  // The page's controls may share an identifier with the frame's: the step's
  // kind of control decides, the page's first.
  auto fits = [&](DialogKind kind) {
    switch (step.kind) {
      case Kind::Press: return kind == DialogKind::Button;
      case Kind::Check: return kind == DialogKind::CheckButton || kind == DialogKind::RadioButton;
      case Kind::Slide: return kind == DialogKind::Trackbar;
      case Kind::SelectRow: return kind == DialogKind::ListView;
      case Kind::Key:
      case Kind::KeyDown:
      case Kind::KeyUp:
      case Kind::Focus: return kind == DialogKind::Edit;
      default: return false;
    }
  };
  std::vector<WindowHandle> holders = TimerHolders(dialog);
  // Moves the dialog from the front to the back: dialog, page A, page B becomes page A, page B,
  // dialog. With no pages the order stays as it is.
  std::rotate(holders.begin(), holders.begin() + 1, holders.end());
  WindowHandle control = nullptr;
  for (WindowHandle holder : holders) {
    for (const auto& [h, w] : Sys().Internal().dialogs)
      if (w->parent == holder && w->id == step.id && fits(w->kind)) control = h;
    // Stops at the first holder with a match, so a page's control hides one of the same id and
    // kind on the dialog itself.
    if (control) break;
  }
  const DialogWindow* c = GetDialogWindow(control);
  // Disabled and hidden controls count as misses, although most of the Report functions do not
  // look at hidden themselves.
  if (!c || !c->enabled || c->hidden) return false;
  switch (step.kind) {
    case Kind::Press:
      if (c->kind != DialogKind::Button) return false;
      ReportButtonPress(control);
      return true;
    case Kind::Check:
      if (c->kind != DialogKind::CheckButton && c->kind != DialogKind::RadioButton) return false;
      ReportButtonCheck(control, step.value != 0);
      return true;
    case Kind::Slide:
      if (c->kind != DialogKind::Trackbar) return false;
      ReportTrackbarPosition(control, step.value);
      return true;
    case Kind::SelectRow:
      ReportListSelect(control, step.value);
      return true;
    case Kind::Key:
      // A full key step first gives the edit the focus, which sends a Focus event if it did not
      // have it, and then presses and releases. The focus stays there afterwards.
      ReportEditFocus(control, true);
      ReportEditKey(control, static_cast<uint8_t>(step.value), true);
      ReportEditKey(control, static_cast<uint8_t>(step.value), false);
      return true;
    case Kind::KeyDown:
    // These leave the focus alone. A key put down stays held until its keyup step or the loss of
    // focus, so a second keydown arrives as a repeat.
    case Kind::KeyUp: ReportEditKey(control, static_cast<uint8_t>(step.value), step.kind == Kind::KeyDown); return true;
    case Kind::Focus: ReportEditFocus(control, step.value != 0); return true;
    default: return false;
  }
}

}  // namespace

void PlayDialogScript(WindowHandle dialog, const bool& ended) {
  Script& s = TheScript();
  while (!ended && !s.steps.empty()) {
    // The step is taken out before it plays, because its handler may open a nested dialog that
    // plays from the same script. That dialog then goes on with the following step and does not
    // repeat this one.
    DialogStep step = std::move(s.steps.front());
    s.steps.pop_front();
    if (!PlayStep(dialog, step, ended)) ++s.misses;
  }
  // When the steps run out, the dialog is closed as if by the user, so its handler can still
  // choose the result. If the handler does not end it, it is ended as cancelled, and the modal run
  // cannot hang.
  if (!ended) ReportDialogClose(dialog);
  if (!ended) EndModalDialog(dialog, IDCANCEL);
}

}  // namespace plat
