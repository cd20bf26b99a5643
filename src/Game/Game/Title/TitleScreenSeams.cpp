/*
 * Carries the title's choices over to other subsystems. The extra pages take over the title's task
 * by changing its action, the popup menu runs as a sub-action of the calling screen, and a new
 * story replaces the action on the given task.
 */
#include "Game/Game/Title/TitleScreenSeams.h"

#include "Game/AppGlobals.h"
#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/PopupMenuTask.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/SaveMode.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/TaskUtility.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/TaskAction.h"

const char* const kScreenNotAvailableText = "この画面はまだ利用できません。";

void TellScreenNotAvailable(const char* screen) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "title : %s is not available", screen);
  // The in-game message dialog takes this over once the program has it.
  ShowMessageBox(&pos, MainWindow(), plat::MB_ICONINFORMATION, ProgramStrings[PS_GameTitle], "%s",
                 kScreenNotAvailableText);
}

bool OpenTitleLoad(u32* loadResult) { return SaveMode::OpenLoad(nullptr, loadResult) != nullptr; }

void OpenTitleSettings() {
  if (!OpenSettingsTask(nullptr)) TRACE_ERROR();
}

void OpenTitleExtraPage(TaskAction* title, u32 page) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "title : extra page %u", page);
  // Tested before the music command and the drawing switch, so an unavailable page leaves the
  // title running as it was.
  if (!IsExtraPageAvailable(page)) {
    TellScreenNotAvailable("extra page");
    return;
  }
  BgmCommand(0, 0, false, 1000, 256);
  SetDrawEnabled(false);
  auto* menu = new GameExtraAction;
  menu->SelectPage(page, GameExtraAction::kAnyCategory);
  title->ChangeAction(menu);
}

void OpenTitlePopupMenu(TaskAction* screen) {
  GameTask* task = screen->GetTask();
  // If the popup cannot start, no sub-action is run and the screen carries on.
  if (!StartPopupMenuTask(task, task->GetAction())) return;
  screen->RunSubAction(PopupMenuAction);
}

bool StartNewStory(GameTask* task) {
  // The story from file 0's first command; the task becomes the scenario's.
  if (!SetStartPosition(0, 0)) return false;
  // Set only after the start position is accepted, so on false the task keeps its action.
  task->SetAction(NewGameAction, 0);
  return true;
}
