#include "Game/SystemOption/SystemInf.h"

#include "Game/AppMode.h"
#include "Game/EngineContext.h"
#include "Game/SystemOption/SystemInfState.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "LibApp/Trace.h"

namespace {

SystemInfState& Live() { return *Engine().settings; }

}  // namespace

SystemInf& GetSystemInf() { return Live().record; }
KeyAssignInfo& GetKeyAssignInfo() { return Live().keys; }

void ResetLiveSettings() {
  SystemInfState& live = Live();
  live.record = SystemInf{};
  live.keys.Clear();
  live.multiUser = false;
  live.menuDepth = 0;
}

bool SystemInf::SetDefaults(SystemInf* r) {
  if (!r) {
    TRACE_ERROR();
    return false;
  }
  *r = SystemInf{};
  r->m_cursorType = 2;
  r->m_windowMode = 1;
  r->m_frameRate = 1;
  r->m_windowOpacity = 102;
  r->m_screenEffect = 1;
  r->m_animation = 0xFFFFFFFF;
  r->m_confirm = 0xFFFFF9FF;
  r->m_sound = 0x1F;
  const i32 volumes[kVolumeCount] = {130, 140, 240, 100, 100};
  for (u32 i = 0; i < kVolumeCount; ++i) r->m_volumes[i] = volumes[i];
  r->m_charaVoice = 0xFFFFFFFF;
  for (i16& v : r->m_charaVoiceVolume) v = 255;
  r->m_voiceFadeTime = 1000;
  r->m_bleep = 1;
  r->m_textSpeed = 20;
  r->m_autoWait = 2500;
  r->m_antialias = 6;
  r->m_textDecoration = 1;
  r->m_charaColorOn = 1;
  r->m_linkStopsSkip = 1;
  r->m_linkStopsAuto = 1;
  r->m_clickStopsSkip = 1;
  r->m_clickStopsAuto = 1;
  const u32 colours[kCharaCategoryCount] = {0xD0FFFF, 0xFFE0E0, 0xE0E0E0, 0xD0D0FF, 0xA0C0FF, 0xC0F0C0, 0xFFFFD0};
  for (u32 i = 0; i < kCharaCategoryCount; ++i) r->m_charaColor[i] = colours[i];
  r->m_faceShow = 7;
  r->m_faceEffect = 1;
  r->m_newestSlot = -1;
  r->m_reserved34 = 500;
  r->m_wheelSensitivity = 1;
  r->m_wheelUpLog = 1;
  r->m_wheelDownCloseLog = 1;
  r->m_wheelDownNext = 1;
  r->m_cursorHide = 0x01001388;
  r->m_askSaveComment = 1;
  r->m_rightClickAction = 1;
  r->m_directInput = 1;
  r->m_cgVoiceAuto = 1;
  r->m_savePreview = 1;
  return true;
}

void SystemInf::RepairFields(SystemInf* r) {
  if (!r) return;
  SystemInf d;
  SetDefaults(&d);
  auto repair = [](auto& field, bool bad, auto value, const char* name) {
    if (!bad) return;
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "system setting %s is out of range; the default is used.", name);
    field = value;
  };
  repair(r->m_cursorType, r->m_cursorType >= 5, d.m_cursorType, "cursor kind");
  repair(r->m_frameRate, r->m_frameRate > 4, d.m_frameRate, "frame rate");
  repair(r->m_windowOpacity, r->m_windowOpacity > 256, d.m_windowOpacity, "window opacity");
  for (u32 i = 0; i < kVolumeCount; ++i)
    repair(r->m_volumes[i], r->m_volumes[i] < 0 || r->m_volumes[i] > 255, d.m_volumes[i], "volume");
  for (u32 i = 0; i < kCharaCategoryCount; ++i)
    repair(r->m_charaVoiceVolume[i], r->m_charaVoiceVolume[i] < 0 || r->m_charaVoiceVolume[i] > 255,
           d.m_charaVoiceVolume[i], "character voice volume");
  repair(r->m_voiceFadeTime, r->m_voiceFadeTime < 500 || r->m_voiceFadeTime > 5000, d.m_voiceFadeTime,
         "voice fade time");
  repair(r->m_wheelSensitivity, r->m_wheelSensitivity < 1 || r->m_wheelSensitivity > 10, d.m_wheelSensitivity,
         "wheel sensitivity");
  // The auto-hide bit stays as stored; only a delay out of range (or stray
  // bits beside it) is replaced.
  const u32 delay = r->m_cursorHide & 0xFEFFFFFF;
  repair(r->m_cursorHide, delay < 1000 || delay > 10000, (r->m_cursorHide & 0x01000000) | 5000,
         "cursor hide delay");
  repair(r->m_choiceOrder, r->m_choiceOrder >= 4, d.m_choiceOrder, "choice order");
}

