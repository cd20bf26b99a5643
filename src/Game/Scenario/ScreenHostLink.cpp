// The screens' host services over the save data, the scenario mode, the
// message dialog and the wait icon.
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/WindowControl/WaitIcon.h"
#include "LibApp/Trace.h"

// The :: reaches the global function of the same name; without it this member would call itself
// without end.
u32 LiveScreenHostHooks::GetSaveLoadPermission() { return ::GetSaveLoadPermission(); }

void LiveScreenHostHooks::EndAutoSkipByClick() { ::EndAutoSkipByClick(); }

// The caller learns only whether a task was made, not which one.
bool LiveScreenHostHooks::OpenSettingsTask() { return ::OpenSettingsTask(nullptr) != nullptr; }

void LiveScreenHostHooks::InvalidateWaitIcon() {
  // The icon may have no task at the moment, and then there is nothing to redraw.
  if (GameTask* icon = GetWaitIconTask()) InvalidateTask(icon, nullptr);
}

// Goes through the scene peer, so a replaced peer receives the mark.
void LiveScreenHostHooks::MarkCharacterHeard(u32 character) { GetScenarioState().peers.scene->MarkVoiceCharacter(character); }
