// The application mode and the story's skip, auto and effect-skip flags,
// held by the engine context.
#pragma once
#include "LibApp/Types.h"

constexpr u32 kAppModeNone = 0;
constexpr u32 kAppModeTitle = 1;
constexpr u32 kAppModeOption = 2;
constexpr u32 kAppModeScenario = 3;

u32 GetAppMode();
void SetAppMode(u32 mode);
const char* GetAppModeName(u32 mode);

bool IsSkipMode();
void SetSkipMode(bool on);
bool IsAutoMode();
void SetAutoMode(bool on);
void ClearSkipAutoMode();
bool IsEffectSkipRequested();
void SetEffectSkipRequested(bool on);

struct AppModeState {
  u32 appMode = kAppModeNone;
  u8 skipMode = 0;
  u8 autoMode = 0;
  u8 effectSkip = 0;
};
