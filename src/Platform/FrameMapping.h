// Where the 800x600 frame lies in the window's drawing area and how window
// coordinates map to frame coordinates. Windowed, the frame is drawn 1:1 at the
// top left; full screen it is scaled with its aspect kept and centred between
// black bars. Points on a bar map outside the frame, so the input object treats
// them as outside the window, as it does for a windowed cursor beyond the edge.
#pragma once
#include <cstdint>

namespace plat {

struct FrameViewport {
  int32_t left;    // drawing-area position of the frame's top-left pixel
  int32_t top;
  int32_t width;   // size of the frame on the screen (at least 1)
  int32_t height;
  int32_t frameWidth;   // the frame's own size (800x600)
  int32_t frameHeight;
};

// area: size of the drawing area in pixels; frame: the frame's size.
FrameViewport ComputeFrameViewport(int32_t areaWidth, int32_t areaHeight, int32_t frameWidth, int32_t frameHeight,
                                   bool fullScreen);

// Pixel (x, y) of the drawing area to frame coordinates (rounded towards
// minus infinity, so a point left of the frame is negative).
void MapWindowToFrame(const FrameViewport& viewport, int32_t x, int32_t y, int32_t* frameX, int32_t* frameY);

}  // namespace plat
