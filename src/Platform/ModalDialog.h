// Modal dialogs over the dialog windows: RunModalDialog shows a top-level
// dialog window and hands every user action on its controls (a pressed
// button, a ticked box, a moved slider, a page chosen in its tree, the
// window's close box or Escape) to the caller's handler until the handler
// calls EndModalDialog. The desktop shows it with the toolkit; the headless
// backend plays the steps a test scripted with SetDialogScript.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Display.h"
#include "Platform/Handles.h"

namespace plat {

enum class DialogEventKind : uint8_t {
  Press, Check, Scroll, TreeSelect, Close, Timer, ListSelect, KeyDown, KeyUp, Focus, Activate
};

struct DialogEvent {
  DialogEventKind kind = DialogEventKind::Press;
  WindowHandle control = nullptr;  // the control acted on (the dialog for Close)
  int32_t id = 0;                  // its identifier
  int32_t value = 0;               // the check state, slider position, tree entry id, timer id or list row (-1 none),
                                   // an edit's virtual key (KeyDown, KeyUp), focus state (Focus) or
                                   // the dialog's activation (Activate: 1 active, 0 not)
  bool repeat = false;             // KeyDown: the key was already down (held, repeating)
};

using DialogEventHandler = std::function<void(const DialogEvent&)>;

// Runs the dialog until the handler ends it; returns the result it ended with.
int RunModalDialog(WindowHandle dialog, DialogEventHandler handler);
// Ends a running modal dialog after the current event.
void EndModalDialog(WindowHandle dialog, int result);
bool IsModalDialogRunning();
// The modal dialog that runs on top of the others, null when none runs.
WindowHandle GetTopModalDialog();

// User actions, as the drivers report them: the state changes and the
// running modal dialog that holds the control hears of it.
void ReportButtonPress(WindowHandle button);
void ReportTreeSelect(WindowHandle tree, int32_t id);
void ReportDialogClose(WindowHandle dialog);
// A timer of the window (a dialog or page) is due.
void ReportDialogTimer(WindowHandle window, uint32_t id);
// A key went down or up in an enabled edit (a virtual-key code), or the edit
// gained or lost the focus.
void ReportEditKey(WindowHandle edit, uint8_t vk, bool down);
void ReportEditFocus(WindowHandle edit, bool focused);
// The dialog window became the active window or stopped being it (reported
// only when it changes). The headless backend reports a running dialog active.
void ReportDialogActivation(WindowHandle dialog, bool active);

// ------------------------------------------------------------------ tests
// Headless: what the next modal dialogs do, step after step. A step acts on
// the control of its identifier and kind (a button, a check or radio button,
// a slider, a list view, an edit), in the shown page before the dialog itself; one whose control
// is missing, disabled or hidden is skipped and counted as missed; once the
// steps run out the dialog is closed (Close), and ended as cancelled if its
// handler keeps it open.
struct DialogStep {
  enum class Kind : uint8_t {
    SelectPage, Check, Slide, Press, Close, Call, Wait, SelectRow, Key, KeyDown, KeyUp, Focus, Activate
  };
  Kind kind = Kind::Press;
  int32_t id = 0;     // the control (SelectPage: the tree entry)
  int32_t value = 0;  // Check: the state; Slide: the position; SelectRow: the row (-1: no row hit);
                      // Key*: the virtual key; Focus, Activate: 0|1
  // Key: the edit gets the focus, then the key goes down and up.
  // Wait: id milliseconds pass, the timers of the dialog and its pages
  // firing as they fall due.
  std::function<void(WindowHandle dialog)> call;  // Call: runs with the dialog open
};
void SetDialogScript(std::vector<DialogStep> steps);
// What the script's "pad N B 0|1" step does: button B of the backend's
// scripted pad N (1..16) goes down or up (the headless backend installs it).
using DialogPadHook = void (*)(int pad, int button, bool down);
void SetDialogPadHook(DialogPadHook hook);
// Lines the backend adds to each dump after the dialog's (the headless
// backend: its scripted pads' open and acquired handles).
using DialogDumpHook = std::string (*)();
void SetDialogDumpHook(DialogDumpHook hook);
// Writes the script's "paint" pictures (the headless backend: with the
// program's frame dump writer); without it nothing is written.
using DialogImageHook = bool (*)(const std::string& path, const CapturedFrame& image);
void SetDialogImageHook(DialogImageHook hook);
// Steps skipped so far because their control was missing, disabled or hidden.
int DialogScriptMisses();
// Steps not yet played.
int DialogScriptLeft();

// The dialog's state, one line per control of it and its pages in the order
// of their ids ("KIND ID on|off VALUE TEXT", the tree's entries after it as
// "entry ID TEXT", a control with a font of its own followed by "font ID
// FACE HEIGHT WEIGHT"; a list view's columns after it as "column INDEX WIDTH
// left|centre|right TEXT" and its rows as "row INDEX DATA" followed by each
// cell as a tab and its text, a painted cell's text followed by
// "@RRGGBB"; an owner-drawn button's text followed by " @RRGGBB", the
// colour at the centre of its painting), texts as they are (CP932); what the script's "dump" step logs,
// followed by "active 0|1" (the dialog's activation), "execution state COUNT display on|off" and the backend's lines.
std::string DescribeDialog(WindowHandle dialog);

// Plays the script over the dialog until ended (the drivers without a toolkit).
void PlayDialogScript(WindowHandle dialog, const bool& ended);

}  // namespace plat
