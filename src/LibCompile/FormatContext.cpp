/*
 * Chains live contexts through previous, so the newest one answers FormatLib; without one, a
 * default made on first use and never freed answers.
 */
#include "LibCompile/FormatContext.h"

namespace {
FormatContext* g_live = nullptr;
}  // namespace

FormatContext::FormatContext() : previous(g_live), live(true) { g_live = this; }

FormatContext::FormatContext(Detached) {}

FormatContext::~FormatContext() {
  if (live && g_live == this) g_live = previous;
}

FormatContext& FormatLib() {
  if (g_live) return *g_live;
  static FormatContext* fallback = new FormatContext(FormatContext::Detached{});
  return *fallback;
}
