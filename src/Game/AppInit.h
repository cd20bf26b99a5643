// Application initialisation and shut-down, and the program's own loop client
// and window control, which tie the message loop, the window and the frame to
// them.
#pragma once
#include "Game/MainFrame.h"
#include "Game/MessageLoop.h"
#include "LibApp/Types.h"
#include "Platform/Cursor.h"
#include "Platform/MessageBox.h"

// Exit codes of the start-up steps (the window's and the task controller's
// are with them; below 6 the program ends without the fatal report).
constexpr u32 kInitDesktopRefused = 3;
constexpr u32 kInitMemoryDeclined = 4;
constexpr u32 kInitNoCursors = 7;
constexpr u32 kInitNoCache = 7;
constexpr u32 kInitNoWidgetRoot = 7;
constexpr u32 kInitNoGamePads = 7;
constexpr u32 kInitNoCodecs = 8;
constexpr u32 kInitNoBackLog = 9;
constexpr u32 kInitNoReadText = 10;
constexpr u32 kInitNoVariables = 11;
constexpr u32 kInitNoDialogPictures = 17;
constexpr u32 kInitNoLocalSave = 20;
constexpr u32 kInitNoLocalSaveStack = 21;
constexpr u32 kInitLabelDatabase = 23;  // | the loader's code << 16
constexpr u32 kInitNoPassedPoints = 24;

// 0 on success, else the exit code of the failing step.
u32 InitApplication();
// The cursor of the kind the settings choose.
plat::CursorId GetCursorForSetting();
// The cursor loaded for a kind 0 to 3; 0 for any other.
plat::CursorId GetCursorOfKind(u32 kind);
// After a failed start-up: releases what was set up, once, newest first.
void EndFailedStartup();

// The steps with a result of their own.
bool CheckDesktop();
void PlaceWindow(bool settingsNew);
bool LoadCursors();
void ReleaseCursors();
void SelectBlitters();
// The memory check (the player may decline) and the picture cache.
u32 CheckMemoryAndCache();
// Runs when the main window goes away; ends with the quit message.
void ShutdownApplication(plat::WindowHandle window);

// The program's loop: MainFrame once the task controller exists (until then
// the frame only keeps the pace), the main window's accelerators and
// procedure, and the logo as the root's first action.
class ProgramLoop : public LoopClient {
 public:
  bool Frame() override;
  bool TranslateAccelerator(const plat::Message& message) override;
  intptr_t Handle(const plat::Message& message) override;
  void Enter() override;
};

// The program's window control: an abort shows the fatal report over the
// main window and destroys it (or, without one, runs the shut-down); a close
// is the shut-down.
class ProgramWindowControl : public WindowControl {
 public:
  void Abort() override;
  void Close(plat::WindowHandle window) override;
};

struct ProgramPeers {
  ProgramLoop loop;
  ProgramWindowControl control;
  // Set by the first shut-down: close requests that arrive after it (a second
  // signal, the window's destruction) find nothing left to shut down.
  bool shutDown = false;
  // The global save was read or made at start: only then does the shut-down
  // write it (an early failure must not replace the player's file).
  bool globalSaveLoaded = false;
};

// Hands the program's loop client and window control to the live context
// (the start-up's first step).
void WireProgramPeers();
