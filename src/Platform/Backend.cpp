#include "Platform/Backend.h"

#include <cstdlib>
#include <cstring>

namespace plat {

BackendKind GetBackendKind() {
  static const BackendKind kind = [] {
    const char* value = std::getenv("KELMAR_PLATFORM");
    return (value && std::strcmp(value, "headless") == 0) ? BackendKind::Headless : BackendKind::Desktop;
  }();
  return kind;
}

const char* GetControl(const char* name) { return std::getenv(name); }

}  // namespace plat
