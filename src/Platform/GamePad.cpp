#include "Platform/GamePad.h"

#include "Platform/Backend.h"

namespace plat {

PadSystem& GetDesktopPadSystem();
PadSystem& GetHeadlessPadSystem();

PadSystem& GetPadSystem() { return IsHeadless() ? GetHeadlessPadSystem() : GetDesktopPadSystem(); }

namespace {
PadForegroundQuery g_foregroundQuery = nullptr;
}

void SetPadForegroundQuery(PadForegroundQuery query) { g_foregroundQuery = query; }

bool IsPadWindowForeground(WindowHandle window) { return g_foregroundQuery ? g_foregroundQuery(window) : true; }

}  // namespace plat
