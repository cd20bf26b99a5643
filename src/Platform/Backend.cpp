/*
 * Settles the backend once from KELMAR_PLATFORM, so later changes to that variable have no effect,
 * while GetControl looks its variable up afresh on each call.
 */
#include "Platform/Backend.h"

#include <cstdlib>
#include <cstring>

#include "Platform/BackendInternal.h"

namespace plat {

BackendKind GetBackendKind() {
  static const BackendKind kind = [] {
    const char* value = std::getenv("KELMAR_PLATFORM");
    return (value && std::strcmp(value, "headless") == 0) ? BackendKind::Headless : BackendKind::Desktop;
  }();
  return kind;
}

bool InitBackend() {
  if (IsHeadless()) return true;
  return DesktopInit();
}

const char* GetControl(const char* name) { return std::getenv(name); }

}  // namespace plat
