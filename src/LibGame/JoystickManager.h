// The game-pad system and the pads attached at start-up (at most 16, in raw
// device order).
#pragma once
#include <memory>

#include "LibApp/Types.h"
#include "Platform/GamePad.h"

class JoystickManager {
 public:
  static constexpr u32 kMaxDevices = 16;

  ~JoystickManager() { Release(); }
  bool Init();
  void Release();
  u32 GetCount() const { return m_count; }
  // The enumerated pad's handle, or null (traced) for an index at or above the count.
  plat::PadDevice* GetDevice(u32 index);
  // The raw device index of an enumerated pad, or -1.
  int GetRawIndex(u32 index) const { return index < m_count ? m_rawIndex[index] : -1; }

 private:
  bool m_started = false;
  std::unique_ptr<plat::PadDevice> m_devices[kMaxDevices];
  int m_rawIndex[kMaxDevices] = {};
  u32 m_count = 0;
};

// In the live LibGameContext.
JoystickManager& g_JoystickManager();
