// The live scene state, its scene history, the rollback ring and the
// chapter history: accessors, limits and the moves between live and stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/AdvFace/AdvFace.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "Platform/File.h"
#include "support/Bytes.h"
#include "SaveFixture.h"

namespace {

// The fallback depends on the return type: signed getters give -1, unsigned ones 0, pointers null,
// and setters that report a result give false. The names of the save kinds come without a node,
// and an unknown kind is named "invalid".
TEST(LiveSceneAccessorsTest, WithoutALiveNodeEveryAccessorGivesItsFallback) {
  ASSERT_EQ(GetCurrentSaveNode(), nullptr);
  // These two setters return nothing, so the -1 read back below is the only sign that they stored
  // nothing.
  SetScenarioFile(3);
  SetScriptOffset(12);
  EXPECT_EQ(GetScenarioFile(), -1);
  EXPECT_EQ(GetScriptOffset(), -1);
  EXPECT_EQ(GetScriptFileId(), -1);
  EXPECT_EQ(GetSaveKind(), -1);
  EXPECT_EQ(GetTextScale(), -1);
  EXPECT_EQ(GetTextWindowIndex(), -1);
  EXPECT_EQ(GetTextPackState(), -1);
  EXPECT_EQ(GetTextParamA(), 0u);
  EXPECT_EQ(GetBustupLayer(), 0u);
  EXPECT_FALSE(SetSceneTitle("x", 1));
  EXPECT_FALSE(SetTextScale(100));
  EXPECT_FALSE(SetBustupLayer(3));
  EXPECT_FALSE(PushCallStack(1, 2));
  EXPECT_FALSE(PushScene());
  EXPECT_EQ(GetCurrentTextPack(), nullptr);
  EXPECT_EQ(GetTextRuby(), nullptr);
  EXPECT_EQ(GetFaceController(), nullptr);
  EXPECT_FALSE(PushSaveNode());
  EXPECT_STREQ(GetSaveKindName(1), "通常イベント");
  EXPECT_STREQ(GetSaveKindName(3), "invalid");
}

TEST(LiveSceneAccessorsTest, TextFieldsStopAtTheirLimitsAndNeverSplitACharacter) {
  ASSERT_TRUE(CreateLiveSceneState());
  const std::string forty(40, 'a');
  char out[200];
  ASSERT_TRUE(SetSceneTitle(forty.c_str(), 40));
  ASSERT_TRUE(GetSceneTitle(out));
  // The title field takes 34 bytes, so the last six of the forty are cut off.
  EXPECT_EQ(std::strlen(out), 34u);
  // 33 single bytes then a double-byte character: it would end at 35, so it goes.
  const std::string split = std::string(33, 'b') + "あ";
  ASSERT_TRUE(SetSceneTitle(split.c_str(), static_cast<u32>(split.size())));
  ASSERT_TRUE(GetSceneTitle(out));
  EXPECT_EQ(std::string(out), std::string(33, 'b'));
  struct Case {
    bool (*set)(const char*, u32);
    const char* field;
    u32 limit;
  };
  LocalSaveHeader& h = GetLocalSaveHeader();
  const Case cases[] = {{SetSaveTitle, h.title, 36}, {SetSaveComment, h.comment, 64}, {SetChapterText, h.chapterText, 128}};
  const std::string longText(200, 'c');
  for (const Case& c : cases) {
    ASSERT_TRUE(c.set(longText.c_str(), 200));
    EXPECT_EQ(std::strlen(c.field), c.limit);
    // Full-width characters only: an odd limit would split the last one.
    std::string wide;
    // Seventy double-byte characters are 140 bytes, more than the largest limit of 128, so each of
    // the three fields has to cut.
    for (int i = 0; i < 70; ++i) wide += "字";
    ASSERT_TRUE(c.set(wide.c_str(), static_cast<u32>(wide.size())));
    EXPECT_EQ(std::strlen(c.field), c.limit & ~1u);
    // The length given stops the copy too.
    ASSERT_TRUE(c.set("abcdef", 3));
    // The field held a full-length text just before, so this also shows that the shorter copy is
    // terminated and nothing of the old text shows.
    EXPECT_STREQ(c.field, "abc");
  }
  ReleaseLiveSceneState();
}

TEST(LiveSceneAccessorsTest, StacksAndValuesKeepTheirLimits) {
  ASSERT_TRUE(CreateLiveSceneState());
  // File and offset differ from entry to entry, so the pop below can tell which one it got: the
  // last, 19 with 19 * 12 = 228.
  for (u32 i = 0; i < kCallStackSize; ++i) ASSERT_TRUE(PushCallStack(i, i * 12));
  EXPECT_FALSE(PushCallStack(99, 99));
  EXPECT_EQ(GetCallStackDepth(), 20u);
  u32 file = 0, offset = 0;
  ASSERT_TRUE(PopCallStack(&file, &offset));
  EXPECT_EQ(file, 19u);
  EXPECT_EQ(offset, 228u);
  // Both outputs are required; a null one is refused although entries remain on the stack.
  EXPECT_FALSE(PopCallStack(nullptr, &offset));
  for (u32 i = 0; i < kSceneStackSize; ++i) ASSERT_TRUE(PushScene());
  EXPECT_FALSE(PushScene());
  // Both values just outside the range are refused, 9 below and 1001 above; 1000 itself is
  // accepted.
  EXPECT_FALSE(SetTextScale(9));
  EXPECT_FALSE(SetTextScale(1001));
  EXPECT_TRUE(SetTextScale(1000));
  EXPECT_FALSE(SetTextWindowIndex(1));
  EXPECT_TRUE(SetBustupLayer(0x25));
  // Only the low bits of the layer are kept: 0x25 loses its 0x20 and leaves 5. The setter still
  // reports success.
  EXPECT_EQ(GetBustupLayer(), 5u);
  AdvTextInfoPack pack;
  pack.voiceId = 1;
  // Forty entries are added, but the count stops at 29; adding more is no error.
  for (int i = 0; i < 40; ++i) AddTextHistoryEntry(&pack);
  EXPECT_EQ(GetTextHistoryCount(), 29u);
  ClearTextHistoryEntries();
  EXPECT_EQ(GetTextHistoryCount(), 0u);
  // Script positions run from 0 to 119, so 120 is the first one refused.
  EXPECT_FALSE(MarkScriptPosSeen(120));
  EXPECT_TRUE(MarkScriptPosPlayed(119));
  EXPECT_EQ(GetScriptPosMark(119), 1u);
  // Kind 3 is out of range. The permission read below follows from the kind that was set: 0 for
  // recollection, 3 for extra.
  EXPECT_FALSE(SetSaveModeKind(3));
  EXPECT_TRUE(SetSaveModeKind(kPlayModeRecollect));
  EXPECT_EQ(GetSaveLoadPermission(), 0u);
  EXPECT_TRUE(SetSaveModeKind(kPlayModeExtra));
  EXPECT_EQ(GetSaveLoadPermission(), 3u);
  // The live state is process-wide and the plain tests have no fixture to drop it, so each
  // releases it at its end; the fallback test above relies on there being no node.
  ReleaseLiveSceneState();
}

TEST(PlayTimeTest, StampsAddTheElapsedTicksAndAWrapCostsOneMillisecond) {
  LocalSaveHeader h{};
  h.stampTick = 1000;
  StampPlayTime(&h, 4500);
  EXPECT_EQ(h.playTime, 3500u);
  EXPECT_EQ(h.stampTick, 4500u);
  // The tick counter wraps between the stamps: from 0xFFFFFF00 to 0x100 are 0x200 ticks, of which
  // 0x1FF are counted. The play time goes from 3500 to 4011.
  h.stampTick = 0xFFFFFF00u;
  StampPlayTime(&h, 0x100);
  EXPECT_EQ(h.playTime, 3500u + 0x200 - 1);
}

// Adds nothing to SaveWorld; it gives the tests below a suite name of their own.
class SceneStateTest : public SaveWorld {};

// The fixture has already started a new game, so the test only reads: one live node, at file 0,
// with the default text and layer values.
TEST_F(SceneStateTest, ANewGameStartsAtTheReleaseEntryDefaults) {
  LocalSaveNode* node = GetCurrentSaveNode();
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->IsLive());
  EXPECT_EQ(GetScenarioFile(), 0);
  // No label database: the start offset is 0.
  EXPECT_EQ(GetScriptOffset(), 0);
  EXPECT_EQ(GetTextScale(), 100);
  EXPECT_EQ(GetTextParamA(), 0xFFFFFFu);
  EXPECT_EQ(GetBustupLayer(), 5u);
  EXPECT_EQ(node->m_position.reserved[2], 0xFFFFFFFFu);
  EXPECT_EQ(GetLocalSaveHeader().chapterState, 0xFFFFFFFFu);
  EXPECT_NE(GetLocalSaveHeader().startTime, 0u);
  EXPECT_EQ(GetSaveNodeCount(), 1u);
}

