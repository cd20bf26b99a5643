// The entry points of the software blitter: blend one surface into another,
// blend a colour through a coverage mask, draw rotated and scaled, and move
// pixels inside a surface. Each clips, locks, fills a work record and runs the
// kernel its mode and pixel size select.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"
#include "LibDx/BlendParams.h"

class CDDS;
class TransformSamples;

// Set in the opacity of BlendBlt and BlendBltList: source and backdrop swap roles.
constexpr u32 kBlendSwapBit = 0x80000000u;

const char* GetBlendModeName(u32 id);

bool BlendBlt(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, const Rect* clip, i32 x, i32 y, CDDS* src, i32 srcOffsetX,
              i32 srcOffsetY, const u8* srcAlpha, i32 srcAlphaPitch, const Rect* srcRect, i32 opacity, u32 mode,
              const u8* levelTable);
// Every pixel of area (null: all of dst) written as copying back (a surface of
// dst's size and format) over it and then BlendBlt of src clipped to clip and
// area would give, without reading dst: back's pixels where the source does
// not land, the source blended over back's where it does.
bool BlendBltOver(CDDS* dst, CDDS* back, const Rect* area, const Rect* clip, i32 x, i32 y, CDDS* src,
                  const u8* srcAlpha, i32 srcAlphaPitch, i32 opacity, u32 mode);
bool BlendBltList(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, const Rect* clip, i32 x, i32 y, CDDS* src,
                  const u8* srcAlpha, i32 srcAlphaPitch, const Rect* srcRect, i32 opacity, u32 mode,
                  const u8* levelTable, const AreaList* areas);
// colour is a COLORREF; mask null fills evenly; maskRect null: the destination's size from 0, 0.
bool BlendFillMask(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, const Rect* clip, i32 x, i32 y, u32 colour,
                   const u8* mask, i32 maskPitch, const Rect* maskRect, i32 opacity, u32 mode, const AreaList* areas);
// Centre of srcRect onto the 16.16 position (x16, y16), scaled (16.16) and turned (65536 = one turn).
bool BlendBltTransform(CDDS* dst, const Rect* clip, CDDS* src, const u8* srcAlpha, i32 srcAlphaPitch,
                       const Rect* srcRect, i32 opacity, u32 mode, i32 x16, i32 y16, i32 scaleX, i32 scaleY,
                       i32 angle);
// The same, drawn only inside the areas (null: everywhere); each pixel as the whole draw gives it.
// samples (or null) keeps the draw's samples for the next one (TransformBlt.h).
bool BlendBltTransformList(CDDS* dst, const Rect* clip, CDDS* src, const u8* srcAlpha, i32 srcAlphaPitch,
                           const Rect* srcRect, i32 opacity, u32 mode, i32 x16, i32 y16, i32 scaleX, i32 scaleY,
                           i32 angle, const AreaList* areas, TransformSamples* samples = nullptr);
bool GetTransformBltBounds(Rect* out, const Rect* clip, const Rect* srcRect, i32 x16, i32 y16, i32 scaleX,
                           i32 scaleY, i32 angle);
bool RotateScalePoint(Point* out, const Point* point, const Point* scale16, i32 angle);
bool ScrollSurfaceRect(CDDS* surface, const Rect* clip, const Rect* rect, i32 dx, i32 dy);

// Channel masks of the display format: (0xFF >> reduction) << position.
void GetDisplayChannelMasks(u32* red, u32* green, u32* blue);
