// State of the program's entry: folders, version, main window and the frame
// gate, held by the engine context; the names are accessors into it.
#pragma once
#include "LibApp/Types.h"
#include "Platform/MessageBox.h"

// Folders, each shorter than 211 characters and ending in a separator.
constexpr u32 kFolderBufferSize = 261;
constexpr u32 kFolderMaxLength = 211;  // a folder must be shorter than this
char (&ExeFolder())[kFolderBufferSize];
char (&InstallFolder())[kFolderBufferSize];
char (&DataFolder())[kFolderBufferSize];
char (&DiscFolder())[kFolderBufferSize];
char (&SaveFolder())[kFolderBufferSize];
// The executable's full path, as the module file name.
constexpr u32 kModulePathSize = 1025;
char (&ModulePath())[kModulePathSize];

// File version a.b.c.d as a << 24 | b << 16 | c << 8 | d.
u32& ProgramVersion();

// Null until the main window exists.
plat::WindowHandle& MainWindow();
// The main window is the active window.
u32& MainWindowActive();

// A frame runs only while all four bits are set.
constexpr u32 kGateInitialised = 1;
constexpr u32 kGateColourDepth = 2;
constexpr u32 kGateNoModeSwitch = 4;
constexpr u32 kGateWindowUsable = 8;
constexpr u32 kGateAll = 15;
u32& FrameGate();

struct AppGlobals {
  char exeFolder[kFolderBufferSize] = {};
  char installFolder[kFolderBufferSize] = {};
  char dataFolder[kFolderBufferSize] = {};
  char discFolder[kFolderBufferSize] = {};
  char saveFolder[kFolderBufferSize] = {};
  char modulePath[kModulePathSize] = {};
  u32 programVersion = 0;
  plat::WindowHandle mainWindow = nullptr;
  u32 mainWindowActive = 0;
  u32 frameGate = 0;
};
