/*
 * Maps the next mode held by the shared sub-mode object to an action on the same task, so a mode
 * that ends need only name its successor. A missing object or a mode with no case here fails the
 * task.
 */
#include "Game/Game/ExtraMode/SubModeSwitch.h"

#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/Game/ReminiscencesPart/Reminiscences.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/Title/GameTitleAction.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

i32 StartCgGalleryAction(GameTask* task) {
  AttachExtraMenu(task, 0);
  return 0;
}

i32 SubModeSwitchAction(GameTask* task) {
  SubModeCommon* shared = GetSubModeCommon();
  if (!shared) return TaskActionFailed(SRCPOS);
  switch (shared->GetNextMode()) {
    case SubModeCommon::kModeGallery:
      task->SetAction(StartCgGalleryAction, 0);
      break;
    case SubModeCommon::kModeSceneReplay:
      task->SetAction(StartSceneReplayModeAction, 0);
      break;
    case SubModeCommon::kModeTitle:
      StartTitleSkipIntro(task);
      break;
    default:
      return TaskActionFailed(SRCPOS);
  }
  // Reached only after a case matched; the failing paths return before it.
  SetDrawEnabled(false);
  return 0;
}
