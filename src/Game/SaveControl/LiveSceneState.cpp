/*
 * Keeps the running story's position, text settings, link data and text history in one live node,
 * the one GetCurrentSaveNode() returns. CreateLiveSceneState() must build that node first; until
 * then getters answer with a fallback value and setters ignore the call or return false. Most of
 * the data lies in the node's position record, which also holds two fixed-size stacks: one of
 * script return points and one of scene titles. The text accessors go to the node's text pack
 * instead, and finished packs can be copied into its history. Pointers handed out lead straight
 * into the node, so they should be fetched again after the state is rebuilt.
 */
#include "Game/SaveControl/LiveSceneState.h"

#include <cstring>

#include "Game/AdvFace/AdvFace.h"
#include "Game/EngineContext.h"
#include "Game/FaceDisplay.h"
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/TextControl/FontTable.h"
#include "LibApp/Trace.h"

namespace {

// The node is looked up on each call and not cached here, so the accessors follow a node that is
// replaced.
LocalSaveNode* Live() { return GetCurrentSaveNode(); }
ScenePositionRecord* Pos() {
  LocalSaveNode* node = Live();
  return node ? &node->m_position : nullptr;
}
AdvTextInfoPack* Pack() {
  LocalSaveNode* node = Live();
  return node ? &node->m_textPack : nullptr;
}
// Pack accessors that use this log a missing node, while those on the position record and plain
// Pack() stay silent about it.
AdvTextInfoPack* TracedPack() {
  AdvTextInfoPack* pack = Pack();
  if (!pack) TRACE_ERROR();
  return pack;
}

}  // namespace

bool CreateLiveSceneState() {
  // The old state goes first, because the new history list is stored in the same sceneHistory
  // member.
  ReleaseLiveSceneState();
  SaveState& save = GetSaveState();
  save.sceneHistory = std::make_unique<LocalSaveNodeList>();
  if (!save.sceneHistory->Create(0, 0, nullptr, false, 0)) {
    TRACE_ERROR();
    // A list whose Create failed is dropped, so no half-built history remains in the save state.
    save.sceneHistory.reset();
    return false;
  }
  // The order matters: ClearLiveSceneState() reaches the record through GetCurrentSaveNode() and
  // quietly does nothing when that gives null, so the node is refreshed before the defaults are
  // written.
  RefreshLiveNode();
  ClearLiveSceneState();
  // Faces are shown by the save-point kind of this state, unless a provider
  // was handed in already.
  if (!Engine().face->saveKind.IsSet()) Engine().face->saveKind.Set(&save.saveKind);
  // The live face and its action registry come with the live state.
  return CreateFaceController();
}

void ReleaseLiveSceneState() {
  LocalSaveUtilityRelease();
  ReleaseFaceController();
}
bool HasLiveSceneState() { return Live() != nullptr; }
ScenePositionRecord* GetLivePositionRecord() { return Pos(); }
SceneLinkRecord* GetLiveLinkRecord() { return Live() ? &Live()->m_link : nullptr; }

void ClearLiveSceneState() {
  ScenePositionRecord* p = Pos();
  if (!p) return;
  // Zeroing the whole record also empties both stacks, since their depths lie inside it. The
  // fields whose neutral value is not 0 are set afterwards. The node's link, text pack and history
  // are not touched.
  std::memset(p, 0, sizeof *p);
  p->reserved[2] = 0xFFFFFFFFu;
  p->scenarioFile = 0xFFFFFFFFu;
  // The text defaults of a new game.
  p->textScale = 100;
  p->textColourA = 0xFFFFFF;
}

void SetScenarioFile(i32 file) {
  if (ScenePositionRecord* p = Pos()) p->scenarioFile = static_cast<u32>(file);
}
// The result is -1 both without a node and when no file is set, because the stored 0xFFFFFFFF
// turns into -1 as a signed value.
i32 GetScenarioFile() { return Pos() ? static_cast<i32>(Pos()->scenarioFile) : -1; }
void SetScriptOffset(i32 offset) {
  if (ScenePositionRecord* p = Pos()) p->scriptOffset = static_cast<u32>(offset);
}
i32 GetScriptOffset() { return Pos() ? static_cast<i32>(Pos()->scriptOffset) : -1; }
void SetScriptFileId(i32 id) {
  if (ScenePositionRecord* p = Pos()) p->fileId = static_cast<u32>(id);
}
i32 GetScriptFileId() { return Pos() ? static_cast<i32>(Pos()->fileId) : -1; }
void SetScriptSourceLine(i32 line) {
  if (ScenePositionRecord* p = Pos()) p->sourceLine = static_cast<u32>(line);
}
i32 GetScriptSourceLine() { return Pos() ? static_cast<i32>(Pos()->sourceLine) : -1; }

