// Mask pictures for the rule-image transitions and the filter modules.
#pragma once
#include "LibApp/Types.h"

class AlphaSurface;
class CDDS;

// Entry "mask%04lu.png" N of "mask.arc" in the data folder as a grey plane.
bool LoadMaskPlane(AlphaSurface* plane, u32 number);
// The surface's brightness as a plane of its size; inverted when invert > 0.
bool MakeMaskFromSurface(AlphaSurface* plane, CDDS* surface, i32 invert);
bool LoadMaskFromBg(AlphaSurface* plane, u32 bgId, i32 invert);

// Six fields: scale (percent), angle (tenths of a degree), pivot on the
// screen x, y and in the mask x, y (with the position codes).
struct ClipRecord {
  i32 scale, angle, screenX, screenY, maskX, maskY;
};
bool LoadClipDefinition(u32 number, ClipRecord* record);
// Parses the text of a clip definition; false unless it holds six numbers.
bool ParseClipDefinition(const u8* text, u32 size, ClipRecord* record);
void ResolveClipRecord(ClipRecord* record, const ClipRecord* override, i32 screenWidth, i32 screenHeight,
                       i32 maskWidth, i32 maskHeight);

bool MaskBlend2(u32 duration, const u8* mask, i32 pitch, i32 width, u32 drawOrder);
bool MaskBlend2FromMaskFile(u32 duration, u32 number, i32 width, u32 drawOrder);
bool MaskBlend2FromBg(u32 duration, u32 bgId, i32 width, u32 drawOrder);

bool MaskClipping(u32 duration, const u8* mask, i32 pitch, i32 maskWidth, i32 maskHeight, bool reverse,
                  const ClipRecord& record, u32 drawOrder);
// Clip definition N (the defaults when it cannot be read) and mask picture N.
bool MaskClippingFromFile(u32 duration, u32 number, bool reverse, const ClipRecord* override, u32 drawOrder);
