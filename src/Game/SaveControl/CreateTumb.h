// Save thumbnails: the screen shrunk by a box filter on the display format's
// pixels, with the screen's mosaic circles kept as mosaics.
#pragma once
#include "LibApp/Types.h"

class CDDS;
class MosaicAreaEs;

inline constexpr i32 kLargeThumbWidth = 400;
inline constexpr i32 kLargeThumbHeight = 300;
inline constexpr i32 kSmallThumbWidth = 100;
inline constexpr i32 kSmallThumbHeight = 75;

struct ShrinkParams {
  u8* dstBits;
  i32 dstPitch;
  u32 dstBytes;
  u8 dstRight[3], dstLeft[3];  // red, green, blue
  const u8* srcBits;
  i32 srcPitch;
  u32 srcBytes;
  i32 srcWidth;
  i32 srcHeight;
  u8 srcRight[3], srcLeft[3];
  u32 factor;
};

bool ShrinkPixels(const ShrinkParams* params);
bool ShrinkSurface(CDDS* destination, CDDS* source, u32 factor);
bool CreateTumb(CDDS* destination, i32 width, i32 height, CDDS* source, const MosaicAreaEs* sourceAreas,
                i32 mosaicBlock);
// The large thumbnail from the frame (mosaic 10), the small from the large (6).
bool CaptureThumbnails(CDDS* frame, CDDS* large, CDDS* small);
// The two thumbnail surfaces of the save screen.
CDDS* GetLargeThumbnail();
CDDS* GetSmallThumbnail();
