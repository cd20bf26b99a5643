// The story's state, held by the engine context: the story cursor, the
// scenario name table, the variable information, the variable stores, the
// running wait (the live scene state is the save state's).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/Scenario/StoryPeers.h"
#include "LibApp/Peer.h"
#include "LibGame/ScenarioCursor.h"
#include "LibGame/ScenarioVariable.h"
#include "LibGame/VariableDatabase.h"

struct ScenarioState {
  ScenarioCursor story;
  std::vector<std::string> names;
  std::vector<std::string> fileParts;  // the names' file-name parts, which the records point at
  std::vector<VariableRecord> variables;  // sorted by reference
  ScenarioVariable globalVariables;
  ScenarioVariable localVariables;
  Peer<ScriptWaitHooks, NoScriptWaitHooks> waitHooks;
  std::unique_ptr<ScriptWaitHooks> storyHooks;  // installed by the scenario mode
  StoryPeers peers;
  GameTask* windowTasks[8] = {};  // the game window task slots (WindowTaskSlot)
  u32 storyResult = 0;            // the yes/no answer of the save question
  u32 chapterAnswer = 0;          // 1: record the chapter being entered, 0: do not
  u32 returnCountdown = 0;        // ms left while returning to an earlier scene state
  TaskProc resumeAction = nullptr;  // the wait to resume after the backlog
  TaskProc replayReturn = nullptr;  // where a recollection replay goes back to
  u8 messageText[2048] = {};        // the last message's or choice's unscrambled records
  // The scenario task runs one wait at a time.
  u32 waitRemaining = 0;
  bool waitSkippable = false;
  // The object and module slot an object-module wait watches.
  u32 waitObjectId = 0;
  u32 waitModuleSlot = 0;
};
ScenarioState& GetScenarioState();
