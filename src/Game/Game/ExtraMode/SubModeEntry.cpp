/*
 * Chooses a first action for the root task from two controls, in place of the normal start. The
 * entry function only installs an action; looking up a label or creating the shared sub-mode
 * object is left to that action when it runs. The music room, gallery and scene list use their own
 * start actions directly.
 */
#include "Game/Game/ExtraMode/SubModeEntry.h"

#include <cstring>

#include "Game/AppGlobals.h"
#include "Game/Game/BgmMode/BgmMode.h"
#include "Game/Game/CgMode/CGMode.h"
#include "Game/Game/ExtraMode/ExtraMode.h"
#include "Game/Game/ExtraMode/SceneListDoor.h"
#include "Game/Game/ExtraMode/SubModeSwitch.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "Platform/Backend.h"

namespace {

// Both run in the first frame, once the label database and the sounds are in.
i32 EnterExtraPlayAction(GameTask* task) {
  const char* label = plat::GetControl("KELMAR_EXTRA_PLAY");
  const i32 group = FindScenarioIndexByName(ExtraMode::kReplayFile);
  LabelRecord record{};
  if (!label || group < 0 || !GetLabelByName(&record, static_cast<u32>(group), label) ||
      !SetStartPosition(static_cast<u32>(group), record.offset))
    return TaskActionFailed(SRCPOS);
  task->SetAction(StartExtraPlayAction, 0);
  return 2;
}

i32 EnterSceneReplayAction(GameTask* task) {
  // SubModeSwitchAction fails without a shared object and picks its target from the next mode, so
  // both have to be in place before it is installed.
  if (!CreateSubModeCommon(DataFolder(), -1, nullptr, 0)) return TaskActionFailed(SRCPOS);
  GetSubModeCommon()->SetNextMode(SubModeCommon::kModeSceneReplay);
  task->SetAction(SubModeSwitchAction, 0);
  return 2;
}

}  // namespace

bool EnterSubModeFromControl(GameTask* root) {
  if (!root) return false;
  // The replay control is tested first and wins when both are set.
  if (plat::GetControl("KELMAR_EXTRA_PLAY")) {
    root->SetAction(EnterExtraPlayAction, 0);
    return true;
  }
  const char* mode = plat::GetControl("KELMAR_SUB_MODE");
  if (!mode) return false;
  TaskProc start = nullptr;
  if (std::strcmp(mode, "scene-replay") == 0) start = EnterSceneReplayAction;
  if (std::strcmp(mode, "music-room") == 0) start = StartMusicRoomAction;
  if (std::strcmp(mode, "gallery") == 0) start = StartCgModeAction;
  if (std::strcmp(mode, "scene-list") == 0) start = StartSceneListDoorAction;
  // An unknown name leaves the root task's action as it was.
  if (!start) return false;
  root->SetAction(start, 0);
  return true;
}
