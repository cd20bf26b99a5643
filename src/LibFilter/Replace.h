// Displacement by a sine wave whose phase comes from an 8-bit map (water,
// glass, shock waves), along the axes or along a map of directions; and the
// radial direction map the modules build once.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

// phaseTable null: the identity. Amplitudes in 16.16 pixels; phase 65536 = a turn.
bool FilterReplace(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const u8* phaseMap, i32 mapPitch,
                   const u8* phaseTable, i32 amplitudeX, i32 amplitudeY, u32 phase);
// dirMap: (x, y) signed bytes per pixel, unit vectors x 64, read from its first byte.
bool FilterReplaceDirectional(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const u8* phaseMap,
                              i32 mapPitch, const i8* dirMap, i32 dirPitch, i32 amplitude, u32 phase);
// Unit vectors x 64 pointing away from the centre; (0, 0) at the centre.
bool MakeRadialDirectionMap(i8* map, i32 pitch, i32 width, i32 height, i32 centreX, i32 centreY);
