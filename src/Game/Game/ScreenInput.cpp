/*
 * Both tests pass while 0x200 is held, or when the pressed word shares a bit with their mask.
 */
#include "Game/Game/ScreenInput.h"

#include "LibGame/InputPlus.h"

namespace {
constexpr u32 kFastForward = 0x200;
bool Test(u32 mask) { return (g_dwButtonHeld() & kFastForward) != 0 || (g_dwButtonPressed() & mask) != 0; }
}  // namespace

bool ScreenWaitSkipInput() { return Test(0x7D83); }
bool ScreenCommandInput() { return Test(0x80026DFBu); }
