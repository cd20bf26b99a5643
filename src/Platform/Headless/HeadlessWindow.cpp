// The headless window: no display. Its events come from a script
// (KELMAR_WINDOW_SCRIPT), its timers run on the virtual clock and its popup
// menus answer from a list (KELMAR_POPUP_ANSWERS or SetPopupAnswers).
// Each popup menu is appended to KELMAR_POPUP_LOG: a line "menu <answer>",
// then one line per entry "<depth>\t<command>\t<flags>\t<text>" (text CP932,
// '\' and tab escaped; empty for a separator).
//
// Script format: one event per line, '#' starts a comment. Each line starts
// with a time in ms since the window was created ("250", or "+16" after the
// previous line), then one of:
//   activate | deactivate | minimise | restore | close
//   key <vk> [alt]          key down and up (WM_SYSKEYDOWN/UP with alt)
//   keydown <vk> [alt] | keyup <vk> [alt]
//   command <id>            a menu-bar command
//   move <x> <y>            cursor in client coordinates
//   down|up|dblclick left|right|middle   at the last cursor position
//   wheel <delta>           120 per notch
//   display <bits>          15, 16, 24 or 32
//   power <event>           WM_POWERBROADCAST
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Headless/HeadlessDrivers.h"
#include "Platform/Headless/InputScriptWindow.h"
#include "Platform/WindowInternal.h"

namespace plat {
namespace {

// One parsed script line. The time is in milliseconds since window creation, with "+" times
// already resolved. The args stay as raw words and are converted only in Run. A line holding
// nothing but a time leaves verb empty.
struct ScriptEvent {
  uint32_t time;
  std::string verb;
  std::vector<std::string> args;
};

// next is an absolute clock reading, not a countdown. period is at least 1, which SetTimer
// ensures.
struct HeadlessTimer {
  uint32_t id;
  uint32_t period;
  uint32_t next;
};

// Per-window state, allocated by Create, reached through w.backend and deleted by Destroy. The
// script is a queue sorted by time, measured from created.
struct HeadlessData {
  uint32_t created = 0;
  std::deque<ScriptEvent> script;
  headless::InputScript input;  // KELMAR_INPUT_SCRIPT
  std::vector<HeadlessTimer> timers;
  bool everShown = false;
};

// Nothing is drawn, but client coordinates still shift down by this much when a menu bar is
// visible.
constexpr int32_t kMenuHeight = 20;

// Base 0 lets strtoul take decimal, 0x hexadecimal and 0-prefixed octal, so "010" is 8. Text
// without a number, including a missing argument, gives 0.
uint32_t Number(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0)); }

// Appends to out, so a script can be extended while it is playing. Times continue from the last
// pending event; with an empty queue they count from window creation.
void ParseScript(std::istream& in, std::deque<ScriptEvent>& out) {
  std::string line;
  uint32_t last = out.empty() ? 0 : out.back().time;
  while (std::getline(in, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string time;
    if (!(words >> time)) continue;
    ScriptEvent e;
    // After a line at 250, "+16" gives 266.
    e.time = time[0] == '+' ? last + Number(time.substr(1)) : Number(time);
    // An earlier time is raised to the previous one: "250" then "100" both run at 250. This keeps
    // the queue sorted, and Pump relies on that because it tests only the front.
    if (e.time < last) e.time = last;
    last = e.time;
    words >> e.verb;
    for (std::string a; words >> a;) e.args.push_back(a);
    out.push_back(std::move(e));
  }
}

// An unset control and an unreadable file both give an empty script; the second is also reported,
// and the window is created either way.
std::deque<ScriptEvent> LoadScript() {
  std::deque<ScriptEvent> out;
  const char* path = GetControl("KELMAR_WINDOW_SCRIPT");
  if (!path) return out;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "kelmar: cannot read the window script %s\n", path);
    return out;
  }
  ParseScript(in, out);
  return out;
}

