#include "Game/Game/Title/TitleScreenSeams.h"

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"

const char* const kScreenNotAvailableText = "この画面はまだ利用できません。";

namespace {
void TellNotAvailable(const char* screen) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "title : %s is not available", screen);
  // The in-game message dialog takes this over once the program has it.
  ShowMessageBox(&pos, MainWindow(), plat::MB_ICONINFORMATION, ProgramStrings[PS_GameTitle], "%s",
                 kScreenNotAvailableText);
}
}  // namespace

bool OpenTitleLoad(u32* loadResult) {
  TellNotAvailable("load");
  if (loadResult) *loadResult = 0;
  return true;
}

void OpenTitleSettings() {
  if (!OpenSettingsTask(nullptr)) TRACE_ERROR();
}

void OpenTitleExtraPage(u32 page) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "title : extra page %u", page);
  TellNotAvailable("extra page");
}

void OpenTitlePopupMenu(GameTask*) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "title : the popup menu is not available");
}

bool StartNewStory(GameTask* task) {
  // The story from file 0's first command; the task becomes the scenario's.
  if (!SetStartPosition(0, 0)) return false;
  task->SetAction(NewGameAction, 0);
  return true;
}
