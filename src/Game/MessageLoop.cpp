/*
 * Empties the message queue before each frame, then runs a frame, or sleeps when the window is
 * inactive under the pause setting or a frame gate bit is missing. Messages and frames go through
 * the replaceable loop client.
 */
#include "Game/MessageLoop.h"

#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"
#include "Game/MainFrame.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Trace.h"

bool PacingFrame() {
  plat::WaitMessageTimeout(GetSystemInf().GetFrameTime());
  return true;
}

bool PacingLoopClient::Frame() { return PacingFrame(); }

intptr_t PacingLoopClient::Handle(const plat::Message& message) {
  if (message.message == plat::WM_CLOSE) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "close request");
    // As destroying the window would: the whole shut-down, then the quit message.
    FrameDriver().control->Close(MainWindow());
  }
  return 0;
}

Peer<LoopClient, PacingLoopClient>& GetLoopClient() { return Engine().loop->client; }

void CallLoopEnterFunction() { GetLoopClient()->Enter(); }

int RunMessageLoop() {
  for (;;) {
    plat::Message message;
    if (plat::PeekMessage(message)) {
      if (message.message == plat::WM_QUIT) return static_cast<int>(message.wParam);
      // An accelerator match uses the message up, so Handle does not see it.
      if (!GetLoopClient()->TranslateAccelerator(message)) GetLoopClient()->Handle(message);
      continue;
    }
    if (!MainWindowActive() && GetSystemInf().IsPauseInactive()) {
      plat::WaitMessage();
      continue;
    }
    if ((FrameGate() & kGateAll) == kGateAll) {
      GetLoopClient()->Frame();
      continue;
    }
    // Sleeping is enough because messages such as WM_SIZE set the gate bits.
    plat::WaitMessage();
  }
}
