// The input tests of the game's own screens: a wait cut short, a screen's
// opening skipped.
#pragma once

// Fast-forward held, or any of the pressed bits left, right, decide, cancel,
// skip, auto, history, menu and hide windows (0x7D83).
bool ScreenWaitSkipInput();
// The same test with the wider pressed mask 0x80026DFB.
bool ScreenCommandInput();
