#include "Platform/Screen.h"

#include <cstdio>

#include "Platform/Backend.h"
#include "Platform/BackendInternal.h"

namespace plat {

WorkArea GetDesktopWorkArea() {
  if (!IsHeadless()) {
    WorkArea area;
    if (DesktopWorkArea(area)) return area;
  }
  int width = 1920, height = 1080;
  if (const char* size = GetControl("KELMAR_SCREEN_SIZE")) {
    int w = 0, h = 0;
    if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      width = w;
      height = h;
    }
  }
  return WorkArea{0, 0, width, height};
}

}  // namespace plat
