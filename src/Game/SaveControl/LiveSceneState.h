// The records of a scene-state node that the scenario engine reads and
// writes, and the accessors on the live node. Every accessor tolerates the
// absence of a live node and reports the value its comment gives.
#pragma once
#include "LibApp/Types.h"

class AdvTextInfoPack;
class TextRuby;
class TextFont;
class TextIndent;

inline constexpr u32 kSceneRecordSize = 37;
inline constexpr u32 kSceneTitleLength = 34;
inline constexpr u32 kSceneStackSize = 10;
inline constexpr u32 kCallStackSize = 20;
inline constexpr u32 kLinkLabelSize = 64;

struct ScenePositionRecord {
  char sceneRecord[kSceneRecordSize];  // scene title (34 characters and its zero) and one travelling byte
  u32 reserved[4];
  u8 reservedByte;
  u32 scenarioFile;  // 0xFFFFFFFF none
  u32 scriptOffset;  // from the start of the command area
  u32 fileId;
  u32 sourceLine;    // the fifth reserved word: the running command's source line, for error reports
  u32 saveKind;      // 0 normal, 1 normal event, 2 adult event
  u32 reserved6;
  u32 reserved7;
  u32 textScale;     // percent, 10..1000
  u32 textColourA;
  u32 textColourB;
  u32 textColourC;
  u32 reserved8;
  u32 textWindow;    // only 0 exists
  u32 bustupLayer;   // low 4 bits
  char sceneStack[kSceneStackSize][kSceneRecordSize];
  u32 sceneDepth;
  u32 callFiles[kCallStackSize];
  u32 callOffsets[kCallStackSize];
  u32 callDepth;
};

// The pending link jump of a node and the link that led to it.
struct SceneLinkRecord {
  char label[kLinkLabelSize];  // "???" until a link names it
  u8 flag;
  u32 pendingLink;
  u32 arrivalLink;
  u32 targetFile;
  u32 targetOffset;
  u32 targetFileId;
  u32 labelId;  // 0xFFFFFFFF none
  u8 reserved[14];
  u16 reservedWord;
};

// A live node of the records above alone, for the story's position without
// the save state (display objects and sounds stay with their own owners and
// are left as they are); LocalSaveUtilityInit makes the full one. Replaces an
// existing state.
bool CreateLiveSceneState();
void ReleaseLiveSceneState();
bool HasLiveSceneState();
// New-game position of the live node: no file, offset 0, empty stacks, the
// default text size and colour.
void ClearLiveSceneState();
ScenePositionRecord* GetLivePositionRecord();
SceneLinkRecord* GetLiveLinkRecord();

void SetScenarioFile(i32 file);   // without a node: ignored
i32 GetScenarioFile();            // -1
void SetScriptOffset(i32 offset);
i32 GetScriptOffset();            // -1
void SetScriptFileId(i32 id);
i32 GetScriptFileId();            // -1
void SetScriptSourceLine(i32 line);
i32 GetScriptSourceLine();        // -1

// At most 34 bytes (fewer when length is smaller), cut at a character boundary.
bool SetSceneTitle(const char* text, u32 length);
bool GetSceneTitle(char* out);  // 35 bytes
bool SetSaveKind(i32 kind);
i32 GetSaveKind();  // -1
const char* GetSaveKindName(i32 kind);

bool PushCallStack(u32 file, u32 offset);  // false at depth 20
bool PopCallStack(u32* file, u32* offset);
u32 GetCallStackDepth();
bool PushScene();  // false at depth 10
bool PopScene();
void ClearSceneStack();
// Takes the link record into the live node, keeping its label, flag byte and arrival word.
bool SetNodeEntry(const SceneLinkRecord* record);

i32 GetTextScale();  // -1
bool SetTextScale(i32 value);  // 10..1000
u32 GetTextParamA();
void SetTextParamA(u32 value);
u32 GetTextParamB();
void SetTextParamB(u32 value);
void SetTextParamC(u32 value);
u32 GetTextParamC();
i32 GetTextWindowIndex();  // -1
bool SetTextWindowIndex(i32 index);  // only 0
AdvTextInfoPack* GetTextPackArray();
AdvTextInfoPack* GetCurrentTextPack();
TextRuby* GetTextRuby();
TextFont* GetTextFont();
TextIndent* GetTextIndent();
u32 GetTextMode();
bool SetTextMode(u32 mode);
bool IsAutoPageFeed();
bool SetAutoPageFeed(bool on);
bool IsShowName();
bool SetShowName(bool on);
bool SetTypingMode(u8 mode);
i32 GetTextPackState();  // -1
bool SetTextPackState(u32 value);
bool GetCurrentFontName(char* out, u32 size);
u32 GetBustupLayer();
bool SetBustupLayer(u32 value);  // keeps value & 15
// Copies the pack into the next history slot while count + 1 < 30.
bool AddTextHistoryEntry(const AdvTextInfoPack* pack);
void ClearTextHistoryEntries();
u32 GetTextHistoryCount();
AdvTextInfoPack* GetTextHistoryEntry(u32 index);
