#include "Platform/Screen.h"

#include <unistd.h>

#include <cstdlib>

#include "Platform/Backend.h"
#include "Platform/Display.h"
#include "Platform/System.h"

namespace plat {

WorkArea GetDesktopWorkArea() { return Sys().Screen().GetWorkArea(); }

uint32_t GetDesktopDepth() {
  if (const char* bits = GetControl("KELMAR_DESKTOP_BITS")) {
    const long n = std::strtol(bits, nullptr, 10);
    if (n > 0 && n <= 32) return static_cast<uint32_t>(n);
  }
  return LayoutBits(Sys().DisplayLayout());
}

void GetScreenSize(int* width, int* height) {
  // The work area of a headless desktop is the whole screen; a desktop's
  // work area lies inside its monitor, which the toolkit gives alike.
  const WorkArea work = GetBackendKind() == BackendKind::Headless ? ScreenSizeFromControl() : GetDesktopWorkArea();
  *width = work.right - work.left;
  *height = work.bottom - work.top;
}

uint64_t GetPhysicalMemory() {
  if (const char* mb = GetControl("KELMAR_MEMORY_MB")) {
    const long long n = std::strtoll(mb, nullptr, 10);
    if (n > 0) return static_cast<uint64_t>(n) << 20;
  }
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

uint64_t GetVirtualMemory() {
  // The address space a 64-bit process may use.
  return sizeof(void*) == 8 ? (1ull << 47) : (1ull << 31);
}

}  // namespace plat
