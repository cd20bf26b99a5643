// Background display objects (ids 1 to 10): a background picture, a colour
// fill or an empty picture of a size.
#pragma once
#include "LibApp/Types.h"

class CManager;

enum : u32 { kBgModePicture = 0, kBgModeColor = 1, kBgModeEmpty = 2 };
inline constexpr u32 kBgObjectCount = 10;
inline constexpr u32 kColorFilterModuleType = 107;

bool SetBgObject(CManager* manager, u32 n, u32 layerWord, u32 priority, u32 mode, u32 value);
bool SetFirstBgObject(CManager* manager, u32 mode, u32 value);
bool DeleteBgObject(CManager* manager, u32 n);
bool DeleteAllBgObjects(CManager* manager);
