// window_baseline: the baseline of the start-up figures (bench/startup_timing.sh),
// a process that does nothing but open the program's 800x600 window, show it,
// run its pending events, say "window open", and close it again.
#include <cstdio>

#include "Platform/Backend.h"
#include "Platform/Desktop/DesktopSystem.h"
#include "Platform/Window.h"

namespace {
intptr_t Proc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return plat::DefWindowProc(window, message, wParam, lParam);
}
}  // namespace

int main() {
  plat::RegisterDesktopBackend();
  if (!plat::InitBackend()) return 1;
  plat::WindowDesc desc;
  desc.caption = "baseline";
  desc.proc = Proc;
  plat::WindowHandle window = plat::CreateMainWindow(desc);
  if (!window) {
    std::fprintf(stderr, "window_baseline: no window\n");
    return 1;
  }
  plat::SetWindowStyle(window, false, 100, 100);
  plat::PumpWindowEvents();
  std::printf("window open\n");
  std::fflush(stdout);
  plat::DestroyWindow(window);
  plat::PumpWindowEvents();
  return 0;
}