TEST_F(SceneStateTest, LinksMoveThroughTheHistoryAndBackWithTheirScenes) {
  ASSERT_TRUE(FrameWith([&] { BuildStage(); }));
  ASSERT_TRUE(Frame());
  // A snapshot to compare with later, once after the push and once after the return.
  const std::vector<u8> rootStage = StageImage();
  SetSceneTitle("root", 4);
  SceneLinkRecord link{};
  std::memcpy(link.label, "ignored", 8);
  // The pending link becomes the arrival link of the node that is pushed, where the pending one
  // starts again at 0.
  link.pendingLink = 77;
  link.targetFile = 2;
  link.targetOffset = 48;
  link.targetFileId = 2;
  ASSERT_TRUE(SetNodeEntry(&link));
  EXPECT_STREQ(GetLiveLinkRecord()->label, "");  // the label text is the node's own
  // The push takes its file and offset from the entry set above, so the new scene starts in file 2
  // at 48.
  ASSERT_TRUE(PushSaveNode());
  EXPECT_EQ(GetSaveNodeCount(), 2u);
  EXPECT_EQ(GetSaveNodePosition(), 1u);
  EXPECT_EQ(GetScenarioFile(), 2);
  EXPECT_EQ(GetScriptOffset(), 48);
  EXPECT_EQ(GetLiveLinkRecord()->arrivalLink, 77u);
  EXPECT_EQ(GetLiveLinkRecord()->pendingLink, 0u);
  EXPECT_EQ(GetLiveLinkRecord()->labelId, 0xFFFFFFFFu);
  // The new scene keeps the state in which the link was followed.
  EXPECT_EQ(StageImage(), rootStage);
  // Changes both the stage and the title of the second scene; without that, the return to the root
  // could not be told from no change at all.
  ASSERT_TRUE(FrameWith([&] { GetObjectManager()->DeleteObjectById(11); }));
  SetSceneTitle("second", 6);
  // Back: the root's stage and title return, the second scene stays stored.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(PopSaveNodes(false)); }));
  EXPECT_EQ(GetSaveNodePosition(), 0u);
  EXPECT_EQ(GetSaveNodeCount(), 2u);
  EXPECT_EQ(StageImage(), rootStage);
  char title[40];
  GetSceneTitle(title);
  EXPECT_STREQ(title, "root");
  EXPECT_TRUE(GetCurrentSaveNode()->IsLive());
  // Already at the root, so a single step back fails, while going back to the root from the root
  // succeeds.
  EXPECT_FALSE(PopSaveNodes(true));
  EXPECT_TRUE(PopAllSaveNodes());
  // Advance from the middle drops what came after.
  ASSERT_TRUE(PushSaveNode());
  ASSERT_TRUE(PushSaveNode());
  EXPECT_EQ(GetSaveNodeCount(), 3u);
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(PopSaveNodes(false)); }));
  // The position is 1 of three nodes. The push drops the old third node and puts a new one in its
  // place, so the count is 3 again and the position 2.
  ASSERT_TRUE(PushSaveNode());
  EXPECT_EQ(GetSaveNodeCount(), 3u);
  EXPECT_EQ(GetSaveNodePosition(), 2u);
  // To the root keeping the current scene: one node, the live state as it was.
  SetSceneTitle("kept", 4);
  // Unlike a step back, this does not bring back the root's stored title: "kept" was set in the
  // third scene and stays.
  ASSERT_TRUE(PopAllSaveNodes());
  EXPECT_EQ(GetSaveNodeCount(), 1u);
  GetSceneTitle(title);
  EXPECT_STREQ(title, "kept");
  EXPECT_TRUE(GetCurrentSaveNode()->IsLive());
}

