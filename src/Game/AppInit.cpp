/*
 * Brings the program up and takes it down again. InitApplication runs the start steps in a fixed
 * order, from the desktop check through settings, window, memory, surfaces and tasks to sound,
 * input and labels, and returns 0 or the code of the step that failed. What has been set up is
 * noted in StartupState and the engine's program record. ShutdownApplication reads those notes to
 * release a complete or a partial start, and does its work only once, whether it is reached
 * through the window's destruction or directly when there is no window.
 */
#include "Game/AppInit.h"

#include <iterator>

#include "Game/AppGlobals.h"
#include "Game/AppSound.h"
#include "Game/BackLogControl/BackLog.h"
#include "Game/DebugOverlay.h"
#include "Game/EngineContext.h"
#include "Game/FramePresent.h"
#include "Game/InputFeed.h"
#include "Game/MainWindow.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/LocalSaveStack.h"
#include "Game/SaveControl/SaveMode.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/StartupState.h"
#include "Game/SystemInfoDump.h"
#include "Game/SystemOption/SettingsStartup.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskStartup.h"
#include "Game/TextControl/FontTable.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Log.h"
#include "LibApp/LogFormat.h"
#include "LibCompile/LabelDatabase.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/PalettedBlit.h"
#include "LibDx/TransformBlt.h"
#include "LibGaf/GafFormat.h"
#include "LibFilter/LensFlare.h"
#include "LibFilter/RandomNoise.h"
#include "LibGame/PekBinaryTextScript.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/SkipText.h"
#include "Platform/Clock.h"
#include "Platform/Cursor.h"
#include "Platform/MessageQueue.h"
#include "Platform/Screen.h"
#include "Platform/Window.h"

namespace {


constexpr u64 kMemoryFloor = 0x8000000;  // 128 MB
constexpr u32 kMmxBit = 1u << 23;

// Takes the position from the caller, so the log names the failed step and not this helper.
void TraceFailure(const SrcPos& pos, const char* extra = nullptr) {
  Trace(&pos, 0, "error.");
  if (extra) Trace(&pos, 0, "%s", extra);
}

}  // namespace

// Asked anew for each frame, so the existence of the task controller alone switches between the
// two kinds of frame.
bool ProgramLoop::Frame() { return GetTaskControler() ? MainFrame() : PacingFrame(); }
bool ProgramLoop::TranslateAccelerator(const plat::Message& message) { return TranslateMainWindowAccelerator(message); }
intptr_t ProgramLoop::Handle(const plat::Message& message) { return DispatchMainWindowMessage(message); }
void ProgramLoop::Enter() { EnterLogo(); }

void ProgramWindowControl::Abort() {
  // Shown first, while the main window still exists to own the report.
  ShowExitErrorReport(MainWindow());
  if (MainWindow())
    plat::DestroyWindow(MainWindow());
  else
    ShutdownApplication(nullptr);
}

void ProgramWindowControl::Close(plat::WindowHandle window) { ShutdownApplication(window); }

// Connects the loop and the frame driver to this program's handlers. InitApplication does it
// before any other step, so the handlers are in place when a window or a frame first needs them.
void WireProgramPeers() {
  ProgramPeers& program = *Engine().program;
  GetLoopClient().Set(&program.loop);
  FrameDriver().control.Set(&program.control);
}

