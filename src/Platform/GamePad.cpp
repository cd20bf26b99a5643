#include "Platform/GamePad.h"

#include "Platform/Backend.h"

namespace plat {

PadSystem& GetDesktopPadSystem();
PadSystem& GetHeadlessPadSystem();

PadSystem& GetPadSystem() { return IsHeadless() ? GetHeadlessPadSystem() : GetDesktopPadSystem(); }

namespace {
ForegroundQuery g_foregroundQuery = nullptr;
}

void SetForegroundQuery(ForegroundQuery query) { g_foregroundQuery = query; }

bool IsForegroundWindow(WindowHandle window) { return g_foregroundQuery ? g_foregroundQuery(window) : true; }

}  // namespace plat
