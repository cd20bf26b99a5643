// Desktop keyboard: GDK key events to Windows virtual-key codes. Free of GDK
// headers so the table can be walked by tests; keyvals are the X keysym values
// GDK uses. Character keys are looked up by the key's unshifted keyval in the
// current layout, so Shift does not change the code and a Japanese and a US
// layout give the codes those layouts give on Windows; other keys by the
// event's keyval (the numeric pad follows NumLock, as on Windows).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace plat::desktop {

struct KeyTableRow {
  uint32_t keyval;
  uint8_t vk;
  // Extra condition for keys whose code depends on the layout; 0 = none.
  uint32_t shiftedKeyval;     // the key's shifted keyval must be this
  uint16_t hardwareKeycode;   // the physical key must be this
};

std::span<const KeyTableRow> GetKeyTable();

struct KeyEventDesc {
  uint32_t keyval;          // the event's keyval
  uint32_t baseKeyval;      // the same key without modifiers (0 = unknown)
  uint32_t shiftedKeyval;   // the same key with Shift only (0 = unknown)
  uint16_t hardwareKeycode;
};

// The virtual-key code, or 0 for a key without one.
uint8_t TranslateKey(const KeyEventDesc& key);

// Key ups are paired with their key downs by the physical key, so a key
// released after NumLock or the layout changed still releases its own code.
class KeyPairing {
 public:
  // Records the code of a key going down and returns it.
  uint8_t Press(uint16_t hardwareKeycode, uint8_t vk) {
    m_vk[hardwareKeycode & 0xFF] = vk;
    return vk;
  }
  // The code the key went down with (fallback when it was not seen going down), then forgets it.
  uint8_t Release(uint16_t hardwareKeycode, uint8_t fallback) {
    uint8_t vk = m_vk[hardwareKeycode & 0xFF];
    m_vk[hardwareKeycode & 0xFF] = 0;
    return vk ? vk : fallback;
  }
  void Reset() {
    for (uint8_t& v : m_vk) v = 0;
  }

 private:
  uint8_t m_vk[256] = {};
};

}  // namespace plat::desktop
