// The virtual-key code of a GDK key event, from its fields (keyval,
// hardware_keycode, group), using the default display's keymap.
#pragma once
#include <cstdint>

namespace plat::desktop {

uint8_t VkFromGdkKey(uint32_t keyval, uint16_t hardwareKeycode, uint8_t group);

}  // namespace plat::desktop
