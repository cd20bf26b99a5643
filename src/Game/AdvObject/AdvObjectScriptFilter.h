// The filter and environment commands of the scenario: filter objects
// (screen-sized objects whose one filter module works on what lies beneath),
// filter modules on existing objects, numbered filter presets, and the
// environment effects (screen-wide objects with one effect module each).
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

class CManager;
class CModule;
class CObject;

i32 AddFilterObject(GameTask* task);     // 120
i32 ObjectFilterPreset(GameTask* task);  // 146
i32 ObjMod_Filter(GameTask* task);       // 150
i32 EnvironmentAdd(GameTask* task);      // 151
i32 EnvironmentWait(GameTask* task);     // 152

inline constexpr u32 kFilterKindCount = 14;
inline constexpr u32 kFilterObjectCount = 10;
inline constexpr u32 kFilterObjectIdBase = 110;
inline constexpr u32 kEnvironmentCount = 10;
inline constexpr u32 kEnvironmentIdBase = 120;
inline constexpr u32 kFilterArgBufferSize = 1024;

// `available` is the number of operand bytes really there: a kind that takes
// more is refused.
bool SetFilterModule(CManager* manager, CObject* object, u32 slot, u32 drawOrder, u32 kind, u32 blend, u32 opacity,
                     const u8* operands, u32 available, CModule** out);
bool CreateFilterObject(CManager* manager, u32 number, u32 layer, u32 priority, u32 kind, u32 blend, u32 opacity,
                        const u8* operands, u32 available);
bool DeleteFilterObject(CManager* manager, u32 number);
bool DeleteAllFilterObjects(CManager* manager);
bool ConvertFilterArgs(u32 type, u8* out, const u8* operands, u32 available, u32 opacity, u32 blend);
i32 GetFilterParamSize(u32 type);
const char* GetFilterKindName(u32 kind);

bool AddEnvironment(CManager* manager, u32 number, u32 layer, u32 priority, u32 effectType, const u8* params,
                    u32 available);
bool DeleteEnvironment(CManager* manager, u32 number);
bool DeleteAllEnvironments(CManager* manager);
