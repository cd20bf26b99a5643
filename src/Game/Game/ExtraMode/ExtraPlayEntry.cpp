/*
 * Turns the label named by a control into a start position and passes the root task on to the
 * extra-mode replay. The lookup waits for the task action, so a bad label shows up as a failed
 * task, not as a false return.
 */
#include "Game/Game/ExtraMode/ExtraPlayEntry.h"

#include "Game/Game/ExtraMode/ExtraMode.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "Platform/Backend.h"

namespace {

// Runs in the first frame, once the label database is in.
i32 EnterExtraPlayAction(GameTask* task) {
  const char* label = plat::GetControl("KELMAR_EXTRA_PLAY");
  const i32 group = FindScenarioIndexByName(ExtraMode::kReplayFile);
  LabelRecord record{};
  // The group test comes before the cast to u32, which would turn a negative index into a huge
  // one.
  if (!label || group < 0 || !GetLabelByName(&record, static_cast<u32>(group), label) ||
      !SetStartPosition(static_cast<u32>(group), record.offset))
    return TaskActionFailed(SRCPOS);
  task->SetAction(StartExtraPlayAction, 0);
  return 2;
}

}  // namespace

bool EnterExtraPlayFromControl(GameTask* root) {
  if (!root || !plat::GetControl("KELMAR_EXTRA_PLAY")) return false;
  root->SetAction(EnterExtraPlayAction, 0);
  return true;
}
