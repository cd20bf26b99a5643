// Scenario variables as the commands reach them: by 16-bit reference (bit 15
// local store, bits 0-14 index) or by name, and the start-up reading of the
// variable-information file that names the slots of both stores.
#pragma once
#include "Game/SaveControl/LocalSaveHeader.h"
#include "LibApp/Types.h"

inline constexpr u32 kGlobalVariableCount = 20;
// kLocalVariableCount: the save header's table of local variables.

u32* GetScenarioVariable(u16 reference);
// The local store first, then the global one.
u32* FindScenarioVariable(const char* name);
bool LoadVariableInformation();
void ReleaseVariableInformation();
