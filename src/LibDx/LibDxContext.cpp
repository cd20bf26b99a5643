#include "LibDx/LibDxContext.h"

namespace {
LibDxContext* g_live = nullptr;
}  // namespace

LibDxContext::LibDxContext() : previous(g_live), live(true) { g_live = this; }

LibDxContext::LibDxContext(Detached) {}

LibDxContext::~LibDxContext() {
  if (live && g_live == this) g_live = previous;
}

LibDxContext& LibDx() {
  if (g_live) return *g_live;
  // Never destroyed: surfaces of static objects may still go away after it.
  static LibDxContext* fallback = new LibDxContext(LibDxContext::Detached{});
  return *fallback;
}

DisplayFormatInfo& DisplayFormat() { return LibDx().displayFormat; }
