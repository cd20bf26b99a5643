/*
 * Reference accessors to the program's entry state. They all reach into the one AppGlobals of the
 * engine context, so a write through them is seen by every later reader.
 */
#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"

namespace {
// Engine().app must be set before the first accessor is called.
AppGlobals& App() { return *Engine().app; }
}  // namespace

// Returned as array references, so sizeof still gives the whole buffer.
char (&ExeFolder())[kFolderBufferSize] { return App().exeFolder; }
char (&InstallFolder())[kFolderBufferSize] { return App().installFolder; }
char (&DataFolder())[kFolderBufferSize] { return App().dataFolder; }
char (&DiscFolder())[kFolderBufferSize] { return App().discFolder; }
char (&SaveFolder())[kFolderBufferSize] { return App().saveFolder; }
char (&ModulePath())[kModulePathSize] { return App().modulePath; }
u32& ProgramVersion() { return App().programVersion; }
plat::WindowHandle& MainWindow() { return App().mainWindow; }
u32& MainWindowActive() { return App().mainWindowActive; }
u32& FrameGate() { return App().frameGate; }
