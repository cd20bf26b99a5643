/*
 * Packs the input object's button states into one key word for the controls, and holds their
 * default null check.
 */
#include "Game/UserInterface/GuiElement.h"

#include "Game/AppGlobals.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

namespace {
constexpr u32 kGroupButtons[8] = {0x01, 0x20, 0x40, 0x08, 0x10, 0x80, 0x8000, 0x100};
}

u32 MakeGuiInputBits(const InputPlus& input, bool windowActive) {
  u32 word = 0;
  for (u32 g = 0; g < 8; ++g) {
    // Group g starts at bit g * 4: button 0x20, held and repeating, is group 1 with value 3,
    // giving 0x30.
    const u32 b = kGroupButtons[g];
    u32 group = ((input.GetHeld() & b) ? 1u : 0u) | ((input.GetRepeat() & b) ? 2u : 0u) |
                ((input.GetPressed() & b) ? 4u : 0u);
    if (g == 0 && (input.GetDoubleClick() & 1)) group |= 8;
    word |= group << (g * 4);
  }
  if (windowActive) word |= 0x80000000u;
  return word;
}

u32 GetGuiInputBits() { return MakeGuiInputBits(g_InputPlus(), MainWindowActive() != 0); }

bool GuiElement::Validate(const void* p) {
  if (!p) {
    TRACE_ERROR();
    return false;
  }
  return true;
}