TEST_F(SceneStateTest, TheSoundStackHoldsTenStatesAndPopsTheTopOne) {
  BuildSounds();
  LocalSaveNode* node = GetCurrentSaveNode();
  const std::vector<u8> two = SoundImage();
  // The stack takes ten copies of the same sound state, and the eleventh push is refused without
  // changing the depth.
  for (u32 i = 0; i < kSoundStackSize; ++i) ASSERT_TRUE(node->PushSound());
  EXPECT_FALSE(node->PushSound());
  EXPECT_EQ(node->GetSoundDepth(), 10u);
  // With the live sounds gone, a match with the image taken earlier can only come from the popped
  // state.
  node->Sounds()->DeleteAllObjects();
  ASSERT_TRUE(node->PopSound(0xFFFFFFFF, 0));
  EXPECT_EQ(node->GetSoundDepth(), 9u);
  EXPECT_EQ(SoundImage(), two);
  node->ClearSoundStack();
  EXPECT_FALSE(node->PopSound(0xFFFFFFFF, 0));
}

// A state that tells one push from another: the title, a variable, an object.
void Mark(const char* title, u32 value) {
  // The title length is passed without the terminator, and "score" has to be a name in the local
  // store, as the cell found for it is written without a null check.
  SetSceneTitle(title, static_cast<u32>(std::strlen(title)));
  *GetScenarioState().localVariables.Find("score") = value;
}

