// The object commands of the scenario: create, delete and change free
// display objects, give them pictures, run key-frame motions and parts
// animations on them, remove modules and wait for modules to end.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

class CManager;
class CObject;

i32 ObjectCreate(GameTask* task);        // 131
i32 ObjectDelete(GameTask* task);        // 132
i32 ObjectShow(GameTask* task);          // 133
i32 ObjectAnchor(GameTask* task);        // 134
i32 ObjectOffset(GameTask* task);        // 135
i32 ObjectPosition(GameTask* task);      // 136
i32 ObjectScale(GameTask* task);         // 137
i32 ObjectAngle(GameTask* task);         // 138
i32 ObjectOpacity(GameTask* task);       // 139
i32 ObjectBlend(GameTask* task);         // 140
i32 ObjectImage(GameTask* task);         // 141
i32 ObjectPicture(GameTask* task);       // 142
i32 ObjectMotionAdd(GameTask* task);     // 143 and 144
i32 ObjectMotionWait(GameTask* task);    // 145
i32 ObjectModuleDelete(GameTask* task);  // 147
i32 ObjectModuleWait(GameTask* task);    // 148
i32 ObjectPartsCreate(GameTask* task);   // 149

// Motion n (1..9) lives in slot n + 10; n = 0 removes every motion. The
// block is the motion module's saved form, `size` the bytes really there;
// with `exact` every one of them must be read.
bool SetObjectMotion(CManager* manager, CObject* object, u32 n, u32 option, const u8* block, u32 size, bool exact);
void ReportMissingObject(u32 objectId, u32 type, u32 localId);

inline constexpr u32 kMotionSlotBase = 10;