// Fails when the desktop's depth or size cannot be had, or when the player declines full screen on
// a desktop below 16 bits.
bool CheckDesktop() {
  const u32 depth = plat::GetDesktopDepth();
  int width = 0, height = 0;
  plat::GetScreenSize(&width, &height);
  SrcPos pos = SRCPOS;
  if (depth == 0 || width <= 0 || height <= 0) {
    ShowMessageBox(&pos, nullptr, plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s", ProgramStrings[42]);
    Trace(&pos, 0, "CreateCompatibleDC failed.");
    return false;
  }
  Trace(&pos, 1, "desktop resolution : %ux%u pixel %u bit colors", static_cast<u32>(width), static_cast<u32>(height),
        depth);
  // SelectBlitters later chooses by this value, so it is kept at 16 or more: an 8-bit desktop is
  // stored as 16.
  DesktopBits() = depth < 16 ? 16 : depth;
  if (depth >= 16) return true;
  Trace(&pos, 1, "screen color is less. this execution is full screen only.");
  FullScreenOnly() = 1;
  GetSystemInf().SetWindowMode(false);
  const int answer = ShowMessageBox(&pos, nullptr, plat::MB_YESNO | plat::MB_ICONQUESTION,
                                    ProgramStrings[PS_GameTitle], "%s", ProgramStrings[43]);
  if (answer == plat::IDYES) return true;
  Trace(&pos, 1, "user canceled full screen starting.");
  return false;
}

void PlaceWindow(bool settingsNew) {
  // CheckDesktop has done this already, but the settings have been loaded since then and may have
  // brought window mode back.
  if (FullScreenOnly()) GetSystemInf().SetWindowMode(false);
  int screenWidth = 0, screenHeight = 0;
  plat::GetScreenSize(&screenWidth, &screenHeight);
  if (screenWidth <= 800 && screenHeight <= 600) GetSystemInf().SetWindowMode(false);
  SetPekCode3Widths(3, 3, 0);
  const plat::WorkArea work = plat::GetDesktopWorkArea();
  i32 x = GetSystemInf().GetWindowX(), y = GetSystemInf().GetWindowY();
  if (settingsNew) {
    // The toolkit frames the window itself: the client area is centred.
    x = (work.right - 800) >> 1;
    // A work area ending at 1920 by 1040 puts a new window at x 560, y 220.
    y = (work.bottom - 600) >> 1;
  } else {
    // Keeps a saved corner inside the work area after the desktop has shrunk: with a right edge of
    // 1920, x 2500 becomes 1919.
    if (x < work.left) x = work.left;
    if (x >= work.right) x = work.right - 1;
    if (y < work.top) y = work.top;
    if (y >= work.bottom) y = work.bottom - 1;
  }
  GetSystemInf().SetWindowPos(x, y);
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "display mode : %s", GetSystemInf().IsWindowMode() ? "window" : "full screen");
}

// Slots 0 and 1 hold the system arrow, slots 2 and 3 the animated files 1 and 2, hence the n + 1
// below. After a failure the cursors loaded so far stay in their slots for ReleaseCursors.
bool LoadCursors() {
  StartupState& state = GetStartupState();
  state.m_cursors[0] = plat::kArrowCursor;
  state.m_cursors[1] = plat::kArrowCursor;
  for (u32 n = 1; n <= 2; ++n) {
    char path[kFolderBufferSize + 16];
    std::snprintf(path, sizeof path, ProgramStrings[3], DataFolder(), n);
    std::string why;
    state.m_cursors[n + 1] = plat::LoadAnimatedCursorFile(path, &why);
    if (state.m_cursors[n + 1] == 0) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "error.");
      Trace(&pos, 0, ProgramStrings[45], path);
      Trace(&pos, 1, "cursor file : %s", why.c_str());
      return false;
    }
  }
  return true;
}

void ReleaseCursors() {
  StartupState& state = GetStartupState();
  for (plat::CursorId& id : state.m_cursors) {
    plat::DestroyCursor(id);
    id = 0;
  }
}

plat::CursorId GetCursorForSetting() {
  const u32 kind = GetSystemInf().GetCursorType();
  // An unknown setting falls back to the arrow in slot 0, whereas GetCursorOfKind answers an
  // unknown kind with 0.
  return GetStartupState().m_cursors[kind < 4 ? kind : 0];
}

plat::CursorId GetCursorOfKind(u32 kind) {
  const StartupState& state = GetStartupState();
  return kind < std::size(state.m_cursors) ? state.m_cursors[kind] : 0;
}

// Must follow CheckDesktop, which sets DesktopBits. The feature word is filled first, because the
// MMX test below reads it.
void SelectBlitters() {
  CpuFeatures(&CpuFeatureWord);
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "%s", GetCpuFeatureSummary());
  const bool mmx = (CpuFeatureWord & kMmxBit) != 0;
  SetSimdLevel(GetSupportedSimdLevel());
  SelectPalettedBlitters(DesktopBits());
  SelectBlendBltTable(mmx);
  SelectTransformBlitTable(mmx);
  SelectNoiseTables(mmx);
}