// Stands in for the real menu and records the calls. Number and text are joined into one string,
// so a single vector comparison covers the items, their texts and their order.
struct RecordingMenu : ReturnMenu {
  void SetItem(u32 id, const char* text) override { items.push_back(std::to_string(id) + " " + text); }
  void DeleteItem(u32 id) override { deleted.push_back(id); }
  std::vector<std::string> items;
  std::vector<u32> deleted;
};

TEST_F(SceneStateTest, TheRingKeepsTheLastThreeSavePointsAndReturnsToThem) {
  RecordingMenu empty;
  // With no save points to offer, the three item numbers are deleted and none is set.
  BuildReturnMenu(&empty);
  EXPECT_TRUE(empty.items.empty());
  EXPECT_EQ(empty.deleted, (std::vector<u32>{40027, 40028, 40029}));
  ASSERT_TRUE(ResetLocalSaveStack());
  // Four save points go into a ring of three, so "start" is pushed out. Each gets its own title
  // and score, which show later what was returned to.
  Mark("start", 1);
  ASSERT_TRUE(PushLocalSaveStack(kSavePointStart));
  Mark("first choice", 2);
  ASSERT_TRUE(PushLocalSaveStack(kSavePointChoice));
  Mark("link page", 3);
  ASSERT_TRUE(PushLocalSaveStack(kSavePointLink));
  Mark("second choice", 4);
  ASSERT_TRUE(PushLocalSaveStack(kSavePointChoice));
  EXPECT_EQ(GetLocalSaveStack()->GetFilled(), 3u);
  // The global save is written at every save point.
  EXPECT_TRUE(plat::FileExists(GlobalSave::Path().c_str()));
  RecordingMenu menu;
  BuildReturnMenu(&menu);
  // The newest entry comes first, and the number in the text counts within its own kind: the
  // second choice is one choice back, the link page one link back, and the first choice two
  // choices back although it is the third item.
  EXPECT_EQ(menu.items, (std::vector<std::string>{"40027 &1 - 1 つ前の選択へ戻る",
                                                  "40028 &2 - 1 つ前のリンクテキストへ戻る",
                                                  "40029 &3 - 2 つ前の選択へ戻る"}));
  EXPECT_TRUE(menu.deleted.empty());
  Mark("later", 9);
  // Item 2 (the link page): the two newest go, the entry itself is popped.
  ASSERT_TRUE(ReturnToStackEntry(1));
  EXPECT_EQ(GetLocalSaveStack()->GetFilled(), 1u);
  // ReturnToStackEntry only picks the entry and takes it off the ring; ApplyLoadedSave then makes
  // it the live state, here inside a frame.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(ApplyLoadedSave()); }));
  char title[40];
  GetSceneTitle(title);
  EXPECT_STREQ(title, "link page");
  // The score is that of the link page, 3, and not the 9 marked after the last push.
  EXPECT_EQ(Local("score"), 3u);
  EXPECT_TRUE(GetCurrentSaveNode()->IsLive());
  // The one entry left is the first choice. Returning to it empties the ring, so the next return
  // has nothing to take and fails.
  ASSERT_TRUE(ReturnToStackEntry(0));
  EXPECT_EQ(GetLocalSaveStack()->GetFilled(), 0u);
  EXPECT_FALSE(ReturnToStackEntry(0));
}

