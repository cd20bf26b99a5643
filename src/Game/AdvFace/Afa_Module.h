// What the module actions share: whether they may touch the face object,
// and putting a module of a type with its parameter block into a slot.
#pragma once
#include "LibApp/Types.h"

class CObject;

inline constexpr u32 kFaceMotionSlot = 11;

// An object, the face-effects setting on and (for the timed motions) not an
// instant start.
bool FaceModulesAllowed(CObject* object, bool needsNoInstant, u32 instant);
// The slot's module of the type (reused or new) given the block and restored.
bool AttachFaceModule(CObject* object, u32 slot, u32 type, const void* block, u32 size);
