#include "Game/EffectControl/Transition/ScaledSamples.h"

#include "LibDx/BlendParams.h"
#include "LibDx/TransformBlt.h"

namespace {

constexpr u32 kNothing = 0xFFFFFFFFu;

// Positions fit in the three bytes a 32-bit copy writes.
constexpr i32 kLargest = 0x7FFFFF;

}  // namespace

bool ProbeScaledSamples(ScaledSamples* out, i32 targetWidth, i32 targetHeight, i32 srcWidth, i32 srcHeight, i32 x16,
                        i32 y16, i32 scaleX, i32 scaleY) {
  if (!out || targetWidth <= 0 || targetHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return false;
  if (srcWidth + srcHeight > kLargest || targetWidth + targetHeight > kLargest) return false;
  TransformBltParams p{};
  p.clipWidth = targetWidth;
  p.clipHeight = targetHeight;
  p.bytesPerPixel = 4;
  p.scaleX = scaleX;
  p.scaleY = scaleY;
  p.srcWidth = srcWidth;
  p.srcHeight = srcHeight;
  p.posX = x16;
  p.posY = y16;
  p.opacity = 256;
  Rect b{0, 0, 0, 0};
  TransformBlit(&p, kBlendCopy, &b, true);
  if (b.right <= b.left || b.bottom <= b.top) return false;
  out->bounds = b;
  out->cols.assign(static_cast<size_t>(targetWidth), -1);
  out->rows.assign(static_cast<size_t>(targetHeight), -1);
  // Source pixel k holds k: with a pitch of one pixel, (sx, sy) holds sx + sy;
  // with a pitch of 0, sx.
  std::vector<u32> src(static_cast<size_t>(srcWidth + srcHeight));
  for (size_t k = 0; k < src.size(); ++k) src[k] = static_cast<u32>(k);
  std::vector<u32> line(static_cast<size_t>(targetWidth + targetHeight), kNothing);
  p.srcBits = reinterpret_cast<const u8*>(src.data());
  p.outBits = reinterpret_cast<u8*>(line.data());
  p.backBits = p.outBits;
  // Down one column of the bounds: target row y lands at y + column.
  const i32 column = b.left + (b.right - b.left) / 2;
  p.srcPitch = 4;
  p.outPitch = 4;
  p.backPitch = 4;
  const Rect down{column, b.top, column + 1, b.bottom};
  TransformBlit(&p, kBlendCopy, nullptr, false, &down);
  i32 sampled = -1;
  std::vector<i32> sums(static_cast<size_t>(targetHeight), -1);
  for (i32 y = b.top; y < b.bottom; ++y) {
    const u32 v = line[static_cast<size_t>(y + column)];
    if (v == kNothing) continue;
    sums[static_cast<size_t>(y)] = static_cast<i32>(v & 0xFFFFFF);
    if (sampled < 0) sampled = y;
  }
  if (sampled < 0) return false;
  // Across that row: every row reads the same line.
  line.assign(line.size(), kNothing);
  p.srcPitch = 0;
  p.outPitch = 0;
  p.backPitch = 0;
  const Rect across{b.left, sampled, b.right, sampled + 1};
  TransformBlit(&p, kBlendCopy, nullptr, false, &across);
  for (i32 x = b.left; x < b.right; ++x) {
    const u32 v = line[static_cast<size_t>(x)];
    if (v != kNothing) out->cols[static_cast<size_t>(x)] = static_cast<i32>(v & 0xFFFFFF);
  }
  const i32 first = out->cols[static_cast<size_t>(column)];
  if (first < 0) return false;
  for (i32 y = b.top; y < b.bottom; ++y) {
    const i32 s = sums[static_cast<size_t>(y)];
    if (s >= 0) out->rows[static_cast<size_t>(y)] = s - first;
  }
  return true;
}