TEST_F(SceneStateTest, AnEntryIsIndependentOfTheLiveStateAfterThePush) {
  ASSERT_TRUE(FrameWith([&] { BuildStage(); }));
  ASSERT_TRUE(Frame());
  const std::vector<u8> pushed = StageImage();
  Mark("pushed", 5);
  ASSERT_TRUE(PushLocalSaveStack(kSavePointChoice));
  // Everything on the stage goes after the push; an entry that shared objects with the live state
  // would lose them too.
  ASSERT_TRUE(FrameWith([&] { GetObjectManager()->DeleteAllObjects(); }));
  Mark("changed", 6);
  ASSERT_TRUE(ReturnToStackEntry(0));
  ASSERT_TRUE(FrameWith([&] {
    ASSERT_TRUE(ApplyLoadedSave());
    // The objects are restored after the save has been applied, within the same frame, and before
    // the images are compared.
    ASSERT_TRUE(GetObjectManager()->RestoreAll());
  }));
  EXPECT_EQ(StageImage(), pushed);
  EXPECT_EQ(Local("score"), 5u);
}

TEST_F(SceneStateTest, AStateStoredWithoutChaptersGivesBackOnlyTheProgressPartOfItsHeader) {
  LocalSaveHeader& live = GetLocalSaveHeader();
  SetSaveTitle("stored", 6);
  live.playTime = 1000;
  SetChapterText("stored chapter", 14);
  MarkScriptPosPlayed(3);
  LocalSaveState state;
  ASSERT_TRUE(state.Create(kLocalVariableCount));
  // The state's own variable store takes its names from the live one, and is given them before the
  // first store.
  ASSERT_TRUE(state.SetNameSource(&GetScenarioState().localVariables));
  // Null in place of the chapter history leaves m_complete at 0, and that decides how much of the
  // header the load below gives back.
  ASSERT_TRUE(state.Store(&live, &GetScenarioState().localVariables, GetLiveSceneHistory(), nullptr));
  EXPECT_EQ(state.m_complete, 0u);
  SetSaveTitle("live", 4);
  live.playTime = 5000;
  SetChapterText("live chapter", 12);
  // MarkScriptPosPlayed(3) had set this mark to 1 before the store. It is cleared here so that the
  // 1 read after the load must come from the stored state.
  live.fileMarks[3] = 0;
  ASSERT_TRUE(state.LoadInto(&live, &GetScenarioState().localVariables, GetLiveSceneHistory(), GetLiveChapterHistory()));
  // Times, play time, title and comment stay; the file marks on come back.
  EXPECT_STREQ(live.title, "live");
  EXPECT_EQ(live.playTime, 5000u);
  EXPECT_STREQ(live.chapterText, "stored chapter");
  EXPECT_EQ(live.fileMarks[3], 1u);
  // Moving to the current position changes nothing.
  EXPECT_TRUE(GetLiveSceneHistory()->MoveTo(0, true));
  // The history holds one node, so position 1 does not exist; the refused move leaves the count
  // alone.
  EXPECT_FALSE(GetLiveSceneHistory()->MoveTo(1, true));
  EXPECT_EQ(GetSaveNodeCount(), 1u);
}

TEST_F(SceneStateTest, ChapterStampsStoreTheLiveStateAndAreClearedByTheCommand) {
  ChapterHistory* chapters = GetLiveChapterHistory();
  // The list is still empty, so there is no entry at the position to copy from.
  EXPECT_FALSE(CopyHistoryToChapter());
  Mark("chapter one", 11);
  ASSERT_TRUE(StampAndStoreChapter());
  EXPECT_NE(GetLocalSaveHeader().saveTime, 0u);
  Mark("chapter two", 12);
  ASSERT_TRUE(StampAndStoreChapter());
  ASSERT_EQ(chapters->GetCount(), 2u);
  // The position stands one past the last entry after a push, which is why the copy on the next
  // line finds nothing.
  EXPECT_EQ(chapters->GetPosition(), 2u);
  EXPECT_FALSE(CopyHistoryToChapter());  // at the end of the list
  // The live score has become 12 since, so the 11 shows that the entry holds its own copy of the
  // variables.
  EXPECT_EQ(*chapters->EntryAt(0)->variables.Find("score"), 11u);
  char title[40];
  // The entry's scene history is a stored copy of the live one.
  LocalSaveNode* stored = chapters->EntryAt(0)->history.NodeAt(0);
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->IsLiveForm());
  // The title lies at the start of the scene record: up to 34 bytes and the terminator, 35 in all.
  std::memcpy(title, stored->m_position.sceneRecord, 35);
  EXPECT_STREQ(title, "chapter one");
  ClearChapterHistory();
  EXPECT_EQ(chapters->GetCount(), 0u);
  ChapterHistory uninitialised;
  // A push before Init is refused, and so is an Init with a size of 0 and no source for the names.
  EXPECT_FALSE(uninitialised.Push(&GetLocalSaveHeader(), &GetScenarioState().localVariables, GetLiveSceneHistory()));
  EXPECT_FALSE(uninitialised.Init(0, 1, nullptr));
}