// Win32 numbers each button's messages in the order down, up, double click, so an offset picks the
// action: "up right" is 0x204 + 1 = 0x205. Any button word other than right or middle counts as
// left.
uint32_t ButtonMessage(const std::string& verb, const std::string& button) {
  uint32_t base = button == "right" ? WM_RBUTTONDOWN : button == "middle" ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  if (verb == "up") return base + 1;
  if (verb == "dblclick") return base + 2;
  return base;
}

// Scripts and timers belong to each window, while the popup answers are one queue shared by all
// windows. The backend does not own the WindowState objects in windows, only the HeadlessData
// attached to them.
class HeadlessBackend : public WindowBackend {
 public:
  std::vector<WindowState*> windows;

  bool Create(WindowState& w) override {
    auto* d = new HeadlessData();
    d->created = GetTickMs();
    d->script = LoadScript();
    // Both scripts get the same zero point, so equal times in the two files fall due together.
    headless::StartWindowInputScript(d->input, d->created);
    w.backend = d;
    // The handle is the address of the state itself.
    w.handle = &w;
    windows.push_back(&w);
    return true;
  }

  void Destroy(WindowState& w) override {
    delete static_cast<HeadlessData*>(w.backend);
    w.backend = nullptr;
    std::erase(windows, &w);
  }

  void ApplyStyle(WindowState& w) override {
    auto* d = static_cast<HeadlessData*>(w.backend);
    // Must be set before the origin is reported, since the origin depends on it. A window at (100,
    // 50) with a visible menu reports (100, 70).
    w.menuVisible = !w.fullScreen && !w.menu.empty();
    if (w.fullScreen)
      ReportClientOrigin(w, 0, 0);
    else
      ReportClientOrigin(w, w.x, w.y + (w.menuVisible ? MenuHeight(w) : 0));
    // Only the first call activates the window; later style changes, such as switching to full
    // screen, leave the focus as it is.
    if (!d->everShown) {
      d->everShown = true;
      Activate(w, true);
    }
  }

