#include "Game/MessageLoop.h"

#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Trace.h"

namespace {

// Until the frame driver is wired in, a frame only keeps the pace, without
// spinning and without stopping messages.
bool PacingFrame() {
  plat::WaitMessageTimeout(GetSystemInf().GetFrameTime());
  return true;
}

intptr_t DefaultHandler(const plat::Message& message) {
  if (message.message == plat::WM_CLOSE) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "close request");
    // As destroying the window would: the whole shut-down, then the quit message.
    ShutdownApplication(MainWindow);
  }
  return 0;
}

FrameFunction g_frame = PacingFrame;
MessageHandler g_handler = DefaultHandler;
AcceleratorFunction g_accelerators = nullptr;
LoopEnterFunction g_enter = nullptr;

}  // namespace

void SetFrameFunction(FrameFunction frame) { g_frame = frame ? frame : PacingFrame; }
void SetMessageHandler(MessageHandler handler) { g_handler = handler ? handler : DefaultHandler; }
void SetAcceleratorFunction(AcceleratorFunction translate) { g_accelerators = translate; }

void SetLoopEnterFunction(LoopEnterFunction enter) { g_enter = enter; }
void CallLoopEnterFunction() {
  if (g_enter) g_enter();
}

int RunMessageLoop() {
  for (;;) {
    plat::Message message;
    if (plat::PeekMessage(message)) {
      if (message.message == plat::WM_QUIT) return static_cast<int>(message.wParam);
      if (!g_accelerators || !g_accelerators(message)) g_handler(message);
      continue;
    }
    if (!MainWindowActive && GetSystemInf().IsPauseInactive()) {
      plat::WaitMessage();
      continue;
    }
    if ((FrameGate & kGateAll) == kGateAll) {
      g_frame();
      continue;
    }
    plat::WaitMessage();
  }
}
