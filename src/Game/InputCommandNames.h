// Names and descriptions of the game-button bits, as the key page lists them.
#pragma once
#include "LibApp/Types.h"

struct InputCommandInfo {
  u32 bit;
  const char* name;
  const char* description;
};

// The rows in display order, the last one (0xFFFFFFFF) standing for no command.
const InputCommandInfo* GetInputCommandTable(u32* count);
// "unknown" for a value that is not one row's bit (two bits at once, say).
const char* GetInputCommandName(u32 bit);
const char* GetInputCommandDescription(u32 bit);
