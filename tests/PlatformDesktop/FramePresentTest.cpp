// The scaled present straight into a cairo image: the pixels the scaler
// gives, at the place the paint's transform and the surface's device offset
// and scale put them, only inside the clip, opaque in an alpha image, and
// nothing at all on a surface that is not an image.
#include "Platform/Desktop/FramePresent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using plat::desktop::FrameSource;
using plat::desktop::ScaleIntoTarget;

std::vector<uint32_t> Pattern(int32_t w, int32_t h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  return p;
}

constexpr uint32_t kUntouched = 0x5A5A5A5Au;

struct Image {
  cairo_surface_t* surface;
  explicit Image(cairo_format_t format, int w = 64, int h = 48) {
    surface = cairo_image_surface_create(format, w, h);
    auto* p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    for (int i = 0; i < cairo_image_surface_get_stride(surface) / 4 * h; ++i) p[i] = kUntouched;
    cairo_surface_mark_dirty(surface);
  }
  ~Image() { cairo_surface_destroy(surface); }
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface);
    const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    return p[y * (cairo_image_surface_get_stride(surface) / 4) + x];
  }
};

TEST(FramePresent, ScalesIntoTheImageAtThePaintsPlaceInsideItsClip) {
  const int32_t fw = 20, fh = 15, ow = 36, oh = 27;  // factor 1.8
  const std::vector<uint32_t> frame = Pattern(fw, fh);
  plat::SharpScaler reference;
  reference.Configure(fw, fh, ow, oh);
  std::vector<uint32_t> want(static_cast<size_t>(ow) * oh);
  reference.Scale(frame.data(), fw, want.data(), ow);
  const struct {
    cairo_format_t format;
    double offsetX, offsetY, scale;  // the surface's device transform
    double translateX, translateY;   // the paint's own
    int left, top;                   // where the frame lands, in the image's pixels
    uint32_t alpha;
  } cases[] = {
      {CAIRO_FORMAT_RGB24, 0, 0, 1, 0, 0, 5, 3, 0},
      {CAIRO_FORMAT_ARGB32, 0, 0, 1, 0, 0, 5, 3, 0xFF000000u},
      {CAIRO_FORMAT_RGB24, 4, 2, 1, 3, 1, 12, 6, 0},
      // A scale-2 desktop: the viewport's user units are two device pixels.
      {CAIRO_FORMAT_RGB24, 0, 0, 2, 1, 0, 12, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left * 100 + c.scale);
    Image image(c.format);
    cairo_surface_set_device_offset(image.surface, c.offsetX, c.offsetY);
    cairo_surface_set_device_scale(image.surface, c.scale, c.scale);
    cairo_t* cr = cairo_create(image.surface);
    cairo_translate(cr, c.translateX, c.translateY);
    // The viewport's top-left in user space, from where it lands.
    const double ux = (c.left - c.offsetX) / c.scale - c.translateX, uy = (c.top - c.offsetY) / c.scale - c.translateY;
    // Clip to the frame's lower right part: 10..36 x 9..27 of the output.
    cairo_rectangle(cr, ux + 10 / c.scale, uy + 9 / c.scale, 100, 100);
    cairo_clip(cr);
    plat::SharpScaler scaler;
    ASSERT_TRUE(ScaleIntoTarget(cr, scaler, FrameSource{frame.data(), fw, fw, fh}, ux, uy, ow, oh));
    cairo_destroy(cr);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const int ox = x - c.left, oy = y - c.top;
        const bool inFrame = ox >= 0 && oy >= 0 && ox < ow && oy < oh;
        const uint32_t got = image.At(x, y);
        if (inFrame && ox >= 10 && oy >= 9) {
          ASSERT_EQ(got, (want[static_cast<size_t>(oy) * ow + ox] & 0xFFFFFF) | c.alpha) << x << ", " << y;
        } else {
          ASSERT_EQ(got, kUntouched) << x << ", " << y;
        }
      }
  }
}

TEST(FramePresent, RefusesWhatItCannotWriteStraightAndLeavesItAlone) {
  const std::vector<uint32_t> frame = Pattern(20, 15);
  plat::SharpScaler scaler;
  const FrameSource source{frame.data(), 20, 20, 15};
  {
    // A recording surface is no image.
    cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, nullptr);
    cairo_t* cr = cairo_create(rec);
    EXPECT_FALSE(ScaleIntoTarget(cr, scaler, source, 0, 0, 36, 27));
    cairo_destroy(cr);
    cairo_surface_destroy(rec);
  }
  const struct {
    double translate, scale;
    double left;
  } cases[] = {
      {0.5, 1, 0},   // half a pixel off
      {0, 1.5, 0},   // scaled by the paint itself
      {0, 1, 40},    // reaching past the image's right edge
      {0, 1, -1},    // starting before its left edge
  };
  for (const auto& c : cases) {
    Image image(CAIRO_FORMAT_RGB24);
    cairo_t* cr = cairo_create(image.surface);
    cairo_translate(cr, c.translate, 0);
    cairo_scale(cr, c.scale, c.scale);
    EXPECT_FALSE(ScaleIntoTarget(cr, scaler, source, c.left, 0, 36, 27)) << c.translate << " " << c.scale << " " << c.left;
    cairo_destroy(cr);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(image.At(x, y), kUntouched);
  }
}

}  // namespace