u32 CheckMemoryAndCache() {
  const u64 physical = plat::GetPhysicalMemory();
  SrcPos pos = SRCPOS;
  if (physical < kMemoryFloor) {
    const int answer =
        ShowMessageBox(&pos, MainWindow(), plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2,
                       ProgramStrings[PS_GameTitle], ProgramStrings[44], 128u, 134217728u);
    if (answer != plat::IDYES) {
      Trace(&pos, 1, "system memory is too less. user shut down.");
      return kInitMemoryDeclined;
    }
  }
  // The budget is above 0 only with more than 128 MB and the data cache switched on. Exactly 128
  // MB passes without the question above but still gets 0, and the cache is initialised with that.
  const u64 budget = physical > kMemoryFloor && GetSystemInf().IsDataCache() ? ComputeDataCacheBudget(physical) : 0;
  Trace(&pos, 1, "data cache size : %u byte", static_cast<u32>(budget));
  if (!GetStartupState().m_pictureCache.Init(budget, 100)) {
    TraceFailure(SRCPOS);
    return kInitNoCache;
  }
  return 0;
}

// Steps of subsystems that are not part of the program yet: each is the
// place where that subsystem's own initialiser is called.
namespace startup_seams {
// The global save: read at start, made new (with the player told) when it
// cannot be read.
void GlobalSave() {
  const GlobalSaveStart start = GlobalSave::LoadAtStart();
  // Set whether the save was read or newly made, so the shut-down writes it. A start that fails
  // before this point writes none.
  Engine().program->globalSaveLoaded = true;
  if (start == GlobalSaveStart::Read) return;
  SrcPos pos = SRCPOS;
  ShowMessageBox(&pos, nullptr, plat::MB_ICONINFORMATION, ProgramStrings[PS_GameTitle], "%s", ProgramStrings[41]);
  Trace(&pos, 1, "global save is newly created.\n");
}
// The yes/no and message dialogs' and the save/load screen's pictures.
bool DialogPictures() {
  return YesNoDialogLoad(DataFolder()) && MessageDialogLoad(DataFolder()) && SaveMode::LoadPictures(DataFolder());
}
void ReleaseDialogPictures() {
  YesNoDialogRelease();
  MessageDialogRelease();
  SaveMode::ReleasePictures();
}
// The backlog screen's art and the text history behind it.
bool BackLog() { return BackLogInit(); }
}  // namespace startup_seams

// Nothing is undone here on failure: the code is returned, and EndFailedStartup releases what was
// set up.
u32 InitApplication() {
  const u32 start = plat::GetTickMs();
  WireProgramPeers();
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "app initialization start.");
  StartupState& state = GetStartupState();

  if (!CheckDesktop()) {
    TraceFailure(SRCPOS);
    return kInitDesktopRefused;
  }
  FrameGate() |= kGateColourDepth;
  // No window yet: nothing can be minimised, so frames may run.
  FrameGate() |= kGateWindowUsable;
  if (!InitImageCodecs(&state.m_pictureCache)) {
    TraceFailure(SRCPOS);
    return kInitNoCodecs;
  }
  // Remembered so that the shut-down releases the codecs only if they were started.
  state.m_codecs = true;
  SetPictureKeyName(gaf::kPictureKeyName);
  if (!CreateSkipTextTables()) {
    TraceFailure(SRCPOS);
    // CreateSkipTextTables reports only success or failure, so the group count decides the code: 0
    // means the read-text flags are missing, otherwise the passed points are blamed.
    return ReadTextFlags().GetGroupCount() == 0 ? kInitNoReadText : kInitNoPassedPoints;
  }
  if (!LoadVariableInformation()) {
    TraceFailure(SRCPOS);
    return kInitNoVariables;
  }
  // Tells PlaceWindow whether to centre the window or to use the saved position, so the settings
  // have to come first.
  state.m_settingsNew = LoadSettingsAtStartup();
  startup_seams::GlobalSave();
  // The single-instance check has been made by the pre-initialisation,
  // before the log was opened.
  PlaceWindow(state.m_settingsNew);
  StartInput();
  if (!LoadCursors()) return kInitNoCursors;
  if (u32 code = OpenMainWindow(); code != 0) return code;
  plat::SetWindowCursor(MainWindow(), GetCursorForSetting());
  pos = SRCPOS;
  Trace(&pos, 1, "window is created.\n");
  if (u32 code = CheckMemoryAndCache(); code != 0) return code;
  // A font table that cannot be loaded is logged but does not stop the start.
  if (!FontTableLoad(DataFolder())) {
    pos = SRCPOS;
    Trace(&pos, 0, "%s", ProgramStrings[46]);
  }
  SelectBlitters();
  if (CreateProgramFrameStack() != 0) {
    pos = SRCPOS;
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], ProgramStrings[37],
                   ProgramStrings[51]);
    return kOpenNoSurfaces;
  }
  if (!startup_seams::DialogPictures()) {
    TraceFailure(SRCPOS);
    return kInitNoDialogPictures;
  }
  if (!startup_seams::BackLog()) {
    TraceFailure(SRCPOS);
    return kInitNoBackLog;
  }
  if (!GetUIFControl().Init()) {
    TraceFailure(SRCPOS);
    return kInitNoWidgetRoot;
  }
  if (u32 code = StartProgramTasks(); code != 0) return code;
  // Takes the task controller, so it comes after StartProgramTasks.
  if (!LocalSaveUtilityInit(800, 600, GetTaskControler(), 10)) {
    TraceFailure(SRCPOS);
    return kInitNoLocalSave;
  }
  if (!CreateLocalSaveStack()) {
    TraceFailure(SRCPOS);
    return kInitNoLocalSaveStack;
  }
  InitSound();
  LoadSystemSounds();
  CreateDebugLineList();
  if (GetSystemInf().IsDirectInput() && !StartGamePads(MainWindow())) {
    TraceFailure(SRCPOS);
    return kInitNoGamePads;
  }
  if (!ApplyKeyAssignAtStartup()) {
    TraceFailure(SRCPOS);
    return kInitNoKeyAssign;
  }
  // Set before the load, so that the load itself can already notify BuildScenarioNameTable.
  GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
  if (u32 c = GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()); c != 0) {
    TraceFailure(SRCPOS);
    // The loader's own code goes into the upper half: code 3 adds 0x30000 to kInitLabelDatabase.
    return kInitLabelDatabase | (c << 16);
  }
  pos = SRCPOS;
  Trace(&pos, 1, "app initialization completed.\ntime : %u msec\n", plat::TickDiff(plat::GetTickMs(), start));
  return 0;
}