TEST_F(SceneStateTest, PushingAtAPositionBelowTheCountKeepsTheEarlierEntries) {
  ChapterHistory h;
  ASSERT_TRUE(h.Init(0xFFFFFFFF, kLocalVariableCount, &GetScenarioState().localVariables));
  LocalSaveHeader header{};
  for (const char* t : {"A", "B", "C"}) {
    std::snprintf(header.chapterText, sizeof header.chapterText, "%s", t);
    // Each push moves the position to the end, so the file written below holds three entries and
    // position 3.
    ASSERT_TRUE(h.Push(&header, &GetScenarioState().localVariables, GetLiveSceneHistory()));
  }
  // A file with entries A, B, C and position 1 is what a load of an early save gives.
  std::string path = dir / "chapters.bin";
  {
    plat::File file;
    ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::CreateAlways));
    ASSERT_TRUE(h.Write(file));
  }
  std::vector<u8> bytes = fixture::ReadBytes(path);
  // The position field (after tag and count) becomes 1, and the CRC follows it.
  bytes[8] = 1;
  // The header is 12 bytes, with the position at byte 8, and its CRC follows with the high byte
  // first. Without a new CRC the changed position would not match its checksum.
  const u16 crc = Crc16(bytes.data(), 12, nullptr);
  bytes[12] = static_cast<u8>(crc >> 8);
  bytes[13] = static_cast<u8>(crc);
  BoundedFile in;
  ASSERT_TRUE(in.OpenMemory(bytes.data(), bytes.size()));
  ChapterHistory read;
  ASSERT_TRUE(read.Init(0xFFFFFFFF, kLocalVariableCount, &GetScenarioState().localVariables));
  ASSERT_TRUE(read.Read(in));
  EXPECT_EQ(read.GetCount(), 3u);
  // The stored position is taken over as it is, not reset to the end of the list, so entry B is
  // the one at the position.
  EXPECT_EQ(read.GetPosition(), 1u);
  EXPECT_TRUE(read.HasEntryAtPosition());
  // Only the progress part was saved: the default title and times remain.
  EXPECT_STREQ(read.EntryAt(0)->header.title, "?? history default data ??");
  EXPECT_EQ(read.EntryAt(0)->header.startTime, 8u);
  EXPECT_EQ(read.EntryAt(0)->header.playTime, 0xFFFFFFFFu);
  EXPECT_STREQ(read.EntryAt(2)->header.chapterText, "C");
  std::snprintf(header.chapterText, sizeof header.chapterText, "D");
  ASSERT_TRUE(read.Push(&header, &GetScenarioState().localVariables, GetLiveSceneHistory()));
  // The push at position 1 keeps A, drops B and C and puts D at index 1; the position then moves
  // behind it, to 2.
  EXPECT_EQ(read.GetCount(), 2u);
  EXPECT_EQ(read.GetPosition(), 2u);
  EXPECT_STREQ(read.EntryAt(0)->header.chapterText, "A");
  EXPECT_STREQ(read.EntryAt(1)->header.chapterText, "D");
  // A position beyond the count is refused.
  bytes[8] = 4;
  // The CRC is made to match again, so the refusal comes from the position, 4 with only three
  // entries, and not from the checksum.
  const u16 bad = Crc16(bytes.data(), 12, nullptr);
  bytes[12] = static_cast<u8>(bad >> 8);
  bytes[13] = static_cast<u8>(bad);
  BoundedFile again;
  ASSERT_TRUE(again.OpenMemory(bytes.data(), bytes.size()));
  EXPECT_FALSE(read.Read(again));
}

}  // namespace
