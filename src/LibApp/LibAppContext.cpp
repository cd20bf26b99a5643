#include "LibApp/LibAppContext.h"

namespace {
LibAppContext* g_live = nullptr;
}  // namespace

LibAppContext::LibAppContext() : previous(g_live), live(true) { g_live = this; }

LibAppContext::LibAppContext(Detached) {}

LibAppContext::~LibAppContext() {
  if (live && g_live == this) g_live = previous;
}

LibAppContext& LibApp() {
  if (g_live) return *g_live;
  // Never destroyed: a thread may still trace while the process exits.
  static LibAppContext* fallback = new LibAppContext(LibAppContext::Detached{});
  return *fallback;
}
