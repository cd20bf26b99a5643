// The live display-object manager of the scene state, held by the engine
// context, made by start-up (or a test) and dropped before the task controller.
#pragma once
#include <memory>

#include "Game/EffectControl/Transition/TransitionHooks.h"
#include "LibApp/Peer.h"
#include "LibApp/Types.h"

class CManager;
class CTaskControler;
class GameTask;

// The engine context's stage slot: the live manager, the freeze task, the
// transition and fade slots and the windows the transition commands close.
struct StageState {
  StageState();
  ~StageState();
  std::unique_ptr<CManager> manager;
  GameTask* freezeTask = nullptr;  // the task clears it when it goes
  GameTask* transitionTask = nullptr;  // the one transition, cleared the same way
  GameTask* fadeTask = nullptr;        // the script fade to a colour
  u32 fadeColour = 0;
  // One task of each screen effect; each task clears its slot when it goes.
  GameTask* flashTask = nullptr;
  GameTask* shakeTask = nullptr;
  GameTask* surpriseTask = nullptr;
  GameTask* vibrateTask = nullptr;
  Peer<TransitionCommandHooks, LiveTransitionHooks> transitionHooks;
};

// A live manager of the frame size over the controller; false (and none)
// when it cannot be initialised. Replaces an existing one.
bool CreateObjectManager(u32 width, u32 height, CTaskControler* controler, u32 rectCount);
void ReleaseObjectManager();
// The live manager; traces and returns null without one.
CManager* GetObjectManager();
bool HasObjectManager();
