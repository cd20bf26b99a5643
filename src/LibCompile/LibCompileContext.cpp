/*
 * Links contexts through previous, so the newest living one supplies the database that
 * GetEudcDatabase returns; with none alive, a default made on first use and never freed steps in.
 */
#include "LibCompile/LibCompileContext.h"

namespace {
LibCompileContext* g_live = nullptr;
}  // namespace

LibCompileContext::LibCompileContext() : previous(g_live), live(true) { g_live = this; }

LibCompileContext::LibCompileContext(Detached) {}

LibCompileContext::~LibCompileContext() {
  if (live && g_live == this) g_live = previous;
}

LibCompileContext& LibCompile() {
  if (g_live) return *g_live;
  static LibCompileContext* fallback = new LibCompileContext(LibCompileContext::Detached{});
  return *fallback;
}

EudcDatabase& GetEudcDatabase() { return LibCompile().eudc; }
