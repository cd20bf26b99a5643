/*
 * Holds one settings record for the whole process and reads and changes it through static
 * accessors, so the next reader sees a change at once. Groups of on/off switches are packed into
 * 32-bit words, one bit per switch. Numbers out of range are handled in different ways: volumes
 * and the fade time are clamped, a volume index wraps, and a bad speaker volume is refused.
 */
#include "Game/SystemOption/SystemInf.h"

#include "LibApp/Trace.h"

namespace {

// The initial values are the defaults themselves, since ResetDefaults assigns a fresh object;
// changing one changes what a reset gives.
struct LiveSettings {
  bool multiUser = false;
  bool windowMode = true;
  i32 windowX = 0;
  i32 windowY = 0;
  u8 frameRateChoice = 1;
  bool pauseInactive = false;
  bool skipUnread = false;
  // Bits 0..14 start on except 9 and 10, which gives 0x79FF.
  u32 confirmBits = 0x7FFF & ~((1u << 9) | (1u << 10));
  bool gdiDraw = false;
  bool flipDraw = false;
  bool aspectFix = false;
  bool denySuspend = false;
  u8 directInput = 1;
  // Bit 24 is the auto-hide switch and the low 24 bits are the delay, here on with 5000 ms.
  u32 cursorWord = (1u << 24) | 5000;
  i32 menuDepth = 0;
  u8 faceShowFlags = 7;
  u32 soundSwitches = 0x1F;
  i32 volumes[5] = {130, 140, 240, 100, 100};
  u32 charaVoiceSwitches = 0xFFFFFFFF;
  i16 charaVoiceVolumes[7] = {255, 255, 255, 255, 255, 255, 255};
  u32 voiceFadeTime = 1000;
};

LiveSettings g_settings;

}  // namespace

bool SystemInf::Load() { return false; }
bool SystemInf::Save() { return true; }

// The multi-user flag is carried over the reset, which would otherwise put it back to false.
void SystemInf::ResetDefaults() {
  bool multiUser = g_settings.multiUser;
  g_settings = LiveSettings{};
  g_settings.multiUser = multiUser;
}

bool SystemInf::SetMultiUser(bool on) {
  g_settings.multiUser = on;
  return true;
}
bool SystemInf::IsMultiUser() { return g_settings.multiUser; }

bool SystemInf::IsWindowMode() { return g_settings.windowMode; }
void SystemInf::SetWindowMode(bool windowed) { g_settings.windowMode = windowed; }
i32 SystemInf::GetWindowX() { return g_settings.windowX; }
i32 SystemInf::GetWindowY() { return g_settings.windowY; }
void SystemInf::SetWindowPos(i32 x, i32 y) {
  g_settings.windowX = x;
  g_settings.windowY = y;
}

u32 SystemInf::GetFrameTime() {
  static const u32 kTimes[] = {66, 33, 16, 1};
  // The check keeps a choice of 4 or more from reading past the table; the default choice 1 gives
  // 33.
  return g_settings.frameRateChoice < 4 ? kTimes[g_settings.frameRateChoice] : 1;
}
void SystemInf::SetFrameRateChoice(u8 choice) { g_settings.frameRateChoice = choice; }

bool SystemInf::IsPauseInactive() { return g_settings.pauseInactive; }
bool SystemInf::IsSkipUnread() { return g_settings.skipUnread; }

// Numbers 0..14 are stored bits, while 16 and 17 have fixed answers; 15, or 18 and above, is
// traced and answers false.
bool SystemInf::IsConfirm(u32 n) {
  if (n < 15) return (g_settings.confirmBits >> n) & 1;
  if (n == 16) return false;
  if (n == 17) return true;
  TRACE_ERROR();
  return false;
}

