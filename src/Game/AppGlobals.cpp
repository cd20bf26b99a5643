#include "Game/AppGlobals.h"

char ExeFolder[kFolderBufferSize];
char InstallFolder[kFolderBufferSize];
char DataFolder[kFolderBufferSize];
char DiscFolder[kFolderBufferSize];
char SaveFolder[kFolderBufferSize];
char ModulePath[kModulePathSize];
u32 ProgramVersion = 0;
plat::WindowHandle MainWindow = nullptr;
u32 MainWindowActive = 0;
u32 FrameGate = 0;
