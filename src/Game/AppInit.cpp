#include "Game/AppInit.h"

#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"
#include "Game/FramePresent.h"
#include "Game/InputFeed.h"
#include "Game/MainWindow.h"
#include "Game/ProgramStrings.h"
#include "Game/SystemInfoDump.h"
#include "Game/SystemOption/SettingsStartup.h"
#include "Game/TaskStartup.h"
#include "Game/TextControl/FontTable.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Log.h"
#include "LibApp/LogFormat.h"
#include "Platform/Clock.h"
#include "Platform/MessageQueue.h"
#include "Platform/Window.h"

bool ProgramLoop::Frame() { return GetTaskControler() ? MainFrame() : PacingFrame(); }
bool ProgramLoop::TranslateAccelerator(const plat::Message& message) { return TranslateMainWindowAccelerator(message); }
intptr_t ProgramLoop::Handle(const plat::Message& message) { return DispatchMainWindowMessage(message); }
void ProgramLoop::Enter() { EnterLogo(); }

void ProgramWindowControl::Abort() {
  ShowExitErrorReport(MainWindow());
  if (MainWindow())
    plat::DestroyWindow(MainWindow());
  else
    ShutdownApplication(nullptr);
}

void ProgramWindowControl::Close(plat::WindowHandle window) { ShutdownApplication(window); }

void WireProgramPeers() {
  ProgramPeers& program = *Engine().program;
  GetLoopClient().Set(&program.loop);
  FrameDriver().control.Set(&program.control);
}

u32 InitApplication() {
  u32 start = plat::GetTickMs();
  WireProgramPeers();
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "app initialization start.");
  // The desktop check passes on this platform (every display is 16 bits or more).
  FrameGate() |= kGateColourDepth;
  // No window yet: nothing can be minimised, so frames may run.
  FrameGate() |= kGateWindowUsable;
  // The settings file (new defaults when it cannot be read).
  LoadSettingsAtStartup();
  StartInput();
  if (u32 code = OpenMainWindow(); code != 0) return code;
  if (!FontTableLoad(DataFolder())) {
    pos = SRCPOS;
    Trace(&pos, 0, "フォントテーブルをロードできませんでした。\n");
  }
  if (CreateProgramFrameStack() != 0) {
    pos = SRCPOS;
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], ProgramStrings[37],
                   "フレームスタック");
    return kOpenNoSurfaces;
  }
  if (u32 code = StartProgramTasks(); code != 0) return code;
  // The key assignment into the input object.
  if (!ApplyKeyAssignAtStartup()) {
    TRACE_ERROR();
    return kInitNoKeyAssign;
  }
  pos = SRCPOS;
  Trace(&pos, 1, "app initialization completed.\ntime : %u msec\n", plat::TickDiff(plat::GetTickMs(), start));
  return 0;
}

void ShutdownApplication(plat::WindowHandle window) {
  if (Engine().program->shutDown) return;
  Engine().program->shutDown = true;
  SrcPos pos = SRCPOS;
  LogDump(&pos, kLogDumpExit, ExitStateDump, nullptr);
  FrameGate() = 0;
  StopTaskSystem();
  DestroyProgramFrameStack();
  FontTableUnload();
  StopInput();
  SaveSettingsAtShutdown(window);
  MainWindow() = nullptr;
  plat::PostQuitMessage(0);
}