void EndFailedStartup() {
  // The window's destruction runs the shut-down; without one it runs here.
  // Either way each subsystem set up so far is released once, newest first.
  if (MainWindow())
    plat::DestroyWindow(MainWindow());
  else
    ShutdownApplication(nullptr);
}

void ShutdownApplication(plat::WindowHandle window) {
  if (Engine().program->shutDown) return;
  // Set before anything is released, so a second call, for instance from the window's destruction,
  // returns at once.
  Engine().program->shutDown = true;
  if (window) plat::KillTimer(window, kCursorTimer);
  SrcPos pos = SRCPOS;
  // Written before the releases, while the state it reports is still there.
  LogDump(&pos, kLogDumpExit, ExitStateDump, nullptr);
  // With every gate bit cleared, no frame can run on subsystems that are being released.
  FrameGate() = 0;
  FreeDebugLineList();
  StopTaskSystem();
  SaveSettingsAtShutdown(window);
  // Both saves come before the releases, while their data is still in memory.
  if (Engine().program->globalSaveLoaded) GlobalSave::SaveAtShutdown(window);
  // The subsystems, newest first.
  ReleaseLiveSound();
  GetGuiControl().RemoveAll();
  GetUIFControl().Release();
  ReleaseVariableInformation();
  ReleaseLocalSaveStack();
  ReleaseLiveSceneState();
  GetLabelDatabase().Free();
  ReleaseScenarioNameTable();
  ReleaseSkipTextTables();
  ReleaseSystemSounds();
  startup_seams::ReleaseDialogPictures();
  ReleaseLensFlarePicture();
  plat::SleepMs(500);
  BackLogRelease();
  DestroyProgramFrameStack();
  StartupState& state = GetStartupState();
  // InitImageCodecs was given this cache, so it is emptied before the codecs are released.
  state.m_pictureCache.Clear();
  StopSound();
  if (state.m_codecs) {
    ReleaseImageCodecs();
    state.m_codecs = false;
  }
  FontTableUnload();
  StopInput();
  ReleaseCursors();
  // From here on the program counts as having no window, and the quit message then ends the
  // message loop.
  MainWindow() = nullptr;
  plat::PostQuitMessage(0);
}