bool SystemInf::IsGdiDraw() { return g_settings.gdiDraw; }
bool SystemInf::IsFlipDraw() { return g_settings.flipDraw; }
bool SystemInf::IsAspectFix() { return g_settings.aspectFix; }
bool SystemInf::IsDenySuspend() { return g_settings.denySuspend; }
void SystemInf::SetPresentFlags(bool gdiDraw, bool flipDraw, bool aspectFix) {
  g_settings.gdiDraw = gdiDraw;
  g_settings.flipDraw = flipDraw;
  g_settings.aspectFix = aspectFix;
}
void SystemInf::SetDenySuspend(bool on) { g_settings.denySuspend = on; }
bool SystemInf::IsDirectInput() { return g_settings.directInput != 0; }
void SystemInf::SetDirectInput(u8 on) { g_settings.directInput = on; }

bool SystemInf::IsCursorAutoHide() { return (g_settings.cursorWord >> 24) & 1; }
u32 SystemInf::GetCursorHideDelay(u32 any) {
  // Zero for any asks for the delay in effect, so switched-off hiding gives the largest value;
  // nonzero gets the stored delay regardless.
  if (any == 0 && !IsCursorAutoHide()) return 0xFFFFFFFFu;
  return g_settings.cursorWord & 0xFFFFFF;
}
void SystemInf::SetCursorWord(u32 word) { g_settings.cursorWord = word; }

i32 SystemInf::GetMenuDepth() { return g_settings.menuDepth; }
// The count stops at both ends, so an extra call with up false at 0 leaves it at 0.
void SystemInf::ChangeMenuDepth(bool up) {
  if (up) {
    if (g_settings.menuDepth != 0x7FFFFFFF) ++g_settings.menuDepth;
  } else if (g_settings.menuDepth != 0) {
    --g_settings.menuDepth;
  }
}
u8 SystemInf::GetFaceShowFlags() { return g_settings.faceShowFlags; }
void SystemInf::SetFaceShowFlags(u8 flags) { g_settings.faceShowFlags = flags; }

// Bits from 32 up are rejected before the shift, which would be undefined for them.
bool SystemInf::IsSoundOn(u32 bit) { return bit < 32 && ((g_settings.soundSwitches >> bit) & 1); }
void SystemInf::SetSoundOn(u32 bit, bool on) {
  if (bit >= 32) return;
  if (on)
    g_settings.soundSwitches |= 1u << bit;
  else
    g_settings.soundSwitches &= ~(1u << bit);
}
i32 SystemInf::GetVolume(u32 index) { return g_settings.volumes[index % 5]; }
void SystemInf::SetVolume(u32 index, i32 value) {
  // Index 7 lands on slot 2, and a value of 300 is stored as 255.
  g_settings.volumes[index % 5] = value < 0 ? 0 : value > 255 ? 255 : value;
}
bool SystemInf::IsCharaVoiceOn(u32 category) {
  return category < 32 && ((g_settings.charaVoiceSwitches >> category) & 1);
}
void SystemInf::SetCharaVoiceOn(u32 category, bool on) {
  if (category >= 32) return;
  if (on)
    g_settings.charaVoiceSwitches |= 1u << category;
  else
    g_settings.charaVoiceSwitches &= ~(1u << category);
}
i32 SystemInf::GetCharaVoiceVolume(u32 category) {
  return category < 7 ? g_settings.charaVoiceVolumes[category] : 0;
}
bool SystemInf::SetCharaVoiceVolume(u32 category, i32 value) {
  // Unlike SetVolume, bad input is refused here and the old volume stays.
  if (category >= 7 || value < 0 || value > 255) {
    TRACE_ERROR();
    return false;
  }
  g_settings.charaVoiceVolumes[category] = static_cast<i16>(value);
  return true;
}
u32 SystemInf::GetVoiceFadeTime() { return g_settings.voiceFadeTime; }
void SystemInf::SetVoiceFadeTime(u32 ms) { g_settings.voiceFadeTime = ms < 500 ? 500 : ms > 5000 ? 5000 : ms; }
