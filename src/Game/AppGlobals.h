// Process-wide state of the program's entry: folders, version, main window
// and the frame gate.
#pragma once
#include "LibApp/Types.h"
#include "Platform/MessageBox.h"

// Folders, each shorter than 211 characters and ending in a separator.
constexpr u32 kFolderBufferSize = 261;
constexpr u32 kFolderMaxLength = 211;  // a folder must be shorter than this
extern char ExeFolder[kFolderBufferSize];
extern char InstallFolder[kFolderBufferSize];
extern char DataFolder[kFolderBufferSize];
extern char DiscFolder[kFolderBufferSize];
extern char SaveFolder[kFolderBufferSize];
// The executable's full path, as the module file name.
constexpr u32 kModulePathSize = 1025;
extern char ModulePath[kModulePathSize];

// File version a.b.c.d as a << 24 | b << 16 | c << 8 | d.
extern u32 ProgramVersion;

// Null until the main window exists.
extern plat::WindowHandle MainWindow;
// The main window is the active window.
extern u32 MainWindowActive;

// A frame runs only while all four bits are set.
constexpr u32 kGateInitialised = 1;
constexpr u32 kGateColourDepth = 2;
constexpr u32 kGateNoModeSwitch = 4;
constexpr u32 kGateWindowUsable = 8;
constexpr u32 kGateAll = 15;
extern u32 FrameGate;
