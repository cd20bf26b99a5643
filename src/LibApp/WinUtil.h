// The program's small system helpers: the single instance and the shell.
#pragma once
#include "LibApp/Types.h"

// Non-zero when another instance of the program runs (it is asked to come to
// the front); 0 when this process is, or now becomes, the one instance.
u32 ActivatePreviousInstance(const char* windowClass, const char* title);
// Opens the folder in the desktop's file manager; traces and fails when that
// cannot be started.
bool OpenFolderInShell(const char* path);
