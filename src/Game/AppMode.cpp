#include "Game/AppMode.h"

namespace {
u32 g_appMode = kAppModeNone;
u8 g_skipMode = 0;
u8 g_autoMode = 0;
u8 g_effectSkip = 0;
}  // namespace

u32 GetAppMode() { return g_appMode; }
void SetAppMode(u32 mode) { g_appMode = mode; }

const char* GetAppModeName(u32 mode) {
  static const char* const kNames[] = {"Unknown", "Title", "Option", "Scenario"};
  return mode < 4 ? kNames[mode] : "unknown";
}

bool IsSkipMode() { return g_skipMode != 0; }
void SetSkipMode(bool on) { g_skipMode = on ? 1 : 0; }
bool IsAutoMode() { return g_autoMode != 0; }
void SetAutoMode(bool on) { g_autoMode = on ? 1 : 0; }
void ClearSkipAutoMode() {
  g_skipMode = 0;
  g_autoMode = 0;
}
bool IsEffectSkipRequested() { return g_effectSkip != 0; }
void SetEffectSkipRequested(bool on) { g_effectSkip = on ? 1 : 0; }
