// The least form of the live scene state that the scenario engine needs so
// far: the script position and the scene and call stacks of the position
// record. The full live node (display objects, sounds, text packs, face)
// replaces the storage behind these accessors; the accessors stay.
#pragma once
#include "LibApp/Types.h"

inline constexpr u32 kSceneRecordSize = 37;
inline constexpr u32 kSceneStackSize = 10;
inline constexpr u32 kCallStackSize = 20;

struct ScenePositionRecord {
  char sceneRecord[kSceneRecordSize];  // scene title (34 characters and its zero) and one travelling byte
  u32 reserved[4];
  u8 reservedByte;
  u32 scenarioFile;  // 0xFFFFFFFF none
  u32 scriptOffset;
  u32 fileId;
  u32 sourceLine;
  char sceneStack[kSceneStackSize][kSceneRecordSize];
  u32 sceneDepth;
  u32 callFiles[kCallStackSize];
  u32 callOffsets[kCallStackSize];
  u32 callDepth;
};

// Makes or drops the live state; every accessor below tolerates its absence.
bool CreateLiveSceneState();
void ReleaseLiveSceneState();
bool HasLiveSceneState();
// New-game position: no file, offset 0, empty stacks.
void ClearLiveSceneState();
ScenePositionRecord* GetLivePositionRecord();

void SetScenarioFile(i32 file);
i32 GetScenarioFile();
void SetScriptOffset(i32 offset);
i32 GetScriptOffset();
void SetScriptFileId(i32 id);
i32 GetScriptFileId();
void SetScriptSourceLine(i32 line);
i32 GetScriptSourceLine();

bool SetSceneTitle(const char* text, u32 length);
bool GetSceneTitle(char* out);

bool PushCallStack(u32 file, u32 offset);
bool PopCallStack(u32* file, u32* offset);
u32 GetCallStackDepth();
bool PushScene();
bool PopScene();
void ClearSceneStack();
