// Putting a module of a given type into a slot of an object, keeping the
// module already there when it has that type.
#pragma once
#include "LibApp/Types.h"

class CManager;
class CModule;
class CObject;

// The slot's module when it has this type (re-attached with the draw
// order, keeping its state), else a new module of the type in the slot;
// null with a trace when it cannot be made.
CModule* AttachModuleOfType(CManager* manager, CObject* object, u32 slot, u32 type, u32 drawOrder);
// The same, after every other module of the object is destroyed.
CModule* SetOnlyModule(CManager* manager, CObject* object, u32 slot, u32 type, u32 drawOrder);
