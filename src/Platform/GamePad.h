// Game pads by raw device index (so the pad codes stored in the settings keep
// meaning the same buttons): SDL 2 joysticks on the desktop, scripted pads in
// the headless backend. Axes come scaled to -256..256; buttons are 0x80 when
// down. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Handles.h"

namespace plat {

constexpr int kPadButtons = 32;
constexpr int32_t kPadAxisRange = 256;

enum class PadResult { Ok, InputLost, Failed };

struct PadInfo {
  std::string instanceName;  // UTF-8
  std::string productName;   // UTF-8
  uint32_t deviceType = 0;
};

struct PadImmediate {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t buttons[kPadButtons] = {};
};

// One buffered change since the previous read.
struct PadEvent {
  enum Kind : uint8_t { AxisX, AxisY, Button } kind = Button;
  uint8_t button = 0;  // Button only
  int32_t value = 0;   // axis position, or 0x80 / 0 for a button
};

// Each open handle has its own event buffer of kPadEventBuffer entries; the
// oldest are dropped when it overflows.
constexpr size_t kPadEventBuffer = 32;

class PadDevice {
 public:
  virtual ~PadDevice() = default;
  // Start (or restart after InputLost) delivering state and events.
  virtual PadResult Acquire() = 0;
  virtual void Unacquire() = 0;
  virtual PadResult ReadState(PadImmediate* out) = 0;
  // got = false when the buffer is empty.
  virtual PadResult ReadEvent(PadEvent* out, bool* got) = 0;
};

class PadSystem {
 public:
  virtual ~PadSystem() = default;
  virtual bool Init() = 0;
  virtual void Shutdown() = 0;
  virtual int GetCount() = 0;  // attached pads; raw indices 0..count-1
  virtual bool GetInfo(int rawIndex, PadInfo* info) = 0;
  virtual std::unique_ptr<PadDevice> Open(int rawIndex) = 0;
};

// The installed System's pad system.
PadSystem& GetPadSystem();

// Raw SDL axis value (-32768..32767) to -256..255, truncating towards zero.
inline int32_t ScalePadAxis(int32_t raw) { return (raw * kPadAxisRange) / 32768; }

// Whether the pad's window is the foreground window. Until start-up installs
// the window layer's query, every window counts as foreground.
using PadForegroundQuery = bool (*)(WindowHandle window);
void SetPadForegroundQuery(PadForegroundQuery query);
bool IsPadWindowForeground(WindowHandle window);

}  // namespace plat
