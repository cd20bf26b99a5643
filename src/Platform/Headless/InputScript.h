// The headless input script (KELMAR_INPUT_SCRIPT): timed window and game-pad
// events in a plain-text file. Format:
//
//   One event per line; '#' starts a comment; blank lines are ignored.
//   Each line starts with a time in milliseconds since the script started:
//   "250" is absolute, "+16" is relative to the previous line. Times never
//   go back. Numbers are decimal or 0x-prefixed hexadecimal.
//
//   <t> key down <vk>              virtual-key code 1..255
//   <t> key up <vk>
//   <t> move <x> <y>               cursor in frame coordinates (800x600)
//   <t> button down <b>            b = left | right | middle
//   <t> button up <b>
//   <t> dblclick <b>               the second click of a double click
//   <t> wheel <delta>              120 per notch, positive away from the player
//   <t> activate                   the window becomes active
//   <t> deactivate
//   <t> pad <n> attach [name]      n = 1..16, attached in order 1, 2, ...;
//                                  pads attached at time 0 exist before start-up
//   <t> pad <n> button <b> down    raw button 0..31 (pad code 4 + b)
//   <t> pad <n> button <b> up
//   <t> pad <n> axis x <value>     x or y, -256..256 (beyond +-128 is a direction)
//   <t> pad <n> lost [count]       the next count reads (default 1) lose the input
//   <t> pad <n> fail [count]       the next count reads fail
//   <t> pad <n> detach             the pad is pulled out
//
// Example: a left click at 1 s and Enter held for half a second.
//   1000 move 400 300
//   +0   button down left
//   +50  button up left
//   2000 key down 13
//   +500 key up 13
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/InputEvents.h"

namespace plat::headless {

struct InputScriptEvent {
  enum Kind : uint8_t {
    KeyDown, KeyUp, Move, ButtonDown, ButtonUp, DoubleClick, Wheel, Activate, Deactivate,
    PadAttach, PadButtonDown, PadButtonUp, PadAxis, PadLost, PadFail, PadDetach,
  };
  uint32_t time = 0;
  Kind kind = KeyDown;
  int32_t a = 0;  // vk, x, button, delta, pad number
  int32_t b = 0;  // y, pad button, pad axis, count
  int32_t c = 0;  // pad axis value
  std::string name;  // pad name
};

class InputScript {
 public:
  // Replaces the events; on failure keeps none and error names the line.
  bool Parse(std::string_view text, std::string* error);
  bool Load(const std::string& path, std::string* error);
  // The file named by KELMAR_INPUT_SCRIPT; true with no events when it is unset.
  bool LoadFromEnvironment(std::string* error);

  const std::vector<InputScriptEvent>& Events() const { return m_events; }

  // Starts playback at clock time now and attaches the pads declared at time 0.
  void Start(uint32_t now);
  // Delivers every event due by now: window events to sink, pad events to
  // the scripted pads. Returns how many were delivered.
  size_t DeliverDue(uint32_t now, InputEventSink& sink);
  bool Finished() const { return m_next >= m_events.size(); }

 private:
  void Deliver(const InputScriptEvent& e, InputEventSink& sink);

  std::vector<InputScriptEvent> m_events;
  size_t m_next = 0;
  uint32_t m_start = 0;
};

}  // namespace plat::headless
