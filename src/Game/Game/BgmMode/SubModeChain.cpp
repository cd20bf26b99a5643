/*
 * Destroys a finished sub-mode and hands its task on, and turns idle keys into a leave answer or a
 * menu; the screen is captured first, while the mode can still be seen.
 */
#include "Game/Game/BgmMode/SubModeChain.h"

#include "Game/BgControl/BG.h"
#include "Game/Game/ExtraMode/SubModeSwitch.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "LibApp/Trace.h"

namespace {
constexpr u32 kRightOrCancel = 0x102;
constexpr u32 kMenuKey = 0x2000;
constexpr u32 kSettingsKey = 0x20000;

i32 ForgetWork(GameTask* task) {
  task->SetWork(nullptr);
  return 0;
}
}  // namespace

i32 LeaveSubModeChain(GameTask* task) {
  BgCaptureScreen();
  task->SetAction(SubModeSwitchAction, 0);
  task->CallReleaseCallback();
  // The work was released just above, so a later release only clears the pointer.
  task->SetReleaseCallback(ForgetWork);
  return 0;
}

bool SubModeKeysAskToLeave(u32 pressed) {
  if (pressed & kRightOrCancel) return true;
  if (pressed & kMenuKey) {
    OpenSubModePopupMenu(GetRootTask());
  } else if (pressed & kSettingsKey) {
    if (!OpenSettingsTask(nullptr)) TRACE_ERROR();
  }
  return false;
}
