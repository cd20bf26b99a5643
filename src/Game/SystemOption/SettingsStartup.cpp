/*
 * Falls back to default settings when loading fails at start-up, and retries the save at shut-down
 * for as long as the user agrees.
 */
#include "Game/SystemOption/SettingsStartup.h"

#include "Game/ProgramStrings.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

void MakeNewSettings() {
  SrcPos pos = SRCPOS;
  ShowMessageBox(&pos, nullptr, plat::MB_ICONINFORMATION, ProgramStrings[PS_GameTitle], "%s",
                 ProgramStrings[PS_SettingsNew]);
  Trace(&pos, 1, "system setting is newly created.\n");
  // Comes before the defaults are saved, since that save would write over the file to be kept.
  SystemInf::KeepBrokenFile();
  SystemInf::ResetDefaults();
}

bool LoadSettingsAtStartup() {
  if (SystemInf::Load()) return false;
  MakeNewSettings();
  // A failed save is only traced; the program goes on with the defaults in memory.
  if (!SystemInf::Save()) TRACE_ERROR();
  return true;
}

bool ApplyKeyAssignAtStartup() { return KeyAssignInfo::ApplyToInput(&g_InputPlus(), &GetKeyAssignInfo()); }

void SaveSettingsAtShutdown(plat::WindowHandle owner) {
  while (!SystemInf::Save()) {
    SrcPos pos = SRCPOS;
    int answer = ShowMessageBox(&pos, owner, plat::MB_YESNO | plat::MB_ICONQUESTION, ProgramStrings[PS_GameTitle],
                                "%s", ProgramStrings[67]);
    if (answer != plat::IDYES) break;
  }
}
