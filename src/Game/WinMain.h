// The program's entry and pre-initialisation.
#pragma once
#include "LibApp/Types.h"

// The entry: returns the exit status (the quit code after a normal run, else 0).
int KelmarMain(int argc, char** argv);

bool PreInitialize(int argc, char** argv);
bool InitExeFolder();
bool ReadRegistry();
bool InitSaveFolder();
bool CreateSaveFolder();
bool CreateFolderPath(const char* path);
bool RunSettingsOnly();

// Whether the arguments after the program name contain "/regist" in any case.
bool HasRegistOption(int argc, char** argv);
// Writes "Install", "HD" and "CD" from the executable's folder; failures are ignored.
void RegisterInstallFolders();
