// The message window of a loaded game, rebuilt from the scene state.
#pragma once
#include "LibApp/Types.h"

inline constexpr u32 kTextHistorySlotsShown = 30;

// Shows the text history's pages and the live text pack's page complete.
// 1 when the page on screen was put back, 0 when there was none, -1 on
// failure (traced).
i32 RestoreTextWindowFromHistory();
