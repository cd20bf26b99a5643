#include "Game/SystemOption/SystemInf.h"

#include "Game/EngineContext.h"
#include "LibApp/Trace.h"

namespace {

SystemInfState& Settings() { return *Engine().settings; }

}  // namespace

bool SystemInf::Load() { return false; }
bool SystemInf::Save() { return true; }

void SystemInf::ResetDefaults() {
  bool multiUser = Settings().multiUser;
  Settings() = SystemInfState{};
  Settings().multiUser = multiUser;
}

bool SystemInf::SetMultiUser(bool on) {
  Settings().multiUser = on;
  return true;
}
bool SystemInf::IsMultiUser() { return Settings().multiUser; }

bool SystemInf::IsWindowMode() { return Settings().windowMode; }
void SystemInf::SetWindowMode(bool windowed) { Settings().windowMode = windowed; }
i32 SystemInf::GetWindowX() { return Settings().windowX; }
i32 SystemInf::GetWindowY() { return Settings().windowY; }
void SystemInf::SetWindowPos(i32 x, i32 y) {
  Settings().windowX = x;
  Settings().windowY = y;
}

u32 SystemInf::GetFrameTime() {
  static const u32 kTimes[] = {66, 33, 16, 1};
  return Settings().frameRateChoice < 4 ? kTimes[Settings().frameRateChoice] : 1;
}
void SystemInf::SetFrameRateChoice(u8 choice) { Settings().frameRateChoice = choice; }

bool SystemInf::IsPauseInactive() { return Settings().pauseInactive; }
bool SystemInf::IsSkipUnread() { return Settings().skipUnread; }

bool SystemInf::IsConfirm(u32 n) {
  if (n < 15) return (Settings().confirmBits >> n) & 1;
  if (n == 16) return false;
  if (n == 17) return true;
  TRACE_ERROR();
  return false;
}

bool SystemInf::IsGdiDraw() { return Settings().gdiDraw; }
bool SystemInf::IsFlipDraw() { return Settings().flipDraw; }
bool SystemInf::IsAspectFix() { return Settings().aspectFix; }
bool SystemInf::IsDenySuspend() { return Settings().denySuspend; }
void SystemInf::SetPresentFlags(bool gdiDraw, bool flipDraw, bool aspectFix) {
  Settings().gdiDraw = gdiDraw;
  Settings().flipDraw = flipDraw;
  Settings().aspectFix = aspectFix;
}
void SystemInf::SetDenySuspend(bool on) { Settings().denySuspend = on; }
bool SystemInf::IsDirectInput() { return Settings().directInput != 0; }
void SystemInf::SetDirectInput(u8 on) { Settings().directInput = on; }

bool SystemInf::IsCursorAutoHide() { return (Settings().cursorWord >> 24) & 1; }
u32 SystemInf::GetCursorHideDelay(u32 any) {
  if (any == 0 && !IsCursorAutoHide()) return 0xFFFFFFFFu;
  return Settings().cursorWord & 0xFFFFFF;
}
void SystemInf::SetCursorWord(u32 word) { Settings().cursorWord = word; }

i32 SystemInf::GetMenuDepth() { return Settings().menuDepth; }
void SystemInf::ChangeMenuDepth(bool up) {
  if (up) {
    if (Settings().menuDepth != 0x7FFFFFFF) ++Settings().menuDepth;
  } else if (Settings().menuDepth != 0) {
    --Settings().menuDepth;
  }
}
u8 SystemInf::GetFaceShowFlags() { return Settings().faceShowFlags; }
void SystemInf::SetFaceShowFlags(u8 flags) { Settings().faceShowFlags = flags; }
