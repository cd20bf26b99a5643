/*
 * Adds the flare's frames onto a surface, each centred on a point of the line through light and
 * target. The table gives position factor, frame and strength. The draw call takes the frames from
 * the live context's picture, which must be loaded beforehand, and blends them in table order.
 */
#include "LibFilter/LensFlare.h"

#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibDx/RectHelpers.h"
#include "LibFilter/LibFilterContext.h"
#include "LibGame/Picture004.h"

const LensFlareElement kLensFlareElements[kLensFlareElementCount] = {
    {-0.49f, 13, 12}, {-0.27f, 12, 50}, {0.0f, 0, 256},  {0.0f, 2, 75},   {0.0f, 1, 100},
    {0.41f, 11, 50},  {0.45f, 9, 50},   {0.51f, 10, 50}, {0.78f, 7, 50},  {1.37f, 6, 50},
    {1.41f, 7, 50},   {1.44f, 5, 50},   {1.68f, 8, 50},  {1.92f, 4, 50},  {2.27f, 3, 50},
};

namespace {

// Truncated toward zero; far-off points are held inside a range the integer
// arithmetic can carry (anything there lies outside every surface).
i64 TruncOffset(float v) {
  constexpr float kFar = 1073741824.0f;
  // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
  if (!(v > -kFar)) return -static_cast<i64>(kFar);
  if (!(v < kFar)) return static_cast<i64>(kFar);
  return static_cast<i64>(v);
}

}  // namespace

Picture004& GetLensFlarePicture() { return LibFilter().lensFlare; }

void ReleaseLensFlarePicture() { GetLensFlarePicture().Release(); }

bool FilterLensFlareDraw(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                         const Point* light, const Point* target, i32 opacity) {
  if (!src || !light || !target) {
    TRACE_ERROR();
    return false;
  }
  if (!dst) dst = src;
  const Rect whole{0, 0, src->GetWidth(), src->GetHeight()};
  Rect rect = srcRect ? *srcRect : whole;
  // An empty clip counts as success, and outRect is then left unwritten.
  if (!ClipRect(nullptr, &whole, &rect)) return true;
  if (dst != src) {
    const Rect dstWhole{0, 0, dst->GetWidth(), dst->GetHeight()};
    if (!ClipRect(nullptr, &dstWhole, &rect)) return true;
  }
  if (outRect) *outRect = rect;

  // Widened before subtracting, so points far apart cannot overflow 32 bits.
  const float dx = static_cast<float>(static_cast<i64>(target->x) - light->x);
  const float dy = static_cast<float>(static_cast<i64>(target->y) - light->y);
  Picture004& picture = GetLensFlarePicture();
  for (const LensFlareElement& e : kLensFlareElements) {
    CDDS* f = picture.GetFrame(e.frame);
    // A frame that is missing or was never loaded: the element is left out.
    if (!f || !f->GetSurface() || f->GetWidth() < 1) continue;
    const i32 w = f->GetWidth(), h = f->GetHeight();
    // Half the frame's size comes off to centre it: light x 100, dx 10, factor 0.45 and width 64
    // give 4 - 32 + 100 = 72.
    const i32 x = static_cast<i32>(TruncOffset(dx * e.factor) - (w >> 1) + light->x);
    const i32 y = static_cast<i32>(TruncOffset(dy * e.factor) - (h >> 1) + light->y);
    // Strength 50 at opacity 128 gives 25; the cap matters once opacity exceeds 256.
    i32 a = static_cast<i32>((static_cast<i64>(e.strength) * opacity) >> 8);
    if (a > 256) a = 256;
    const Rect frameRect{0, 0, w, h};
    BlendBltList(dst, nullptr, 0, nullptr, x, y, f, f->GetAlpha(), static_cast<i32>(f->GetAlphaPitch()), &frameRect,
                 a, kBlendAdd, nullptr, areas);
  }
  return true;
}
