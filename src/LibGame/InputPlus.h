// The single input object. Once per frame it turns the keyboard state, the
// mouse-button messages since the last frame and the polled game pads into
// pressed, released and auto-repeat edges and, through the key map, into the
// four game-button words the rest of the program reads.
#pragma once
#include <map>

#include "LibApp/Types.h"
#include "LibGame/InputDevice.h"

class InputBase {
 public:
  InputBase();
  virtual ~InputBase() = default;
  // (y << 16) | (x & 0xFFFF), both halves signed, in client coordinates.
  virtual void SetMousePos(u32 packed);

  i32 GetMouseX() const { return m_mouseX; }
  i32 GetMouseY() const { return m_mouseY; }
  bool IsKeyDown(u8 vk) const { return (m_keyState[vk] & 0x80) != 0; }
  bool IsKeyPressed(u8 vk) const { return (m_keyPressed[vk] & 0x80) != 0; }

 protected:
  u8 m_keyState[256];
  u8 m_keyPressed[256];
  i32 m_mouseX;
  i32 m_mouseY;
};

// Packs a client position the way the frame hands it to SetMousePos.
inline u32 PackMousePos(i32 x, i32 y) {
  return ((static_cast<u32>(y) & 0xFFFF) << 16) | (static_cast<u32>(x) & 0xFFFF);
}

struct InputKeyCode {
  u8 device;  // 0 keyboard (code = virtual key), 1..16 game pad (code = pad code)
  u8 code;
};

// Game-button bits with a fixed meaning.
constexpr u32 kButtonLeftClick = 0x01;
constexpr u32 kButtonRightClick = 0x02;
constexpr u32 kButtonMiddleClick = 0x04;
constexpr u32 kButtonFastForward = 0x200;
constexpr u32 kMaxPads = 16;
constexpr u32 kMouseIdleLimit = 0x10000000;

class InputPlus : public InputBase {
 public:
  InputPlus();

  bool SetScreenSize(i32 width, i32 height);
  void SetRepeat(u32 delay, u32 offset) {
    m_repeatDelay = delay;
    m_repeatOffset = offset;
  }
  void SetMouseYScaling(bool on) { m_yScaling = on ? 1 : 0; }

  void Update(bool active, bool justActivated);
  void SetMousePos(u32 packed) override;
  void EndFrame();
  void UpdateIdleTime();

  // Window messages between frames.
  void OnKeyDown(u32 vk);
  void OnMouseDown(u8 vk);         // VK_LBUTTON, VK_RBUTTON or VK_MBUTTON
  void OnMouseDoubleClick(u8 vk);  // the same, also ORs 1, 2 or 3 into the double-click field
  // The keyboard state the next Update reads, kept from the window's key and
  // button events (what the system keyboard state would say).
  void OnKeyUp(u32 vk);
  void OnMouseUp(u8 vk);
  // Losing the activation drops the held keys: their key-ups go elsewhere.
  void OnActivate(bool active);
  // The cursor in client coordinates, for the frame's SetMousePos.
  void OnMouseMove(i32 x, i32 y) {
    m_cursorX = x;
    m_cursorY = y;
  }
  i32 GetCursorX() const { return m_cursorX; }
  i32 GetCursorY() const { return m_cursorY; }

  bool SetDevice(u32 slot, InputDevice* device);
  // Empties a slot; its buttons read as up from then on.
  void ClearDevice(u32 slot);
  bool AssignKey(u32 bits, u32 device, u32 code);
  bool AssignKeyCode(u32 bits, InputKeyCode key);
  void ClearKeyAssigns() { m_keyMap.clear(); }
  const std::multimap<u32, InputKeyCode>& GetKeyMap() const { return m_keyMap; }

  u32 GetHeld() const { return m_held; }
  u32 GetPressed() const { return m_pressed; }
  u32 GetRepeat() const { return m_repeat; }
  u32 GetReleased() const { return m_released; }
  u32 GetDoubleClick() const { return m_doubleClick; }
  u32 GetMouseIdle() const { return m_mouseIdle; }
  bool IsKeyRepeat(u8 vk) const { return (m_keyRepeat[vk] & 0x80) != 0; }
  bool IsKeyReleased(u8 vk) const { return (m_keyReleased[vk] & 0x80) != 0; }
  // pad 0..15, code 0..35
  u8 GetPadState(u32 pad, u32 code) const { return pad < kMaxPads && code < kPadCodes ? m_padState[pad][code] : 0; }
  u8 GetPadPressed(u32 pad, u32 code) const {
    return pad < kMaxPads && code < kPadCodes ? m_padPressed[pad][code] : 0;
  }

 private:
  u32 MapWord(const u8 keys[256], const u8 pads[kMaxPads][kPadCodes]) const;
  void RepeatStep(u32 now, u8 prev, u8 cur, u8 pressed, u32* timer, u8* repeat) const;

  u32 m_keyTimers[256];
  u32 m_padTimers[kMaxPads][kPadCodes];
  u32 m_repeatDelay;
  u32 m_repeatOffset;
  u8 m_messageKeys[256];
  u8 m_keyRepeat[256];
  u8 m_keyReleased[256];
  InputDevice* m_padDevices[kMaxPads];
  u8 m_padState[kMaxPads][kPadCodes];
  u8 m_padPressed[kMaxPads][kPadCodes];
  u8 m_padRepeat[kMaxPads][kPadCodes];
  u8 m_padReleased[kMaxPads][kPadCodes];
  u32 m_held;
  u32 m_pressed;
  u32 m_repeat;
  u32 m_released;
  u32 m_doubleClick;
  i32 m_screenWidth;
  i32 m_screenHeight;
  std::multimap<u32, InputKeyCode> m_keyMap;
  u32 m_lastIdleTick;
  u32 m_mouseIdle;
  u8 m_yScaling;
  // Stand-ins for the system keyboard state and cursor position.
  u8 m_liveKeys[256];
  i32 m_cursorX;
  i32 m_cursorY;
};

// The program's input object and its four words (valid from Update to EndFrame).
// They live in the live LibGameContext.
InputPlus& g_InputPlus();
u32& g_dwButtonHeld();
u32& g_dwButtonPressed();
u32& g_dwButtonRepeat();
u32& g_dwButtonReleased();
