/*
 * Keeps the application mode and the story flags in the one AppModeState that the engine context
 * points to, so the context must hold its mode object before any of these calls.
 */
#include "Game/AppMode.h"
#include "Game/EngineContext.h"

namespace {
AppModeState& Mode() { return *Engine().mode; }
}  // namespace

u32 GetAppMode() { return Mode().appMode; }
void SetAppMode(u32 mode) { Mode().appMode = mode; }

const char* GetAppModeName(u32 mode) {
  static const char* const kNames[] = {"Unknown", "Title", "Option", "Scenario"};
  // 0 gives "Unknown" from the table; 4 and above give the lower-case "unknown" without touching
  // it.
  return mode < 4 ? kNames[mode] : "unknown";
}

bool IsSkipMode() { return Mode().skipMode != 0; }
void SetSkipMode(bool on) { Mode().skipMode = on ? 1 : 0; }
bool IsAutoMode() { return Mode().autoMode != 0; }
void SetAutoMode(bool on) { Mode().autoMode = on ? 1 : 0; }
void ClearSkipAutoMode() {
  Mode().skipMode = 0;
  Mode().autoMode = 0;
}
bool IsEffectSkipRequested() { return Mode().effectSkip != 0; }
void SetEffectSkipRequested(bool on) { Mode().effectSkip = on ? 1 : 0; }
