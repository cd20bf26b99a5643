#include "LibApp/WinUtil.h"

#include "LibApp/Trace.h"
#include "Platform/Instance.h"
#include "Platform/Shell.h"

u32 ActivatePreviousInstance(const char*, const char* title) {
  // The lock is named after the title, as the window it stands for would be
  // found by class and title; a refused lock has already asked the holder to raise.
  if (plat::HoldsSingleInstance()) return 0;
  return plat::AcquireSingleInstance(title) ? 0 : 1;
}

bool OpenFolderInShell(const char* path) {
  if (plat::OpenFolder(path)) return true;
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "dir open filed : code=%u", plat::GetLastShellError());
  return false;
}
