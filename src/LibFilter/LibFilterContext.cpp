/*
 * Tracks the live context in one pointer, which each ordinary context takes over and later hands
 * back.
 */
#include "LibFilter/LibFilterContext.h"

namespace {
LibFilterContext* g_live = nullptr;
}  // namespace

LibFilterContext::LibFilterContext() : previous(g_live), live(true) { g_live = this; }

LibFilterContext::LibFilterContext(Detached) {}

LibFilterContext::~LibFilterContext() {
  if (live && g_live == this) g_live = previous;
}

LibFilterContext& LibFilter() {
  if (g_live) return *g_live;
  // Detached, so it never becomes g_live.
  static LibFilterContext* fallback = new LibFilterContext(LibFilterContext::Detached{});
  return *fallback;
}
