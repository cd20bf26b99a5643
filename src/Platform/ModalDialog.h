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

#include "Platform/Handles.h"

namespace plat {

enum class DialogEventKind : uint8_t { Press, Check, Scroll, TreeSelect, Close, Timer, ListSelect };

struct DialogEvent {
  DialogEventKind kind = DialogEventKind::Press;
  WindowHandle control = nullptr;  // the control acted on (the dialog for Close)
  int32_t id = 0;                  // its identifier
  int32_t value = 0;               // the check state, slider position, tree entry id, timer id or list row (-1 none)
};

using DialogEventHandler = std::function<void(const DialogEvent&)>;

// Runs the dialog until the handler ends it; returns the result it ended with.
int RunModalDialog(WindowHandle dialog, DialogEventHandler handler);
// Ends a running modal dialog after the current event.
void EndModalDialog(WindowHandle dialog, int result);
bool IsModalDialogRunning();

// User actions, as the drivers report them: the state changes and the
// running modal dialog that holds the control hears of it.
void ReportButtonPress(WindowHandle button);
void ReportTreeSelect(WindowHandle tree, int32_t id);
void ReportDialogClose(WindowHandle dialog);
// A timer of the window (a dialog or page) is due.
void ReportDialogTimer(WindowHandle window, uint32_t id);

// ------------------------------------------------------------------ tests
// Headless: what the next modal dialogs do, step after step. A step acts on
// the control of its identifier and kind (a button, a check or radio button,
// a slider, a list view), in the shown page before the dialog itself; one whose control
// is missing or disabled is skipped and counted as missed; once the
// steps run out the dialog is closed (Close), and ended as cancelled if its
// handler keeps it open.
struct DialogStep {
  enum class Kind : uint8_t { SelectPage, Check, Slide, Press, Close, Call, Wait, SelectRow };
  Kind kind = Kind::Press;
  int32_t id = 0;     // the control (SelectPage: the tree entry)
  int32_t value = 0;  // Check: the state; Slide: the position; SelectRow: the row (-1: no row hit)
  // Wait: id milliseconds pass, the timers of the dialog and its pages
  // firing as they fall due.
  std::function<void(WindowHandle dialog)> call;  // Call: runs with the dialog open
};
void SetDialogScript(std::vector<DialogStep> steps);
// Steps skipped so far because their control was missing or disabled.
int DialogScriptMisses();
// Steps not yet played.
int DialogScriptLeft();

// The dialog's state, one line per control of it and its pages in the order
// of their ids ("KIND ID on|off VALUE TEXT", the tree's entries after it as
// "entry ID TEXT"; a list view's columns after it as "column INDEX WIDTH
// left|centre|right TEXT" and its rows as "row INDEX DATA" followed by each
// cell as a tab and its text, a painted cell's text followed by
// "@RRGGBB"; an owner-drawn button's text followed by " @RRGGBB", the
// colour at the centre of its painting), texts as they are (CP932); what the script's "dump" step logs.
std::string DescribeDialog(WindowHandle dialog);

// Plays the script over the dialog until ended (the drivers without a toolkit).
void PlayDialogScript(WindowHandle dialog, const bool& ended);

}  // namespace plat