bool SetSceneTitle(const char* text, u32 length) {
  ScenePositionRecord* p = Pos();
  if (!p || !text) return false;
  CopyTextField(p->sceneRecord, kSceneTitleLength, text, length);
  return true;
}

bool GetSceneTitle(char* out) {
  ScenePositionRecord* p = Pos();
  if (!p || !out) return false;
  // Takes the 34 title bytes and the one after them, 35 in all; what follows the title in the
  // record is not handed out.
  std::memcpy(out, p->sceneRecord, kSceneTitleLength + 1);
  out[kSceneTitleLength] = 0;
  return true;
}

bool SetSaveKind(i32 kind) {
  ScenePositionRecord* p = Pos();
  if (!p) return false;
  p->saveKind = static_cast<u32>(kind);
  return true;
}
i32 GetSaveKind() { return Pos() ? static_cast<i32>(Pos()->saveKind) : -1; }

const char* GetSaveKindName(i32 kind) {
  switch (kind) {
    case 0: return "通常";
    case 1: return "通常イベント";
    case 2: return "えっちイベント";
    default: return "invalid";
  }
}

bool PushCallStack(u32 file, u32 offset) {
  ScenePositionRecord* p = Pos();
  // callDepth is the index of the next free slot. At depth 19 the entry goes into slot 19 and the
  // depth becomes 20; the next push is refused and changes nothing.
  if (!p || p->callDepth >= kCallStackSize) {
    TRACE_ERROR();
    return false;
  }
  p->callFiles[p->callDepth] = file;
  p->callOffsets[p->callDepth] = offset;
  ++p->callDepth;
  return true;
}

bool PopCallStack(u32* file, u32* offset) {
  ScenePositionRecord* p = Pos();
  // Everything is tested before the depth moves, so a refused pop leaves both outputs and the
  // stack alone. At depth 0 the unsigned decrement would wrap, and a depth above 20 would read
  // past the arrays.
  if (!p || !file || !offset || p->callDepth == 0 || p->callDepth > kCallStackSize) {
    TRACE_ERROR();
    return false;
  }
  --p->callDepth;
  *file = p->callFiles[p->callDepth];
  *offset = p->callOffsets[p->callDepth];
  return true;
}

u32 GetCallStackDepth() { return Pos() ? Pos()->callDepth : 0; }

bool PushScene() {
  ScenePositionRecord* p = Pos();
  if (!p || p->sceneDepth >= kSceneStackSize) {
    TRACE_ERROR();
    return false;
  }
  // Saves a copy of the current scene record; the record itself stays in force until it is
  // overwritten, and PopScene() brings the copy back.
  std::memcpy(p->sceneStack[p->sceneDepth], p->sceneRecord, kSceneRecordSize);
  ++p->sceneDepth;
  return true;
}

bool PopScene() {
  ScenePositionRecord* p = Pos();
  if (!p || p->sceneDepth == 0 || p->sceneDepth > kSceneStackSize) {
    TRACE_ERROR();
    return false;
  }
  --p->sceneDepth;
  std::memcpy(p->sceneRecord, p->sceneStack[p->sceneDepth], kSceneRecordSize);
  return true;
}

void ClearSceneStack() {
  if (ScenePositionRecord* p = Pos()) p->sceneDepth = 0;
}

bool SetNodeEntry(const SceneLinkRecord* record) {
  SceneLinkRecord* link = GetLiveLinkRecord();
  if (!link || !record) {
    TRACE_ERROR();
    return false;
  }
  // The whole record is overwritten next, so the label, flag and arrival link are set aside here
  // and put back afterwards. The pending link, target fields and label id come from the caller.
  SceneLinkRecord kept = *link;
  *link = *record;
  std::memcpy(link->label, kept.label, kLinkLabelSize);
  link->flag = kept.flag;
  link->arrivalLink = kept.arrivalLink;
  return true;
}

i32 GetTextScale() { return Pos() ? static_cast<i32>(Pos()->textScale) : -1; }
bool SetTextScale(i32 value) {
  ScenePositionRecord* p = Pos();
  // Out-of-range values are refused, not clamped: 9 returns false and the old scale stays, 10 is
  // accepted.
  if (!p || value < 10 || value > 1000) return false;
  p->textScale = static_cast<u32>(value);
  return true;
}
u32 GetTextParamA() { return Pos() ? Pos()->textColourA : 0; }
void SetTextParamA(u32 value) {
  if (ScenePositionRecord* p = Pos()) p->textColourA = value;
}
u32 GetTextParamB() { return Pos() ? Pos()->textColourB : 0; }
void SetTextParamB(u32 value) {
  if (ScenePositionRecord* p = Pos()) p->textColourB = value;
}
u32 GetTextParamC() { return Pos() ? Pos()->textColourC : 0; }
void SetTextParamC(u32 value) {
  if (ScenePositionRecord* p = Pos()) p->textColourC = value;
}
i32 GetTextWindowIndex() { return Pos() ? static_cast<i32>(Pos()->textWindow) : -1; }
bool SetTextWindowIndex(i32 index) {
  ScenePositionRecord* p = Pos();
  if (!p || index != 0) return false;
  p->textWindow = 0;
  return true;
}

