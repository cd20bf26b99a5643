// The story's scene peer over the live save state.
#include <cstring>

#include "Game/SaveControl/ChapterHistory.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/SaveControl/LocalSaveNode.h"
#include "Game/SaveControl/LocalSaveNodeList.h"
#include "Game/SaveControl/LocalSaveStack.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/StoryPeers.h"
#include "LibApp/Trace.h"

bool LiveScene::HasSceneState() { return GetCurrentSaveNode() != nullptr; }

// A missing save node reads as depth 0, the same answer as an empty stack.
u32 LiveScene::GetSoundStackDepth() {
  LocalSaveNode* node = GetCurrentSaveNode();
  return node ? node->GetSoundDepth() : 0;
}

bool LiveScene::PushSound() {
  LocalSaveNode* node = GetCurrentSaveNode();
  return node && node->PushSound();
}

// False means either that no save node exists or that the node's own pop failed; the caller cannot
// tell the two apart.
bool LiveScene::PopSound(u32 mask, u32 time) {
  LocalSaveNode* node = GetCurrentSaveNode();
  return node && node->PopSound(mask, time);
}

void LiveScene::ClearSoundStack() {
  if (LocalSaveNode* node = GetCurrentSaveNode()) node->ClearSoundStack();
}

// The character number is itself the flag number, so characters 0 to 6 set flags 0 to 6.
void LiveScene::MarkVoiceCharacter(u32 character) {
  // Voices of no character (the narrator's category and beyond) mark nothing.
  if (character < 7) GlobalSave::SetFlag(character);
}

// The leading :: here and in the members below picks the free function; without it the name would
// resolve to the member itself.
void LiveScene::SetSaveKind(u32 kind) { ::SetSaveKind(static_cast<i32>(kind)); }
void LiveScene::SetSceneOpened(u32 bit) { GlobalSave::SetSceneOpened(bit); }
void LiveScene::AddClearFlags(u32 bits) { GlobalSave::AddClearFlags(bits); }
void LiveScene::MarkFilePlayed(u32 file) { MarkScriptPosPlayed(file); }
void LiveScene::MarkFileSeen(u32 file) { MarkScriptPosSeen(file); }
bool LiveScene::PushSavePoint(u32 kind) { return PushLocalSaveStack(kind); }
u32 LiveScene::GetPlayMode() { return GetSaveModeKind(); }
void LiveScene::SetPlayMode(u32 mode) { SetSaveModeKind(mode); }
u32 LiveScene::GetSaveNodePosition() { return ::GetSaveNodePosition(); }

// Nodes go one at a time and the first failure stops the loop, so those already popped stay
// popped. A count of 0 succeeds without touching anything.
bool LiveScene::PopSaveNodes(u32 count) {
  for (u32 i = 0; i < count; ++i)
    if (!::PopSaveNodes(true)) return false;
  return true;
}

bool LiveScene::PopAllSaveNodes() { return ::PopAllSaveNodes(); }

// The range test runs before the shift, since shifting a 32-bit value by 32 or more is undefined.
// A permission word of 4 answers true for bit 2 only.
bool LiveScene::GetSaveLoadPermission(u32 bit) { return bit < 32 && ((::GetSaveLoadPermission() >> bit) & 1) != 0; }

bool LiveScene::AddTextHistoryEntry(const AdvTextInfoPack* pack) { return ::AddTextHistoryEntry(pack); }

// Commits only at position 0 with at least two nodes. In other cases there is nothing to do and
// that counts as success, so false always means a failed commit.
bool LiveScene::CommitTextSavePoint() {
  if (::GetSaveNodePosition() != 0 || GetSaveNodeCount() < 2) return true;
  if (CommitSaveNode()) return true;
  TRACE_ERROR();
  return false;
}

bool LiveScene::SetTextScale(u32 percent) { return ::SetTextScale(static_cast<i32>(percent)); }

// Bit 0 of which sets the first colour, bit 1 the second and third together; a colour whose bit is
// clear keeps its value.
void LiveScene::SetTextColours(u32 a, u32 b, u32 c, u32 which) {
  if (which & 1) SetTextParamA(a);
  if (which & 2) {
    SetTextParamB(b);
    SetTextParamC(c);
  }
}

bool LiveScene::ResetLiveSaveState() {
  // The least scene state (a position without the save state) only clears.
  if (!GetLiveChapterHistory()) {
    ClearLiveSceneState();
    return HasLiveSceneState();
  }
  return ::ResetLiveSaveState();
}
bool LiveScene::ResetSavePoints() { return ResetLocalSaveStack(); }
bool LiveScene::ApplyLoadedSave() { return ::ApplyLoadedSave(); }
u32 LiveScene::GetChapterState() { return ::GetChapterState(); }
void LiveScene::SetChapterState(u32 value) { ::SetChapterState(value); }

// out needs room for at least the terminating zero, which is written when there is no text to
// fetch.
void LiveScene::GetChapterText(char* out) {
  if (!::GetChapterText(out)) out[0] = 0;
}

// text must be a zero-terminated string, not null; the length passed on leaves out the zero.
void LiveScene::SetChapterText(const char* text) {
  ::SetChapterText(text, static_cast<u32>(std::strlen(text)));
}

void LiveScene::SetChapterPosition(u32 file, u32 label) { ::SetChapterPosition(file, label); }

void LiveScene::SetSceneTitle(const char* text) {
  ::SetSceneTitle(text, static_cast<u32>(std::strlen(text)));
}

bool LiveScene::IsChapterHistoryAhead() { return CopyHistoryToChapter(); }
bool LiveScene::StampAndStoreChapter() { return ::StampAndStoreChapter(); }
void LiveScene::ClearChapterHistory() { ::ClearChapterHistory(); }
