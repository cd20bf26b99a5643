// Lens flare: fifteen elements (rings, discs, the glow), frames of one
// picture, added onto a surface along the line from the light through a
// second point, each at its own strength.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"

class CDDS;
class Picture004;

constexpr const char* kLensFlarePictureName = "LensFlare.4ag";

struct LensFlareElement {
  float factor;  // 0 on the light, 1 on the second point
  u32 frame;
  i32 strength;  // 256 = full
};
constexpr u32 kLensFlareElementCount = 15;
extern const LensFlareElement kLensFlareElements[kLensFlareElementCount];

// The live LibFilter context's picture whose frames are the elements; loading
// it is the caller's.
Picture004& GetLensFlarePicture();
void ReleaseLensFlarePicture();

// dst null draws into src; opacity 0..256 scales every element. An element
// whose frame is missing is skipped.
bool FilterLensFlareDraw(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                         const Point* light, const Point* target, i32 opacity);
