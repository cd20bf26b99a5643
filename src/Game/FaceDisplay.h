// Whether face pictures are shown for the save-point kind of the live scene.
#pragma once
#include "LibApp/Types.h"

// Bit kind of the face-display setting; a kind of -1 (no scene state) gives false.
bool IsFaceEnabledForCurrent();

// The save-point kind of the live scene state (0 normal, 1 event, 2 adult
// event; -1 without one). The save part installs it; until then there is no
// scene state.
using SaveKindProc = i32 (*)();
void SetSaveKindProvider(SaveKindProc fn);
