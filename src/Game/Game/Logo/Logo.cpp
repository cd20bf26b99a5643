#include "Game/Game/Logo/Logo.h"

#include "LibApp/Trace.h"

// The logo screen is not built yet: the root idles, saying so once.
i32 Logo(GameTask*) {
  static bool traced = false;
  if (!traced) {
    traced = true;
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "Logo : the logo screen is not available; the root task idles");
  }
  return 0;
}
