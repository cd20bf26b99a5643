// The display as the drawing layer and the backends share it: its pixel
// layouts and the screen image handed to the present driver.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// The pixel layouts a display can have.
enum class PixelLayout { Rgb565, Rgb555, Bgr24, Bgrx32 };

// What the screen shows: the primary surface after every draw or flip onto it.
struct ScreenImage {
  int32_t width = 0;
  int32_t height = 0;
  PixelLayout layout = PixelLayout::Bgrx32;
  int32_t pitch = 0;
  const uint8_t* bits = nullptr;
  // The part that changed since the previous image (right and bottom
  // exclusive); all of it when empty.
  int32_t changedLeft = 0, changedTop = 0, changedRight = 0, changedBottom = 0;
};

// The last screen image, converted to 0x00RRGGBB (headless only), and how
// many were shown.
struct CapturedFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> rgb;
  uint32_t serial = 0;
};

// Its depth in bits (16 for both 16-bit layouts), bytes and channel masks.
uint32_t LayoutBits(PixelLayout layout);
uint32_t LayoutBytes(PixelLayout layout);
void LayoutMasks(PixelLayout layout, uint32_t* red, uint32_t* green, uint32_t* blue);
// 0x00RRGGBB of a pixel value of the layout (channels widened by replicating
// their high bits).
uint32_t PixelToRgb(PixelLayout layout, uint32_t pixel);
// The pixel at p of a row with bytes per pixel (2, 3 or 4), little-endian.
uint32_t ReadLayoutPixel(const uint8_t* p, uint32_t bytes);

}  // namespace plat
