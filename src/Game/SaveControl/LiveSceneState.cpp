#include "Game/SaveControl/LiveSceneState.h"

#include <cstring>
#include <memory>

#include "Game/AdvFace/AdvFace.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/Trace.h"

bool CreateLiveSceneState() {
  GetScenarioState().liveScene = std::make_unique<ScenePositionRecord>();
  ClearLiveSceneState();
  // The live face and its action registry come with the live state.
  return CreateFaceController();
}

void ReleaseLiveSceneState() {
  ReleaseFaceController();
  GetScenarioState().liveScene.reset();
}
bool HasLiveSceneState() { return GetScenarioState().liveScene != nullptr; }
ScenePositionRecord* GetLivePositionRecord() { return GetScenarioState().liveScene.get(); }

void ClearLiveSceneState() {
  if (!GetScenarioState().liveScene) return;
  std::memset(GetScenarioState().liveScene.get(), 0, sizeof *GetScenarioState().liveScene);
  GetScenarioState().liveScene->reserved[2] = 0xFFFFFFFFu;
  GetScenarioState().liveScene->scenarioFile = 0xFFFFFFFFu;
}

void SetScenarioFile(i32 file) {
  if (GetScenarioState().liveScene) GetScenarioState().liveScene->scenarioFile = static_cast<u32>(file);
}
i32 GetScenarioFile() { return GetScenarioState().liveScene ? static_cast<i32>(GetScenarioState().liveScene->scenarioFile) : -1; }
void SetScriptOffset(i32 offset) {
  if (GetScenarioState().liveScene) GetScenarioState().liveScene->scriptOffset = static_cast<u32>(offset);
}
i32 GetScriptOffset() { return GetScenarioState().liveScene ? static_cast<i32>(GetScenarioState().liveScene->scriptOffset) : -1; }
void SetScriptFileId(i32 id) {
  if (GetScenarioState().liveScene) GetScenarioState().liveScene->fileId = static_cast<u32>(id);
}
i32 GetScriptFileId() { return GetScenarioState().liveScene ? static_cast<i32>(GetScenarioState().liveScene->fileId) : -1; }
void SetScriptSourceLine(i32 line) {
  if (GetScenarioState().liveScene) GetScenarioState().liveScene->sourceLine = static_cast<u32>(line);
}
i32 GetScriptSourceLine() { return GetScenarioState().liveScene ? static_cast<i32>(GetScenarioState().liveScene->sourceLine) : -1; }

bool SetSceneTitle(const char* text, u32 length) {
  if (!GetScenarioState().liveScene || !text) return false;
  u32 n = 0;
  while (n < length && n < 34 && text[n]) ++n;
  std::memcpy(GetScenarioState().liveScene->sceneRecord, text, n);
  GetScenarioState().liveScene->sceneRecord[n] = 0;
  return true;
}

bool GetSceneTitle(char* out) {
  if (!GetScenarioState().liveScene || !out) return false;
  std::memcpy(out, GetScenarioState().liveScene->sceneRecord, 35);
  out[34] = 0;
  return true;
}

bool PushCallStack(u32 file, u32 offset) {
  if (!GetScenarioState().liveScene || GetScenarioState().liveScene->callDepth >= kCallStackSize) {
    TRACE_ERROR();
    return false;
  }
  GetScenarioState().liveScene->callFiles[GetScenarioState().liveScene->callDepth] = file;
  GetScenarioState().liveScene->callOffsets[GetScenarioState().liveScene->callDepth] = offset;
  ++GetScenarioState().liveScene->callDepth;
  return true;
}

bool PopCallStack(u32* file, u32* offset) {
  if (!GetScenarioState().liveScene || !file || !offset || GetScenarioState().liveScene->callDepth == 0) {
    TRACE_ERROR();
    return false;
  }
  --GetScenarioState().liveScene->callDepth;
  *file = GetScenarioState().liveScene->callFiles[GetScenarioState().liveScene->callDepth];
  *offset = GetScenarioState().liveScene->callOffsets[GetScenarioState().liveScene->callDepth];
  return true;
}

u32 GetCallStackDepth() { return GetScenarioState().liveScene ? GetScenarioState().liveScene->callDepth : 0; }

bool PushScene() {
  if (!GetScenarioState().liveScene || GetScenarioState().liveScene->sceneDepth >= kSceneStackSize) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(GetScenarioState().liveScene->sceneStack[GetScenarioState().liveScene->sceneDepth], GetScenarioState().liveScene->sceneRecord, kSceneRecordSize);
  ++GetScenarioState().liveScene->sceneDepth;
  return true;
}

bool PopScene() {
  if (!GetScenarioState().liveScene || GetScenarioState().liveScene->sceneDepth == 0) {
    TRACE_ERROR();
    return false;
  }
  --GetScenarioState().liveScene->sceneDepth;
  std::memcpy(GetScenarioState().liveScene->sceneRecord, GetScenarioState().liveScene->sceneStack[GetScenarioState().liveScene->sceneDepth], kSceneRecordSize);
  return true;
}

void ClearSceneStack() {
  if (GetScenarioState().liveScene) GetScenarioState().liveScene->sceneDepth = 0;
}
