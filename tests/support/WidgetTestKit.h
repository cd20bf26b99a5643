// Scripted input through the program's input object and the real task
// controller, with the toolkit and the GUI registry fed by the frame, and a
// recorder for what items report to their parent.
#pragma once
#include <string>
#include <vector>

#include "Game/UserInterface/UIFControl.h"
#include "Platform/Headless/InputScript.h"

// Game buttons of the test key map.
constexpr u32 kTestUp = 0x08, kTestDown = 0x10, kTestLeftKey = 0x20, kTestRightKey = 0x40;
constexpr int kVkReturn = 13, kVkEscape = 27, kVkTab = 9, kVkUp = 38, kVkDown = 40, kVkLeft = 37, kVkRight = 39;

class ScriptedFrames {
 public:
  // Starts the program's controller over the real feeds and a fresh toolkit,
  // with the main window active.
  ScriptedFrames();
  ~ScriptedFrames();
  // Plays the script (times relative to now) for the given number of 16 ms
  // frames; the pointer goes idle on a 100 ms timer as in the program.
  bool Play(const std::string& script, int frames);
  u32 Now() const { return now; }
  bool started = false;

 private:
  u32 now = 1000;
  u32 lastIdleTimer = 1000;
};

// A container whose procedure records message 9 as "code:childId" (value
// appended as "=v" when non-zero) and otherwise acts as an "Item".
struct NotifyLog {
  static std::vector<std::string>& Lines();
  static i32 Proc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);
  static std::string Joined();
};

UIFItemDesc Desc(u32 id, u32 flags, i32 x, i32 y, i32 w, i32 h, u32 up = 0, u32 down = 0, u32 left = 0, u32 right = 0);
