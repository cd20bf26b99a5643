// The desktop backend: GTK 3 for the window, message boxes and the idle
// wait, SDL 2 for the pads, xdg-open for folders. Only programs that link
// kelmar_platform_desktop have it; they make it selectable at start.
#pragma once
#include <memory>

#include "Platform/System.h"

namespace plat {

std::unique_ptr<System> CreateDesktopSystem();
// Registers the desktop backend with the selection (InitBackend).
void RegisterDesktopBackend();

}  // namespace plat
