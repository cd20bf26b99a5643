// The module types the live manager registers, in registration order.
#pragma once
#include "Game/AdvObject/AdvObjectModule.h"

struct ModuleFactoryEntry {
  u32 type;
  ModuleFactory factory;
};

const ModuleFactoryEntry* GetModuleFactoryTable(u32* count);