void SystemInf::ResetDefaults() {
  SetDefaults(&GetSystemInf());
  SetDefaultKeys(&GetKeyAssignInfo());
}

bool SystemInf::SetMultiUser(bool on) {
  Live().multiUser = on;
  return true;
}
bool SystemInf::IsMultiUser() { return Live().multiUser; }

void SystemInf::ChangeMenuDepth(bool enter) {
  i32& depth = Live().menuDepth;
  if (enter) {
    if (depth != 0x7FFFFFFF) ++depth;
  } else if (depth != 0) {
    --depth;
  }
}
i32 SystemInf::GetMenuDepth() { return Live().menuDepth; }

void SystemInf::StopSkipAutoOnLink() {
  const SystemInf& live = GetSystemInf();
  if (live.IsLinkStopsSkip()) SetSkipMode(false);
  if (live.IsLinkStopsAuto()) SetAutoMode(false);
}

bool SystemInf::ClearConfirm(u32 n, bool clear) {
  if (n == kConfirmNever || n == kConfirmAlways) return true;
  if (n >= 15) {
    TRACE_ERROR();
    return false;
  }
  SystemInf& live = GetSystemInf();
  if (clear && live.IsConfirm(n)) live.m_confirm &= ~(1u << n);
  return true;
}

bool SystemInf::SetCursorType(u32 kind) {
  if (kind >= 5) {
    TRACE_ERROR();
    return false;
  }
  m_cursorType = static_cast<u8>(kind);
  return true;
}

bool SystemInf::SetFrameRateIndex(u32 index) {
  if (index > 4) {
    TRACE_ERROR();
    return false;
  }
  m_frameRate = static_cast<u8>(index);
  return true;
}

u32 SystemInf::GetFrameTime() const {
  static const u32 kTimes[] = {66, 33, 16, 1};
  return m_frameRate < 4 ? kTimes[m_frameRate] : 1;
}

void SystemInf::SetWindowOpacity(u32 opacity) { m_windowOpacity = static_cast<u16>(opacity > 256 ? 256 : opacity); }

u32 SystemInf::GetScreenEffect(bool force) const { return (m_screenEffect & 1) || force ? m_screenEffect : 0; }

bool SystemInf::IsAnimationEnabled(u32 kind, bool force) const {
  if (kind >= 3) {
    TRACE_ERROR();
    return false;
  }
  if (!force && GetSystemInf().GetScreenEffect(false) == 0) return false;
  return (m_animation >> kind) & 1;
}

bool SystemInf::SetAnimationEnabled(u32 kind, bool on) {
  if (kind >= 3) {
    TRACE_ERROR();
    return false;
  }
  m_animation = on ? (m_animation | (1u << kind)) : (m_animation & ~(1u << kind));
  return true;
}

bool SystemInf::IsConfirm(u32 n) const {
  if (n == kConfirmNever) return false;
  if (n == kConfirmAlways) return true;
  if (n >= 15) {
    TRACE_ERROR();
    return false;
  }
  return (m_confirm >> n) & 1;
}

