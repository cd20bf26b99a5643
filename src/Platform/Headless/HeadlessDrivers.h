// The headless drivers built in their own files. Not for the engine.
#pragma once
#include <memory>

#include "Platform/System.h"

namespace plat::headless {

std::unique_ptr<MessageBoxDriver> MakeMessageBoxDriver();
std::unique_ptr<WindowBackend> MakeWindowBackend();
std::unique_ptr<PadSystem> MakeScriptedPadSystem();

}  // namespace plat::headless
