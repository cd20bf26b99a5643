// The scaled present straight into the surface a paint draws on, when that
// surface is a plain image in memory (the toolkit's own buffer on Wayland):
// the frame is scaled into its pixels once, with no image of our own between
// and no second copy by cairo.
#pragma once
#include <cairo.h>

#include <cstdint>

#include "Platform/FrameScaler.h"

namespace plat::desktop {

struct FrameSource {
  const uint32_t* pixels;  // B, G, R, X
  int32_t pitch;           // in pixels
  int32_t width, height;
};

// Scales the frame to width x height device pixels with its top-left at
// (left, top) in cr's user space, limited to cr's clip. False, with nothing
// drawn, when cr's surface is not an image of 32-bit pixels, its transform is
// more than a whole-pixel move, or the frame does not lie wholly inside it:
// the caller paints a scaled image of its own then.
bool ScaleIntoTarget(cairo_t* cr, SharpScaler& scaler, const FrameSource& frame, double left, double top,
                     int32_t width, int32_t height);

}  // namespace plat::desktop
