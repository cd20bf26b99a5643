/*
 * Window messages arriving between frames gather in m_liveKeys and m_messageKeys. Update merges
 * them into m_keyState, compares that with the previous frame to get pressed and released edges,
 * does the same for each attached pad, and lets MapWord fold the results into the button words.
 * SetMousePos relies on the held word of the last Update, and Update on the position last set, so
 * their order within a frame matters. EndFrame drops the press and repeat words once the frame has
 * used them.
 */
#include "LibGame/InputPlus.h"

#include <cstring>

#include "LibApp/Trace.h"
#include "LibGame/LibGameContext.h"
#include "Platform/Clock.h"
#include "Platform/VirtualKey.h"

InputPlus& g_InputPlus() { return LibGame().input; }
u32& g_dwButtonHeld() { return LibGame().buttonHeld; }
u32& g_dwButtonPressed() { return LibGame().buttonPressed; }
u32& g_dwButtonRepeat() { return LibGame().buttonRepeat; }
u32& g_dwButtonReleased() { return LibGame().buttonReleased; }

namespace {

constexpr u8 kMouseKeys[] = {plat::VK_LBUTTON, plat::VK_RBUTTON, plat::VK_MBUTTON, plat::VK_XBUTTON1,
                             plat::VK_XBUTTON2};

bool IsMouseVk(u8 vk) { return vk == plat::VK_LBUTTON || vk == plat::VK_RBUTTON || vk == plat::VK_MBUTTON; }

}  // namespace

InputBase::InputBase() : m_mouseX(0), m_mouseY(0) {
  std::memset(m_keyState, 0, sizeof m_keyState);
  std::memset(m_keyPressed, 0, sizeof m_keyPressed);
}

void InputBase::SetMousePos(u32 packed) {
  m_mouseX = static_cast<i16>(packed & 0xFFFF);
  m_mouseY = static_cast<i16>(packed >> 16);
}

InputPlus::InputPlus()
    : m_repeatDelay(400),
      m_repeatOffset(200),
      m_padDevices{},
      m_held(0),
      m_pressed(0),
      m_repeat(0),
      m_released(0),
      m_doubleClick(0),
      m_screenWidth(0),
      m_screenHeight(0),
      m_lastIdleTick(plat::GetTickMs()),
      m_mouseIdle(0),
      m_yScaling(0),
      m_cursorX(0),
      m_cursorY(0) {
  std::memset(m_keyTimers, 0, sizeof m_keyTimers);
  std::memset(m_padTimers, 0, sizeof m_padTimers);
  std::memset(m_messageKeys, 0, sizeof m_messageKeys);
  std::memset(m_keyRepeat, 0, sizeof m_keyRepeat);
  std::memset(m_keyReleased, 0, sizeof m_keyReleased);
  std::memset(m_padState, 0, sizeof m_padState);
  std::memset(m_padPressed, 0, sizeof m_padPressed);
  std::memset(m_padRepeat, 0, sizeof m_padRepeat);
  std::memset(m_padReleased, 0, sizeof m_padReleased);
  std::memset(m_liveKeys, 0, sizeof m_liveKeys);
}

bool InputPlus::SetScreenSize(i32 width, i32 height) {
  if (width < 0 || height < 0) return false;
  m_screenWidth = width;
  m_screenHeight = height;
  return true;
}

// A press counts as the first pulse. The timer follows the clock until the key is down in two
// successive updates, so the delay runs from the press: first down at 1000, with a delay of 400
// and an offset of 200, a key pulses at 1000 and in an update at 1400, and the timer then stands
// at 1600.
void InputPlus::RepeatStep(u32 now, u8 prev, u8 cur, u8 pressed, u32* timer, u8* repeat) const {
  *repeat = pressed;
  if (!(prev & 0x80) || !(cur & 0x80)) {
    *timer = now;
  } else if (now - *timer >= m_repeatDelay) {
    // The timer is put ahead of the clock, so the unsigned difference of the
    // following frames is huge: after the first pulse every frame pulses,
    // except one that comes 200 to 599 ms after the last pulse.
    *timer = now + m_repeatOffset;
    *repeat = 0x80;
  }
}