bool SystemInf::SetConfirm(u32 n, bool on) {
  if (n >= 15) {
    TRACE_ERROR();
    return false;
  }
  m_confirm = on ? (m_confirm | (1u << n)) : (m_confirm & ~(1u << n));
  return true;
}

bool SystemInf::IsSoundOn(u32 bit) const { return bit < 32 && ((m_sound >> bit) & 1); }
void SystemInf::SetSoundOn(u32 bit, bool on) {
  if (bit >= 32) return;
  m_sound = on ? (m_sound | (1u << bit)) : (m_sound & ~(1u << bit));
}

void SystemInf::SetVolume(u32 index, i32 volume) {
  m_volumes[index % kVolumeCount] = volume < 0 ? 0 : volume > 255 ? 255 : volume;
}

bool SystemInf::IsCharaVoiceOn(u32 category) const { return category < 32 && ((m_charaVoice >> category) & 1); }
void SystemInf::SetCharaVoiceOn(u32 category, bool on) {
  if (category >= 32) return;
  m_charaVoice = on ? (m_charaVoice | (1u << category)) : (m_charaVoice & ~(1u << category));
}

i32 SystemInf::GetCharaVoiceVolume(u32 category) const {
  return category < kCharaCategoryCount ? m_charaVoiceVolume[category] : 0;
}

bool SystemInf::SetCharaVoiceVolume(u32 category, i32 volume) {
  if (category >= kCharaCategoryCount || volume < 0 || volume > 255) {
    TRACE_ERROR();
    return false;
  }
  m_charaVoiceVolume[category] = static_cast<i16>(volume);
  return true;
}

void SystemInf::SetVoiceFadeTime(u32 ms) { m_voiceFadeTime = ms < 500 ? 500 : ms > 5000 ? 5000 : ms; }

i32 SystemInf::GetCharaColor(u32 category, bool rgbOnly) const {
  if (category >= kCharaCategoryCount) return -1;
  const u32 word = m_charaColor[category];
  if (rgbOnly) return static_cast<i32>(word & 0xFFFFFF);
  return (word >> 24) != 0 ? -1 : static_cast<i32>(word);
}

bool SystemInf::SetCharaColorRgb(u32 category, u32 rgb) {
  if (category >= kCharaCategoryCount) return false;
  m_charaColor[category] = (m_charaColor[category] & 0xFF000000) | (rgb & 0xFFFFFF);
  return true;
}

bool SystemInf::SetCharaColorEnabled(u32 category, bool on) {
  if (category >= kCharaCategoryCount) return false;
  m_charaColor[category] = (m_charaColor[category] & 0xFFFFFF) | (on ? 0 : 0xFF000000);
  return true;
}

bool SystemInf::IsCharaColorEnabled(u32 category) const {
  return category < kCharaCategoryCount && (m_charaColor[category] >> 24) == 0;
}

void SystemInf::SetFaceEffectFlag(u8 mask, bool on) {
  m_faceEffect = static_cast<u8>(on ? (m_faceEffect | mask) : (m_faceEffect & ~mask));
}

void SystemInf::SetWheelSensitivity(i32 notches) {
  m_wheelSensitivity = static_cast<u8>(notches < 1 ? 1 : notches > 10 ? 10 : notches);
}

void SystemInf::SetCursorAutoHide(bool on) { m_cursorHide = on ? (m_cursorHide | 0x01000000) : (m_cursorHide & ~0x01000000u); }

u32 SystemInf::GetCursorHideDelay(bool force) const {
  if (!force && !IsCursorAutoHide()) return 0xFFFFFFFF;
  return m_cursorHide & ~0x01000000u;
}

void SystemInf::SetCursorHideDelay(u32 ms) {
  ms = ms < 1000 ? 1000 : ms > 10000 ? 10000 : ms;
  m_cursorHide = (m_cursorHide & 0x01000000) | ms;
}

bool SystemInf::SetChoiceOrder(u32 order) {
  if (order >= 4) {
    TRACE_ERROR();
    return false;
  }
  m_choiceOrder = static_cast<u8>(order);
  return true;
}
