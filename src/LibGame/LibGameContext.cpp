#include "LibGame/LibGameContext.h"

#include "LibGame/PictureLoad.h"

namespace {
LibGameContext* g_live = nullptr;
}  // namespace

LibGameContext::LibGameContext() : previous(g_live), live(true) { g_live = this; }

LibGameContext::LibGameContext(Detached) {}

LibGameContext::~LibGameContext() {
  Release();
  if (live && g_live == this) g_live = previous;
}

void LibGameContext::Release() {
  // The codecs are released through the live context; make this one live
  // for the call so a context released out of turn frees its own.
  LibGameContext* was = g_live;
  g_live = this;
  input.ClearKeyAssigns();
  for (u32 i = 0; i < kMaxPads; ++i) {
    input.ClearDevice(i);
    padDevices[i].Release();
  }
  pads.Release();
  ReleaseImageCodecs();
  ReleaseMixerLines(mixer);
  readText.Release();
  passedLabels.Release();
  pendingRects.list.FreeAll();
  pendingRects.users = 0;
  g_live = was;
}

LibGameContext& LibGame() {
  if (g_live) return *g_live;
  static LibGameContext* fallback = new LibGameContext(LibGameContext::Detached{});
  return *fallback;
}
