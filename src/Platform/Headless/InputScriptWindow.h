// The headless window plays the input script (KELMAR_INPUT_SCRIPT) as the
// messages a real window would get; pad events go to the scripted pads.
#pragma once
#include <cstdint>

#include "Platform/Headless/InputScript.h"

namespace plat {
struct WindowState;
}

namespace plat::headless {

// Loads the script named by the environment (a bad script is reported on
// stderr and plays nothing) and starts it at the window's creation time.
void StartWindowInputScript(InputScript& script, uint32_t created);
// Posts the window events due by now to the window.
void DeliverWindowInputScript(InputScript& script, WindowState& window, uint32_t now);

}  // namespace plat::headless
