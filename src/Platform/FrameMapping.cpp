/*
 * Fits the frame into the drawing area and maps points back by the inverse scale. Products are
 * taken in 64 bits, and the viewport's width and height are at least 1, so the mapping can divide
 * by them.
 */
#include "Platform/FrameMapping.h"

namespace plat {
namespace {

// Plain division truncates towards zero, which would put a point just left of the frame in column
// 0: -800 / 1440 gives 0, here -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

FrameViewport ComputeFrameViewport(int32_t areaWidth, int32_t areaHeight, int32_t frameWidth, int32_t frameHeight,
                                   bool fullScreen) {
  FrameViewport v{0, 0, frameWidth > 0 ? frameWidth : 1, frameHeight > 0 ? frameHeight : 1, frameWidth, frameHeight};
  if (!fullScreen || areaWidth <= 0 || areaHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return v;
  // The largest size with the frame's aspect that fits: compare the two
  // cross products instead of dividing.
  const int64_t byWidth = static_cast<int64_t>(areaWidth) * frameHeight;
  const int64_t byHeight = static_cast<int64_t>(areaHeight) * frameWidth;
  // For an 800x600 frame in 1920x1080, 1152000 exceeds 864000, so the height fills the area, the
  // width is 864000 / 600 = 1440 and left becomes 240.
  if (byWidth <= byHeight) {
    v.width = areaWidth;
    v.height = static_cast<int32_t>(byWidth / frameWidth);
  } else {
    v.height = areaHeight;
    v.width = static_cast<int32_t>(byHeight / frameHeight);
  }
  if (v.width < 1) v.width = 1;
  if (v.height < 1) v.height = 1;
  v.left = (areaWidth - v.width) / 2;
  v.top = (areaHeight - v.height) / 2;
  return v;
}

void MapWindowToFrame(const FrameViewport& viewport, int32_t x, int32_t y, int32_t* frameX, int32_t* frameY) {
  const int64_t dx = static_cast<int64_t>(x) - viewport.left;
  const int64_t dy = static_cast<int64_t>(y) - viewport.top;
  *frameX = Clamp32(FloorDiv(dx * viewport.frameWidth, viewport.width));
  *frameY = Clamp32(FloorDiv(dy * viewport.frameHeight, viewport.height));
}

}  // namespace plat
