#include "Game/SaveControl/LiveSceneState.h"

#include <cstring>
#include <memory>

#include "LibApp/Trace.h"

namespace {

std::unique_ptr<ScenePositionRecord> g_live;

}  // namespace

bool CreateLiveSceneState() {
  g_live = std::make_unique<ScenePositionRecord>();
  ClearLiveSceneState();
  return true;
}

void ReleaseLiveSceneState() { g_live.reset(); }
bool HasLiveSceneState() { return g_live != nullptr; }
ScenePositionRecord* GetLivePositionRecord() { return g_live.get(); }

void ClearLiveSceneState() {
  if (!g_live) return;
  std::memset(g_live.get(), 0, sizeof *g_live);
  g_live->reserved[2] = 0xFFFFFFFFu;
  g_live->scenarioFile = 0xFFFFFFFFu;
}

void SetScenarioFile(i32 file) {
  if (g_live) g_live->scenarioFile = static_cast<u32>(file);
}
i32 GetScenarioFile() { return g_live ? static_cast<i32>(g_live->scenarioFile) : -1; }
void SetScriptOffset(i32 offset) {
  if (g_live) g_live->scriptOffset = static_cast<u32>(offset);
}
i32 GetScriptOffset() { return g_live ? static_cast<i32>(g_live->scriptOffset) : -1; }
void SetScriptFileId(i32 id) {
  if (g_live) g_live->fileId = static_cast<u32>(id);
}
i32 GetScriptFileId() { return g_live ? static_cast<i32>(g_live->fileId) : -1; }
void SetScriptSourceLine(i32 line) {
  if (g_live) g_live->sourceLine = static_cast<u32>(line);
}
i32 GetScriptSourceLine() { return g_live ? static_cast<i32>(g_live->sourceLine) : -1; }

bool SetSceneTitle(const char* text, u32 length) {
  if (!g_live || !text) return false;
  u32 n = 0;
  while (n < length && n < 34 && text[n]) ++n;
  std::memcpy(g_live->sceneRecord, text, n);
  g_live->sceneRecord[n] = 0;
  return true;
}

bool GetSceneTitle(char* out) {
  if (!g_live || !out) return false;
  std::memcpy(out, g_live->sceneRecord, 35);
  out[34] = 0;
  return true;
}

bool PushCallStack(u32 file, u32 offset) {
  if (!g_live || g_live->callDepth >= kCallStackSize) {
    TRACE_ERROR();
    return false;
  }
  g_live->callFiles[g_live->callDepth] = file;
  g_live->callOffsets[g_live->callDepth] = offset;
  ++g_live->callDepth;
  return true;
}

bool PopCallStack(u32* file, u32* offset) {
  if (!g_live || !file || !offset || g_live->callDepth == 0) {
    TRACE_ERROR();
    return false;
  }
  --g_live->callDepth;
  *file = g_live->callFiles[g_live->callDepth];
  *offset = g_live->callOffsets[g_live->callDepth];
  return true;
}

u32 GetCallStackDepth() { return g_live ? g_live->callDepth : 0; }

bool PushScene() {
  if (!g_live || g_live->sceneDepth >= kSceneStackSize) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(g_live->sceneStack[g_live->sceneDepth], g_live->sceneRecord, kSceneRecordSize);
  ++g_live->sceneDepth;
  return true;
}

bool PopScene() {
  if (!g_live || g_live->sceneDepth == 0) {
    TRACE_ERROR();
    return false;
  }
  --g_live->sceneDepth;
  std::memcpy(g_live->sceneRecord, g_live->sceneStack[g_live->sceneDepth], kSceneRecordSize);
  return true;
}

void ClearSceneStack() {
  if (g_live) g_live->sceneDepth = 0;
}
