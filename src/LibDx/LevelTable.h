// Level-table blits: the source alpha byte picks a level from a 256-entry
// table, and that level scaled by the opacity weights the source.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"

const u8* GetIdentityLevelTable();
// out[i] from src[i] (null: out itself) by an offset and a 16.16 gain.
bool MakeLevelTable(u8* out, i32 offset, i32 gain, const u8* src);

using LevelKernel = void (*)(const BlendBltParams*, const u8* table);
// [mode 0..3][bytes per pixel 0..4]; null where nothing is drawn.
using LevelKernelTable = LevelKernel[4][5];
const LevelKernelTable& GetLevelKernelTable();