  // Posts WM_ACTIVATE only on a real change, so repeated requests for the same state send one
  // message.
  void Activate(WindowState& w, bool active) {
    if (w.focused == active) return;
    w.focused = active;
    PostMessage(w.handle, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
  }

  void Minimise(WindowState& w) override {
    w.iconic = true;
    Activate(w, false);
    PostMessage(w.handle, WM_SIZE, SIZE_MINIMIZED, 0);
  }

  // The size message is posted before the activation, the reverse of Minimise, where the focus
  // goes first.
  void Restore(WindowState& w) override {
    w.iconic = false;
    PostMessage(w.handle, WM_SIZE, SIZE_RESTORED, MakeLParam(w.clientWidth, w.clientHeight));
    Activate(w, true);
  }

  void ApplyMenuVisible(WindowState&) override {}
  int32_t MenuHeight(WindowState& w) override { return w.menu.empty() ? 0 : kMenuHeight; }

  // Repeats the arithmetic of ApplyStyle, so the two must change together or the reported and
  // queried origins will differ.
  bool ClientOrigin(WindowState& w, int32_t* x, int32_t* y) override {
    *x = w.fullScreen ? 0 : w.x;
    *y = w.fullScreen ? 0 : w.y + (w.menuVisible ? MenuHeight(w) : 0);
    return true;
  }

  bool WindowPosition(WindowState& w, int32_t* x, int32_t* y) override {
    *x = w.x;
    *y = w.y;
    return true;
  }

  void ApplyCursor(WindowState&) override {}

  bool SetTimer(WindowState& w, uint32_t id, uint32_t ms) override {
    auto* d = static_cast<HeadlessData*>(w.backend);
    // Setting an id that is already running replaces that timer instead of adding a second one.
    KillTimer(w, id);
    // A period of 0 becomes 1 ms, and the first tick comes one full period from now.
    d->timers.push_back(HeadlessTimer{id, ms ? ms : 1, GetTickMs() + (ms ? ms : 1)});
    return true;
  }

  bool KillTimer(WindowState& w, uint32_t id) override {
    auto* d = static_cast<HeadlessData*>(w.backend);
    return std::erase_if(d->timers, [id](const HeadlessTimer& t) { return t.id == id; }) > 0;
  }

  // One clock reading serves the whole pass. For each window the order is timers, then window
  // script, then input script.
  void Pump() override {
    const uint32_t now = GetTickMs();
    // Walks a copy, because Create and Destroy change the list and would upset a loop over it.
    for (WindowState* w : std::vector<WindowState*>(windows)) {
      if (!FindWindow(w->handle)) continue;
      auto* d = static_cast<HeadlessData*>(w->backend);
      for (HeadlessTimer& t : d->timers) {
        // The signed difference stays right when the 32-bit clock wraps: with now 0xFFFFFFFB and
        // next 5 it is -10, so the timer is not yet due.
        if (static_cast<int32_t>(now - t.next) < 0) continue;
        PostTimer(*w, t.id);
        // Counts from now, so missed periods collapse into one tick. A 16 ms timer due at 100 but
        // pumped at 150 posts once and is next due at 166.
        t.next = now + t.period;
      }
      // After a large clock jump, all events that have come due run in this one pass, in script
      // order.
      while (!d->script.empty() && TickDiff(now, d->created) >= d->script.front().time) {
        ScriptEvent e = std::move(d->script.front());
        d->script.pop_front();
        Run(*w, e);
        if (!FindWindow(w->handle)) break;
      }
      if (FindWindow(w->handle)) headless::DeliverWindowInputScript(d->input, *w, now);
    }
  }

  void Run(WindowState& w, const ScriptEvent& e) {
    // Missing arguments read as empty strings, which the number conversions turn into 0.
    auto arg = [&](size_t i) -> std::string { return i < e.args.size() ? e.args[i] : std::string(); };
    const bool alt = arg(1) == "alt";
    const intptr_t keyFlags = alt ? kKeyAltDown : 0;
    if (e.verb == "activate") {
      Activate(w, true);
    } else if (e.verb == "deactivate") {
      Activate(w, false);
    } else if (e.verb == "minimise") {
      // In Win32 terms CloseWindow minimises a window; the script's "close" posts WM_CLOSE
      // instead.
      CloseWindow(w.handle);
    } else if (e.verb == "restore") {
      OpenIcon(w.handle);
    } else if (e.verb == "close") {
      PostMessage(w.handle, WM_CLOSE, 0, 0);
    } else if (e.verb == "key" || e.verb == "keydown") {
      // The low word of lParam is the repeat count, 1. Key-up messages also set bits 30 and 31,
      // meaning the key was down and is now being released.
      PostMessage(w.handle, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, Number(arg(0)), keyFlags | 1);
      if (e.verb == "key")
        PostMessage(w.handle, alt ? WM_SYSKEYUP : WM_KEYUP, Number(arg(0)), keyFlags | 1 | (intptr_t{3} << 30));
    } else if (e.verb == "keyup") {
      PostMessage(w.handle, alt ? WM_SYSKEYUP : WM_KEYUP, Number(arg(0)), keyFlags | 1 | (intptr_t{3} << 30));
    } else if (e.verb == "command") {
      PostMessage(w.handle, WM_COMMAND, Number(arg(0)) & 0xFFFF, 0);
    } else if (e.verb == "move") {
      // The position is remembered because the button and wheel events carry no coordinates of
      // their own.
      w.mouseX = static_cast<int32_t>(std::strtol(arg(0).c_str(), nullptr, 0));
      w.mouseY = static_cast<int32_t>(std::strtol(arg(1).c_str(), nullptr, 0));
      PostMessage(w.handle, WM_MOUSEMOVE, 0, MakeLParam(w.mouseX, w.mouseY));
    } else if (e.verb == "down" || e.verb == "up" || e.verb == "dblclick") {
      PostMessage(w.handle, ButtonMessage(e.verb, arg(0)), 0, MakeLParam(w.mouseX, w.mouseY));
    } else if (e.verb == "wheel") {
      int32_t delta = static_cast<int32_t>(std::strtol(arg(0).c_str(), nullptr, 0));
      // The delta travels as a signed 16-bit value in the high word: -120 becomes 0xFF88, giving
      // 0xFF880000.
      PostMessage(w.handle, WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint32_t>(delta) & 0xFFFF) << 16,
                  MakeLParam(w.mouseX, w.mouseY));
    } else if (e.verb == "display") {
      SimulateDisplayChange(Number(arg(0)));
    } else if (e.verb == "power") {
      PostMessage(w.handle, WM_POWERBROADCAST, Number(arg(0)), 0);
    } else {
      std::fprintf(stderr, "kelmar: unknown window script event '%s'\n", e.verb.c_str());
    }
  }

