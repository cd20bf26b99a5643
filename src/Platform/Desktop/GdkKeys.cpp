#include "Platform/Desktop/GdkKeys.h"

#include <gdk/gdk.h>

#include "Platform/Desktop/KeyTable.h"

namespace plat::desktop {
namespace {

uint32_t LevelKeyval(GdkKeymap* keymap, uint16_t keycode, int group, GdkModifierType state) {
  guint keyval = 0;
  if (!gdk_keymap_translate_keyboard_state(keymap, keycode, state, group, &keyval, nullptr, nullptr, nullptr))
    return 0;
  return keyval;
}

// Latin letters, digits and punctuation, or a keysym of the function range.
bool IsUsable(uint32_t keyval) { return keyval != 0 && (keyval < 0x100 || keyval >= 0xFD00); }

}  // namespace

uint8_t VkFromGdkKey(uint32_t keyval, uint16_t hardwareKeycode, uint8_t group) {
  KeyEventDesc key{keyval, 0, 0, hardwareKeycode};
  GdkDisplay* display = gdk_display_get_default();
  if (GdkKeymap* keymap = display ? gdk_keymap_get_for_display(display) : nullptr) {
    key.baseKeyval = LevelKeyval(keymap, hardwareKeycode, group, static_cast<GdkModifierType>(0));
    key.shiftedKeyval = LevelKeyval(keymap, hardwareKeycode, group, GDK_SHIFT_MASK);
    // A non-Latin layout (Cyrillic, Greek, kana) takes letter codes from the first layout.
    if (!IsUsable(key.baseKeyval) && group != 0) {
      key.baseKeyval = LevelKeyval(keymap, hardwareKeycode, 0, static_cast<GdkModifierType>(0));
      key.shiftedKeyval = LevelKeyval(keymap, hardwareKeycode, 0, GDK_SHIFT_MASK);
    }
  }
  return TranslateKey(key);
}

}  // namespace plat::desktop
