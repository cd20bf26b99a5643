// The desktop's geometry as start-up needs it before any window exists.
#pragma once

namespace plat {

struct WorkArea {
  int left, top, right, bottom;
};

// The part of the primary monitor not taken by panels. Headless: the size
// KELMAR_SCREEN_SIZE gives ("WIDTHxHEIGHT"), else 1920x1080.
WorkArea GetDesktopWorkArea();

}  // namespace plat