  uint32_t Popup(WindowState&, const MenuItem* items, int count, int32_t, int32_t, uint32_t) override {
    // The environment list is read once, at the first popup, and not at all if SetPopupAnswers was
    // called before.
    if (!popupAnswersLoaded) {
      popupAnswersLoaded = true;
      if (const char* list = GetControl("KELMAR_POPUP_ANSWERS")) {
        std::istringstream in(list);
        for (std::string item; std::getline(in, item, ',');) popupAnswers.push_back(Number(item));
      }
    }
    // 0 means nothing was chosen, which is also the result once the answers run out.
    uint32_t answer = 0;
    if (!popupAnswers.empty()) {
      answer = popupAnswers.front();
      popupAnswers.pop_front();
    }
    // A player cannot pick what the menu does not offer.
    if (answer != 0 && !Offers(items, count, answer)) {
      std::fprintf(stderr, "kelmar: the popup menu does not offer %u\n", answer);
      answer = 0;
    }
    // Logged after the check, so the log holds the answer actually returned.
    LogMenu(answer);
    return answer;
  }

  // Searches submenus recursively. An entry that opens a submenu cannot itself be the answer, nor
  // can separators (null text) or greyed entries.
  static bool Offers(const MenuItem* items, int count, uint32_t command) {
    for (int i = 0; i < count; ++i) {
      if (items[i].subItems) {
        if (Offers(items[i].subItems, items[i].subCount, command)) return true;
      } else if (items[i].text && items[i].command == command && !(items[i].flags & kMenuGrayed)) {
        return true;
      }
    }
    return false;
  }

  static void LogMenu(uint32_t answer) {
    const char* path = GetControl("KELMAR_POPUP_LOG");
    if (!path) return;
    // Append mode keeps earlier menus, and binary mode keeps the line ends as plain "\n".
    FILE* f = std::fopen(path, "ab");
    if (!f) return;
    std::string out = "menu " + std::to_string(answer) + "\n";
    for (const ShownMenuItem& item : GetLastPopupMenu()) {
      std::string text;
      // Escaping goes byte by byte, so a CP932 character whose second byte is 0x5C has that byte
      // doubled too. A reader must undo the escapes before decoding the text.
      for (char c : item.text) text += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : std::string(1, c);
      out += std::to_string(item.depth) + "\t" + std::to_string(item.command) + "\t" + std::to_string(item.flags) + "\t" +
             text + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }

  void QueueScript(WindowState& w, const char* text) override {
    std::istringstream in(text);
    ParseScript(in, static_cast<HeadlessData*>(w.backend)->script);
  }

  // Replaces any answers still waiting. Marking the list as loaded keeps the environment's answers
  // from being added later; a count of 0 makes every following popup return 0.
  void SetPopupAnswers(const uint32_t* commands, int count) override {
    popupAnswersLoaded = true;
    popupAnswers.clear();
    for (int i = 0; i < count; ++i) popupAnswers.push_back(commands[i]);
  }

 private:
  std::deque<uint32_t> popupAnswers;
  bool popupAnswersLoaded = false;
};

}  // namespace

namespace headless {
std::unique_ptr<WindowBackend> MakeWindowBackend() { return std::make_unique<HeadlessBackend>(); }
}  // namespace headless

}  // namespace plat