// A node holds a single pack, so the array and the current pack are the same pointer.
AdvTextInfoPack* GetTextPackArray() { return Pack(); }
AdvTextInfoPack* GetCurrentTextPack() { return Pack(); }
TextRuby* GetTextRuby() {
  AdvTextInfoPack* pack = TracedPack();
  return pack ? &pack->standingRuby : nullptr;
}
TextFont* GetTextFont() {
  AdvTextInfoPack* pack = TracedPack();
  return pack ? &pack->fonts : nullptr;
}
TextIndent* GetTextIndent() {
  AdvTextInfoPack* pack = TracedPack();
  return pack ? &pack->indents : nullptr;
}
u32 GetTextMode() {
  AdvTextInfoPack* pack = TracedPack();
  return pack ? pack->GetTextMode() : 0;
}
bool SetTextMode(u32 mode) {
  AdvTextInfoPack* pack = TracedPack();
  return pack && pack->SetTextMode(mode);
}
bool IsAutoPageFeed() {
  AdvTextInfoPack* pack = TracedPack();
  return pack && pack->IsAutoPageFeed();
}
bool SetAutoPageFeed(bool on) {
  AdvTextInfoPack* pack = TracedPack();
  return pack && pack->SetAutoPageFeed(on);
}
bool IsShowName() {
  AdvTextInfoPack* pack = TracedPack();
  return pack && pack->IsShowName();
}
bool SetShowName(bool on) {
  AdvTextInfoPack* pack = TracedPack();
  return pack && pack->SetShowName(on);
}
bool SetTypingMode(u8 mode) {
  AdvTextInfoPack* pack = TracedPack();
  return pack && pack->SetTypingMode(mode);
}
i32 GetTextPackState() {
  AdvTextInfoPack* pack = TracedPack();
  return pack ? static_cast<i32>(pack->showing) : -1;
}
bool SetTextPackState(u32 value) {
  AdvTextInfoPack* pack = TracedPack();
  if (!pack) return false;
  pack->showing = value;
  return true;
}

bool GetCurrentFontName(char* out, u32 size) {
  // A live node is required although the name comes from entry 0 of the font table and not from
  // the node.
  if (!out || size == 0 || !Live()) return false;
  const FontEntry* entry = FontTableFind(0);
  if (!entry) return false;
  // Passing size - 1 keeps one byte of the buffer back for the ending zero.
  CopyTextField(out, size - 1, entry->faceName, sizeof entry->faceName);
  return true;
}

u32 GetBustupLayer() { return Pos() ? Pos()->bustupLayer : 0; }
bool SetBustupLayer(u32 value) {
  ScenePositionRecord* p = Pos();
  if (!p) return false;
  // Higher bits are dropped without an error: 17 is stored as 1 and the call still returns true.
  p->bustupLayer = value & 15;
  return true;
}

bool AddTextHistoryEntry(const AdvTextInfoPack* pack) {
  LocalSaveNode* node = Live();
  // A full history refuses the new entry and does not push out the oldest. With 30 slots the last
  // one filled is slot 28, which brings the count to 29.
  if (!node || !pack || node->m_historyCount + 1 >= kTextHistorySlots) return false;
  node->m_history[node->m_historyCount].Copy(pack);
  ++node->m_historyCount;
  return true;
}

void ClearTextHistoryEntries() {
  LocalSaveNode* node = Live();
  if (!node) return;
  // The second bound keeps the loop inside the array even if the count is larger than the number
  // of slots.
  for (u32 i = 0; i < node->m_historyCount && i < kTextHistorySlots; ++i) node->m_history[i].Reset();
  node->m_historyCount = 0;
}

u32 GetTextHistoryCount() { return Live() ? Live()->m_historyCount : 0; }
AdvTextInfoPack* GetTextHistoryEntry(u32 index) {
  LocalSaveNode* node = Live();
  // Only slots below the count are given out; the pointer refers to the node's own entry, not to a
  // copy.
  return node && index < node->m_historyCount ? &node->m_history[index] : nullptr;
}
