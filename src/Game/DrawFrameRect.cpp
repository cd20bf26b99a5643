#include "Game/DrawFrameRect.h"

#include "LibApp/Trace.h"
#include "Platform/SurfaceDraw.h"

bool DrawFrameRect(const Rect* rect, plat::SurfaceDC* dc) {
  if (!rect || !dc) {
    TRACE_ERROR();
    return false;
  }
  plat::SurfaceMoveTo(dc, rect->left, rect->top);
  plat::SurfaceLineTo(dc, rect->right - 1, rect->top);
  plat::SurfaceLineTo(dc, rect->right - 1, rect->bottom - 1);
  plat::SurfaceLineTo(dc, rect->left, rect->bottom - 1);
  plat::SurfaceLineTo(dc, rect->left, rect->top);
  return true;
}
