// What the game screens share about their fades: while one runs, any
// command input kills the transition, so that the fade ends at once.
#pragma once

// True when there was command input and the transition was stopped.
bool FadeKilledByInput();