void InputPlus::Update(bool active, bool justActivated) {
  const u32 now = plat::GetTickMs();
  u8 previous[256];
  std::memcpy(previous, m_keyState, sizeof previous);

  for (int k = 0; k < 256; ++k) {
    // The message bit lets a key that went down and up between two updates count as down for one
    // frame; clearing it here makes the next Update see the release.
    m_keyState[k] = m_liveKeys[k] | (m_messageKeys[k] & 0x80);
    m_messageKeys[k] = 0;
  }
  // Done before the edges are taken, so a button that was down when the pointer left the screen
  // yields a release. Until SetScreenSize has run both sizes are 0, every position is outside and
  // the mouse buttons read as up.
  if (m_mouseX < 0 || m_mouseX >= m_screenWidth || m_mouseY < 0 || m_mouseY >= m_screenHeight)
    for (u8 vk : kMouseKeys) m_keyState[vk] &= static_cast<u8>(~0x80);

  for (int k = 0; k < 256; ++k) {
    m_keyState[k] &= 0x80;
    m_keyPressed[k] = (m_keyState[k] & ~previous[k]) & 0x80;
    m_keyReleased[k] = (previous[k] & ~m_keyState[k]) & 0x80;
  }
  // Only the press edge is dropped, so a click that activates the window gives no press but still
  // reads as held.
  if (justActivated)
    for (u8 vk : kMouseKeys) m_keyPressed[vk] = 0;
  for (int k = 0; k < 256; ++k) RepeatStep(now, previous[k], m_keyState[k], m_keyPressed[k], &m_keyTimers[k], &m_keyRepeat[k]);

  for (u32 pad = 0; pad < kMaxPads; ++pad) {
    if (!m_padDevices[pad]) continue;
    u8 prev[kPadCodes];
    // Poll writes into the same row, so the last frame's bytes must be saved first.
    std::memcpy(prev, m_padState[pad], sizeof prev);
    u8* state = m_padState[pad];
    // A failed or inactive poll reads as all up, which gives release edges for the buttons held
    // before.
    if (!active || !m_padDevices[pad]->Poll(state)) std::memset(state, 0, kPadCodes);
    for (u32 c = 0; c < kPadCodes; ++c) {
      state[c] &= 0x80;
      m_padPressed[pad][c] = (state[c] & ~prev[c]) & 0x80;
      m_padReleased[pad][c] = (prev[c] & ~state[c]) & 0x80;
      RepeatStep(now, prev[c], state[c], m_padPressed[pad][c], &m_padTimers[pad][c], &m_padRepeat[pad][c]);
    }
  }

  m_held = MapWord(m_keyState, m_padState);
  m_pressed = MapWord(m_keyPressed, m_padPressed);
  m_repeat = MapWord(m_keyRepeat, m_padRepeat);
  m_released = MapWord(m_keyReleased, m_padReleased);
  if (this == &g_InputPlus()) {
    g_dwButtonHeld() = m_held;
    g_dwButtonPressed() = m_pressed;
    g_dwButtonRepeat() = m_repeat;
    g_dwButtonReleased() = m_released;
  }
}

// Several entries may share the same bits, and one matching entry is enough. With two keys on one
// bit, letting go of one sets the bit in the released word while the other keeps it in the held
// word. Pad n uses row n - 1 because device 0 is the keyboard.
u32 InputPlus::MapWord(const u8 keys[256], const u8 pads[kMaxPads][kPadCodes]) const {
  u32 word = 0;
  for (const auto& [bits, key] : m_keyMap) {
    if (key.device == 0) {
      if (keys[key.code] & 0x80) word |= bits;
    } else if (key.device <= kMaxPads && key.code < kPadCodes) {
      if (pads[key.device - 1][key.code] & 0x80) word |= bits;
    }
  }
  return word;
}

