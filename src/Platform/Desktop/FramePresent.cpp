/*
 * Writes a scaled frame directly into the pixels of cairo's target image. Every test that can
 * refuse the job comes before the first pixel is written, so a false result leaves the image
 * untouched. The position and the clip are converted to image pixels, cut down to one rectangle
 * relative to the frame, and passed to the scaler between cairo's flush and dirty calls.
 */
#include "Platform/Desktop/FramePresent.h"

#include <algorithm>
#include <cmath>

namespace plat::desktop {
namespace {

// A user-space point in the image's pixels: the matrix, then the surface's device scale and offset.
void ToPixels(cairo_t* cr, cairo_surface_t* target, double* x, double* y) {
  cairo_user_to_device(cr, x, y);
  double sx = 1, sy = 1, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  *x = *x * sx + ox;
  *y = *y * sy + oy;
}

// The magnitude limit keeps the later casts to int32_t in range; NaN and infinities are refused
// too.
bool Whole(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < (1 << 24); }

}  // namespace

bool ScaleIntoTarget(cairo_t* cr, SharpScaler& scaler, const FrameSource& frame, double left, double top,
                     int32_t width, int32_t height) {
  if (!cr || !frame.pixels || width <= 0 || height <= 0) return false;
  cairo_surface_t* target = cairo_get_target(cr);
  if (!target || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  // The device scale may be any positive value because width and height already count device
  // pixels.
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || sx <= 0 || sy <= 0) return false;
  double x = left, y = top;
  ToPixels(cr, target, &x, &y);
  const int32_t imageWidth = cairo_image_surface_get_width(target), imageHeight = cairo_image_surface_get_height(target);
  const int32_t stride = cairo_image_surface_get_stride(target);
  if (!Whole(x) || !Whole(y) || x < 0 || y < 0 || x + width > imageWidth || y + height > imageHeight || stride % 4)
    return false;
  // The clip in the image's pixels, whole pixels around it.
  double c[4];
  cairo_clip_extents(cr, &c[0], &c[1], &c[2], &c[3]);
  ToPixels(cr, target, &c[0], &c[1]);
  ToPixels(cr, target, &c[2], &c[3]);
  const int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
  // Relative to the frame's corner: with x = 10, width = 100 and a clip from 30.5 to 200, left is
  // 30 - 10 = 20 and right is 110 - 10 = 100.
  const ScaleRect area{std::max(static_cast<int32_t>(std::floor(std::max(c[0], x))) - px, 0),
                       std::max(static_cast<int32_t>(std::floor(std::max(c[1], y))) - py, 0),
                       std::min(static_cast<int32_t>(std::ceil(std::min(c[2], x + width))) - px, width),
                       std::min(static_cast<int32_t>(std::ceil(std::min(c[3], y + height))) - py, height)};
  if (area.left >= area.right || area.top >= area.bottom) return true;  // nothing of the frame is painted
  // Pending cairo drawing must reach memory before the pixels are touched directly; marking the
  // surface dirty afterwards makes cairo drop what it cached.
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  if (!data) return false;
  scaler.Configure(frame.width, frame.height, width, height);
  // Points at the frame's corner, not the clipped area's.
  auto* origin = reinterpret_cast<uint32_t*>(data + static_cast<int64_t>(py) * stride) + px;
  // An alpha image is given opaque pixels.
  scaler.ScaleOutput(frame.pixels, frame.pitch, origin, stride / 4, area,
                     format == CAIRO_FORMAT_ARGB32 ? 0xFF000000u : 0u);
  cairo_surface_mark_dirty(target);
  return true;
}

}  // namespace plat::desktop
