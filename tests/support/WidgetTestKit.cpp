/*
 * Runs the program's task controller on a virtual clock. The constructor sets the time, the key
 * map and the active window before it starts the toolkit and the task system; Play then moves the
 * time on and runs whole frames, and the destructor stops the tasks. NotifyLog collects item
 * notifications as text in one list shared by all its users.
 */
#include "support/WidgetTestKit.h"

#include <gtest/gtest.h>

#include "Game/AppGlobals.h"
#include "Game/InputFeed.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibGame/InputPlus.h"
#include "Platform/Clock.h"

ScriptedFrames::ScriptedFrames() {
  plat::SetVirtualTime(now);
  InputPlus& in = g_InputPlus();
  in.SetScreenSize(800, 600);
  // Old assignments are cleared first, so the map starts from the keys set here.
  in.ClearKeyAssigns();
  in.AssignKeyCode(0x01, {0, 1});
  in.AssignKey(0x80, 0, kVkReturn);
  in.AssignKey(0x100, 0, kVkEscape);
  in.AssignKey(0x8000, 0, kVkTab);
  in.AssignKey(kTestUp, 0, kVkUp);
  in.AssignKey(kTestDown, 0, kVkDown);
  in.AssignKey(kTestLeftKey, 0, kVkLeft);
  in.AssignKey(kTestRightKey, 0, kVkRight);
  MainWindowActive() = 1;
  // The task system is started only if the toolkit came up. When either fails, started stays false
  // and no root action is set, so check it before Play.
  started = GetUIFControl().Init() &&
            StartTaskSystem(GetStandInCompositor(), GetGuiControlFeed(), GetWidgetFeed()) == 0;
  // A root that only keeps the frames going.
  if (started) GetRootTask()->SetAction([](GameTask*) -> i32 { return 0; }, 0);
}

ScriptedFrames::~ScriptedFrames() { StopTaskSystem(); }

bool ScriptedFrames::Play(const std::string& script, int frames) {
  plat::headless::InputScript s;
  std::string error;
  if (!s.Parse(script, &error)) {
    // ADD_FAILURE records the failure without leaving the function, hence the return.
    ADD_FAILURE() << error;
    return false;
  }
  // Script times count from the current time, so a second Play carries on where the first ended.
  s.Start(now);
  for (int i = 0; i < frames; ++i) {
    now += 16;
    plat::SetVirtualTime(now);
    // The main window's 100 ms timer: the pointer goes idle while it rests.
    if (now - lastIdleTimer >= 100) {
      // Time moves in steps of 16, so the first call comes at 1112, on the seventh frame, and the
      // next 100 ms count from there.
      lastIdleTimer = now;
      g_InputPlus().UpdateIdleTime();
    }
    s.DeliverDue(now, GetInputEventFeed());
    InputFrameBegin(true, 0);
    if (!GetTaskControler()->RunFrame()) {
      ADD_FAILURE() << "frame failed";
      return false;
    }
    InputFrameEnd(16);
  }
  return true;
}

// The list outlives each test and nothing here empties it; clear it before recording.
std::vector<std::string>& NotifyLog::Lines() {
  static std::vector<std::string> lines;
  return lines;
}

i32 NotifyLog::Proc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  if (message == kUIFNotify && data) {
    const auto* n = static_cast<const UIFNotifyData*>(data);
    // Code 3 from child 12 with value 5 gives "3:12=5"; without a child the id is 0.
    std::string line = std::to_string(n->code) + ":" + std::to_string(n->child ? n->child->GetId() : 0);
    if (n->value) line += "=" + std::to_string(n->value);
    Lines().push_back(line);
    return 0;
  }
  return UIFItemDefaultProc(item, message, data, behaviour);
}

std::string NotifyLog::Joined() {
  std::string s;
  for (const std::string& l : Lines()) s += (s.empty() ? "" : " ") + l;
  return s;
}

UIFItemDesc Desc(u32 id, u32 flags, i32 x, i32 y, i32 w, i32 h, u32 up, u32 down, u32 left, u32 right) {
  UIFItemDesc d;
  d.id = id;
  d.flags = flags;
  d.x = x;
  d.y = y;
  d.width = w;
  d.height = h;
  d.neighbour[0] = up;
  d.neighbour[1] = down;
  d.neighbour[2] = left;
  d.neighbour[3] = right;
  return d;
}
