// The stored name of every scenario file, read while the label database
// loads, and the label records' scenario-name word that it fills in.
#pragma once
#include <string>

#include "LibApp/Types.h"

// The notify callback that start-up installs on the label database.
u32 BuildScenarioNameTable(u32 kind, uintptr_t value, uintptr_t user);
void ReleaseScenarioNameTable();
// "" beyond the table.
const char* GetScenarioNameById(u32 group);