// With scaling on, the screen height is mapped to four fifths of the width: at 800 by 600 a y of
// 300 becomes 320.
void InputPlus::SetMousePos(u32 packed) {
  const i32 oldX = m_mouseX;
  const i32 oldY = m_mouseY;
  i32 x = static_cast<i16>(packed & 0xFFFF);
  i32 y = static_cast<i16>(packed >> 16);
  // A zero screen height (before start-up sets the size) leaves y as it is.
  if (m_yScaling && m_screenHeight > 0)
    y = static_cast<i32>((static_cast<i64>(m_screenWidth) * y * 4) / (static_cast<i64>(m_screenHeight) * 5));
  if (m_held & (kButtonLeftClick | kButtonRightClick | kButtonMiddleClick)) {
    // A drag that leaves the window keeps the edge position.
    if (x >= m_screenWidth) x = m_screenWidth - 1;
    if (x < 0) x = 0;
    if (y >= m_screenHeight) y = m_screenHeight - 1;
    if (y < 0) y = 0;
  }
  m_mouseX = x;
  m_mouseY = y;
  if (x != oldX || y != oldY) m_mouseIdle = 0;
}

void InputPlus::EndFrame() {
  std::memset(m_keyPressed, 0, sizeof m_keyPressed);
  std::memset(m_keyRepeat, 0, sizeof m_keyRepeat);
  m_pressed = 0;
  m_repeat = 0;
  m_doubleClick = 0;
  if (this == &g_InputPlus()) {
    g_dwButtonPressed() = 0;
    g_dwButtonRepeat() = 0;
  }
}

void InputPlus::UpdateIdleTime() {
  const u32 now = plat::GetTickMs();
  u32 step = now - m_lastIdleTick;
  if (step > kMouseIdleLimit) step = kMouseIdleLimit;
  m_lastIdleTick = now;
  m_mouseIdle = (kMouseIdleLimit - m_mouseIdle < step) ? kMouseIdleLimit : m_mouseIdle + step;
}

void InputPlus::OnKeyDown(u32 vk) {
  if (vk >= 256) return;
  m_messageKeys[vk] |= 0x80;
  m_liveKeys[vk] = 0x80;
}

void InputPlus::OnKeyUp(u32 vk) {
  if (vk < 256) m_liveKeys[vk] = 0;
}

void InputPlus::OnMouseDown(u8 vk) {
  if (!IsMouseVk(vk)) return;
  m_messageKeys[vk] |= 0x80;
  m_liveKeys[vk] = 0x80;
  m_mouseIdle = 0;
}

void InputPlus::OnMouseDoubleClick(u8 vk) {
  if (!IsMouseVk(vk)) return;
  m_messageKeys[vk] |= 0x80;
  m_liveKeys[vk] = 0x80;
  m_doubleClick |= vk == plat::VK_LBUTTON ? 1u : vk == plat::VK_RBUTTON ? 2u : 3u;
  m_mouseIdle = 0;
}

void InputPlus::OnMouseUp(u8 vk) {
  if (IsMouseVk(vk)) m_liveKeys[vk] = 0;
}

void InputPlus::OnActivate(bool active) {
  if (!active) std::memset(m_liveKeys, 0, sizeof m_liveKeys);
}

bool InputPlus::SetDevice(u32 slot, InputDevice* device) {
  if (slot >= kMaxPads || !device) {
    TRACE_ERROR();
    return false;
  }
  // The pointer is borrowed: this class does not delete it, so the device must stay alive until
  // ClearDevice or another SetDevice replaces it.
  m_padDevices[slot] = device;
  return true;
}

void InputPlus::ClearDevice(u32 slot) {
  if (slot >= kMaxPads) return;
  m_padDevices[slot] = nullptr;
  // Update skips empty slots, so bits left here would stay mapped into the button words.
  std::memset(m_padState[slot], 0, kPadCodes);
  std::memset(m_padPressed[slot], 0, kPadCodes);
  std::memset(m_padRepeat[slot], 0, kPadCodes);
  std::memset(m_padReleased[slot], 0, kPadCodes);
}

bool InputPlus::AssignKey(u32 bits, u32 device, u32 code) {
  // Checked before the cast to u8, where a device of 256 would turn into 0, the keyboard.
  if (device > kMaxPads) {
    TRACE_ERROR();
    return false;
  }
  return AssignKeyCode(bits, InputKeyCode{static_cast<u8>(device), static_cast<u8>(code)});
}

bool InputPlus::AssignKeyCode(u32 bits, InputKeyCode key) {
  if (key.device > kMaxPads) {
    TRACE_ERROR();
    return false;
  }
  m_keyMap.emplace(bits, key);
  return true;
}
