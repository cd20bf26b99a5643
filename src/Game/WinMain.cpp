// The program's entry, its pre-initialisation and the settings-only mode.
#include "Game/WinMain.h"

#include <cstring>
#include <ctime>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/EngineContext.h"
#include "Game/MessageLoop.h"
#include "Game/ProgramStrings.h"
#include "Game/SystemInfoDump.h"
#include "Game/SystemOption/SettingDialog.h"
#include "Game/SystemOption/SettingsStartup.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/LibAppContext.h"
#include "LibApp/Log.h"
#include "LibApp/LogFormat.h"
#include "LibApp/Random.h"
#include "LibApp/Version.h"
#include "LibApp/WinUtil.h"
#include "Platform/System.h"
#include "Platform/File.h"
#include "Platform/Instance.h"
#include "Platform/MessageQueue.h"
#include "Platform/ProcessGuard.h"
#include "Platform/Screen.h"
#include "Platform/Text.h"

namespace {

// The log lives beside the executable; empty when its folder is unknown (no
// /proc), for then there is no log rather than one in the current folder.
std::string LogPathBesideExecutable() {
  std::string path = plat::ExecutablePath();
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1) + ProgramStrings[PS_LogFileName];
}

void OnRaiseRequest() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "activate request from another instance");
}

// The stored window position for new settings: centred in the work area.
void CentreWindowPosition() {
  plat::WorkArea work = plat::GetDesktopWorkArea();
  i32 x = static_cast<i32>(work.right - 800) >> 1;
  i32 y = static_cast<i32>(work.bottom - 600) >> 1;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  GetSystemInf().SetWindowPos(x, y);
}

}  // namespace

bool PreInitialize(int argc, char** argv) {
  if (!InitExeFolder()) return false;

  if (HasRegistOption(argc, argv)) RegisterInstallFolders();

  ProgramVersion() = GetFileVersionNumber(ModulePath());
  if (ProgramVersion() == 0xFFFFFFFF) {
    TRACE_ERROR();
    return false;
  }

  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "\"%s\" boot.", ProgramStrings[PS_ShortName]);
  Trace(&pos, 1, "%s : release build", ProgramStrings[PS_ShortName]);

  LibApp().SetNotifySink(nullptr);

  if (ActivatePreviousInstance(ProgramStrings[PS_GameTitle], ProgramStrings[PS_GameTitle])) return false;

  if (!ReadRegistry()) {
    pos = SRCPOS;
    Trace(&pos, 0, "read registry failed.");
    return false;
  }
  if (!InitSaveFolder() || !CreateSaveFolder()) return false;

  pos = SRCPOS;
  LogDump(&pos, kLogDumpStartup, SystemInfo, nullptr);
  Trace(&pos, 1, "ExeDir : %s", plat::HostText(ExeFolder()).c_str());
  Trace(&pos, 1, "SaveDir : %s", plat::HostText(SaveFolder()).c_str());
  return true;
}

bool RunSettingsOnly() {
  if (!SystemInf::Load()) {
    MakeNewSettings();
    CentreWindowPosition();
  }
  ShowSettingDialog(nullptr, nullptr, nullptr, 1);
  SystemInf::Save();
  return true;
}

int KelmarMain(int argc, char** argv) {
  plat::SecureStandardDescriptors();
  plat::IgnoreWriteSignals();
  if (!plat::InitBackend()) return 1;
  // Every process-wide object of the program, until the return.
  EngineContext context;
  // From here a close signal is a request the message loop answers with the
  // ordered shut-down, also when it arrives during the start-up.
  plat::InstallCloseSignals();

  LogInitLock();
  // The instance lock comes before the log: a second start must not delete
  // the log of the instance that runs.
  bool alone = plat::TryAcquireSingleInstance(ProgramStrings[PS_GameTitle]);
  if (std::string log = LogPathBesideExecutable(); argc > 1 && alone && !log.empty()) LogOpen(log.c_str());
  if (std::string note = plat::SingleInstanceNote(); !note.empty()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, alone ? 1 : 0, "%s", note.c_str());
  }
  plat::Sys().SetRaiseRequestHandler(OnRaiseRequest);

  int status = 0;
  if (!PreInitialize(argc, argv)) {
    ShowExitErrorReport(nullptr);
    LogClose();
    plat::ReleaseSingleInstance();
    return 0;
  }

  if (argc > 1 && std::strcmp(argv[1], "setting") == 0) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "command line option : setting");
    RunSettingsOnly();
  } else if (u32 code = InitApplication(); code != 0) {
    if ((code & 0xFFFF) >= 6) {
      SrcPos pos = SRCPOS;
      ExitErrorReprot(&pos, 1, 0, code);
    }
    EndFailedStartup();
    status = 0;
  } else {
    SeedEngineRandom(static_cast<u32>(std::time(nullptr)));
    CallLoopEnterFunction();
    FrameGate() |= kGateInitialised | kGateNoModeSwitch;
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "main massage loop - enter");
    status = RunMessageLoop();
    pos = SRCPOS;
    Trace(&pos, 1, "main massage loop - leave");
  }

  ShowExitErrorReport(nullptr);
  LogClose();
  plat::ReleaseSingleInstance();
  return status;
}
