// Slot files: a busy scene saved and loaded back, the layout checked without
// the reader, damaged files refused with nothing applied, and saves that
// fail at every step leaving the previous file as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/AdvFace/AdvFace.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Crc16.h"
#include "LibDx/BlendBlt.h"
#include <functional>
#include "Platform/File.h"
#include "SaveFixture.h"
#include "support/Bytes.h"
#include "support/SaveFileWriter.h"

namespace {

using fixture::Bytes;

std::string SlotPath(u32 slot) {
  std::string path;
  EXPECT_TRUE(MakeSlotPath(&path, slot));
  return path;
}

// Fails the write at one step.
struct FailAt : SaveWriteProbe {
  explicit FailAt(u32 step) : step(step) {}
  // Gets the number of each write step; false makes the save fail there. seen ends up one above
  // the last step, which is the number of steps when none fails.
  bool Continue(u32 s) override {
    seen = s + 1;
    return s != step;
  }
  u32 step;
  u32 seen = 0;
};

class SaveFileTest : public SaveWorld {
 protected:
  // Probes live on a test's stack. A test that stops early at an ASSERT would leave the pointer
  // set, so it is cleared before the rest is torn down.
  void TearDown() override {
    GetSaveState().writeProbe.Set(nullptr);
    SaveWorld::TearDown();
  }

  // Objects, sounds, a text page with its history, a face, variables and
  // the stacks: everything a node carries.
  void BuildBusyScene() {
    ASSERT_TRUE(FrameWith([&] { BuildStage(); }));
    ASSERT_TRUE(Frame());
    BuildSounds();
    AdvTextInfoPack* pack = GetCurrentTextPack();
    ASSERT_NE(pack, nullptr);
    const PekTextRecord record{5, "hello"};
    ASSERT_TRUE(pack->text.AppendRecords(1, &record));
    pack->voiceId = 100007;
    pack->messageKey = 42;
    ASSERT_TRUE(SetTextMode(kTextModeExtended));
    ASSERT_TRUE(SetShowName(true));
    AdvTextInfoPack shown;
    shown.voiceId = 3;
    ASSERT_TRUE(AddTextHistoryEntry(&shown));
    shown.voiceId = 4;
    ASSERT_TRUE(AddTextHistoryEntry(&shown));
    GetFaceController()->SetImage(30000000 + 4);
    GetFaceController()->SetRelativePosition(5, -6);
    GetFaceController()->SetFaceScale(120, 80);
    ASSERT_TRUE(GetCurrentSaveNode()->PushSound());
    Local("score") = 1234;
    Local("last") = 0xDEADBEEF;
    SetSceneTitle("第一章", 6);
    SetScenarioFile(2);
    SetScriptOffset(96);
    SetSaveKind(1);
    // Shows up in the written node as file 1 and offset 24; PushScene then brings the scene depth
    // to 1.
    ASSERT_TRUE(PushCallStack(1, 24));
    ASSERT_TRUE(PushScene());
    SetSaveTitle("第一章", 6);
    SetSaveComment("a comment", 9);
    MarkScriptPosSeen(2);
    SetChapterText("chapter", 7);
    // The chapter is stored last because it takes in the live state as it is then; the load test
    // finds score 1234 in it.
    ASSERT_TRUE(StampAndStoreChapter());
  }

  bool Thumbnails() {
    if (!large.CreateSurface(kLargeThumbWidth, kLargeThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey) ||
        !small.CreateSurface(kSmallThumbWidth, kSmallThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey))
      return false;
    // Two colours, so that thumbnails swapped on the way would show.
    large.Cls(0x00336699, nullptr);
    small.Cls(0x00996633, nullptr);
    return true;
  }

  CDDS large, small;
};

TEST_F(SaveFileTest, ABusySceneComesBackFieldByFieldAndDrawsTheSameFrame) {
  BuildBusyScene();
  ASSERT_TRUE(Thumbnails());
  ASSERT_TRUE(Frame());
  CDDS before;
  ASSERT_TRUE(before.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  // Copied, because Picture() shows the live frame, which the reset below draws over.
  ASSERT_TRUE(BlendBlt(&before, nullptr, 0, nullptr, 0, 0, Picture(), 0, 0, nullptr, 0, nullptr, 256, 5, nullptr));
  const std::vector<u8> stage = StageImage();
  const std::vector<u8> sounds = SoundImage();
  const ScenePositionRecord position = *GetLivePositionRecord();
  const LocalSaveHeader header = GetLocalSaveHeader();
  std::vector<u8> facePacked;
  ASSERT_TRUE(GetFaceController()->Pack(&facePacked));
  ASSERT_TRUE(SaveSaveSlot(3, &small, &large));
  EXPECT_GE(GetLocalSaveHeader().playTime, header.playTime);

  // A new game wipes the live state; the slot file is all that is left.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(ResetLiveSaveState()); }));
  ASSERT_TRUE(Frame());
  // Shows that the wipe worked, so what matches below can come only from the file.
  EXPECT_EQ(GetObjectManager()->GetObjects().size(), 0u);
  EXPECT_EQ(Local("score"), 0u);

  CDDS smallIn, largeIn;
  // Loading only fills the loaded entry and the two thumbnails; ApplyLoadedSave makes it the live
  // state, and RestoreAll after it brings back the objects, both inside a frame.
  ASSERT_TRUE(LoadSaveSlot(3, &smallIn, &largeIn));
  ASSERT_TRUE(FrameWith([&] {
    ASSERT_TRUE(ApplyLoadedSave());
    ASSERT_TRUE(GetObjectManager()->RestoreAll());
  }));
  ASSERT_TRUE(Frame());
  EXPECT_EQ(StageImage(), stage);
  EXPECT_EQ(SoundImage(), sounds);
  EXPECT_EQ(CountDifferences(*Picture(), before), 0u);
  EXPECT_EQ(std::memcmp(GetLivePositionRecord(), &position, sizeof position), 0);
  EXPECT_EQ(Local("score"), 1234u);
  EXPECT_EQ(Local("last"), 0xDEADBEEFu);
  const LocalSaveHeader& h = GetLocalSaveHeader();
  EXPECT_STREQ(h.title, "第一章");
  EXPECT_STREQ(h.comment, "a comment");
  EXPECT_EQ(h.startTime, header.startTime);
  EXPECT_EQ(GetScriptPosMark(2), 2u);
  EXPECT_STREQ(h.chapterText, "chapter");
  AdvTextInfoPack* pack = GetCurrentTextPack();
  EXPECT_EQ(pack->voiceId, 100007u);
  EXPECT_EQ(pack->messageKey, 42u);
  EXPECT_EQ(pack->text.GetCount(), 1u);
  EXPECT_TRUE(IsShowName());
  ASSERT_EQ(GetTextHistoryCount(), 2u);
  EXPECT_EQ(GetTextHistoryEntry(1)->voiceId, 4u);
  std::vector<u8> face;
  ASSERT_TRUE(GetFaceController()->Pack(&face));
  EXPECT_EQ(face, facePacked);
  EXPECT_EQ(GetFaceController()->GetImageId(), 30000004);
  i32 fx = 0, fy = 0;
  ASSERT_TRUE(GetFaceController()->GetRelativePosition(&fx, &fy));
  EXPECT_EQ(fx, 5);
  EXPECT_EQ(fy, -6);
  EXPECT_EQ(GetCurrentSaveNode()->GetSoundDepth(), 1u);
  ASSERT_EQ(GetLiveChapterHistory()->GetCount(), 1u);
  EXPECT_EQ(*GetLiveChapterHistory()->EntryAt(0)->variables.Find("score"), 1234u);
  EXPECT_TRUE(GetCurrentSaveNode()->IsLive());
  EXPECT_EQ(CountDifferences(largeIn, large), 0u);
  EXPECT_EQ(CountDifferences(smallIn, small), 0u);
}

TEST_F(SaveFileTest, TheWrittenFileFollowsTheLayoutBlockByBlock) {
  BuildBusyScene();
  ASSERT_TRUE(Thumbnails());
  ASSERT_TRUE(SaveSaveSlot(7, &small, &large));
  const Bytes b = fixture::ReadBytes(SlotPath(7));
  ASSERT_GT(b.size(), 1000u);
  // memcpy, because the fields follow each other without padding and may lie at odd addresses.
  auto u32At = [&](size_t at) {
    u32 v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  // A CRC run over data together with its own trailing CRC comes out as 0, so each size here
  // counts the 2 CRC bytes.
  auto crcOk = [&](size_t at, size_t size) { return fixture::CrcOf(&b[at], size) == 0; };
  auto tagAt = [&](size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
  size_t at = 0;
  EXPECT_EQ(tagAt(at), "LOCL");
  EXPECT_TRUE(crcOk(at, 130));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[28])), "第一章");
  at += 130;
  for (int thumb = 0; thumb < 2; ++thumb) {
    const u32 length = u32At(at);
    ASSERT_GT(length, 8u);
    // The PNG signature starts every thumbnail; its length is outside the CRCs.
    EXPECT_EQ(b[at + 4], 0x89);
    EXPECT_EQ(b[at + 5], 'P');
    at += 4 + length;
  }
  EXPECT_EQ(tagAt(at), "sPEK");
  EXPECT_TRUE(crcOk(at, 267));
  // One byte per script file follows the tag, so file 2 lies at 4 + 2.
  EXPECT_EQ(b[at + 4 + 2], 2u);  // the mark of file 2
  at += 267;
  EXPECT_EQ(tagAt(at), "SVAR");
  const u32 names = u32At(at + 4);
  EXPECT_EQ(names, 3u);
  size_t entries = at + 8;
  size_t p = entries;
  // A name's length, the name and a 4-byte value: an entry with length 5 takes 4 + 5 + 4 = 13
  // bytes. The entries vary in size, so the end has to be found by walking them.
  for (u32 i = 0; i < names; ++i) p += 4 + u32At(p) + 4;
  // Only the entries and their 2 CRC bytes are covered here; the tag and the count lie outside.
  EXPECT_TRUE(crcOk(entries, p + 2 - entries));
  at = p + 2;
  EXPECT_EQ(tagAt(at), "LSNL");
  EXPECT_TRUE(crcOk(at, 14));
  // Node count, then the current position counted from 0.
  EXPECT_EQ(u32At(at + 4), 1u);
  EXPECT_EQ(u32At(at + 8), 0u);
  at += 14;
  EXPECT_EQ(tagAt(at), "LSNp");
  at += 4;
  EXPECT_EQ(tagAt(at), "LSNP");
  EXPECT_TRUE(crcOk(at, 653));
  EXPECT_EQ(u32At(at + 57), 2u);   // scenario file
  EXPECT_EQ(u32At(at + 61), 96u);  // offset
  EXPECT_EQ(u32At(at + 73), 1u);   // save-point kind
  EXPECT_EQ(u32At(at + 483), 1u);  // scene depth
  // The call files start at 487 and their offsets at 567. The 80 bytes between make room for 20
  // words, and the pushed call 1, 24 fills the first of each.
  EXPECT_EQ(u32At(at + 487), 1u);  // first call file
  EXPECT_EQ(u32At(at + 567), 24u);
  EXPECT_EQ(u32At(at + 647), 1u);
  at += 653;
  EXPECT_EQ(tagAt(at), "HyLk");
  EXPECT_TRUE(crcOk(at, 111));
  at += 111;
  for (int manager = 0; manager < 2; ++manager) {
    EXPECT_EQ(tagAt(at), "AdvM");
    EXPECT_TRUE(crcOk(at, 10));
    // The 10-byte head is tag, length and CRC; the payload follows with a CRC of its own.
    const u32 length = u32At(at + 4);
    // The payload's CRC runs on from the tag's.
    Bytes seeded = {'A', 'd', 'v', 'M'};
    // The head's length and CRC bytes are left out: only the tag, the payload and its CRC go in.
    seeded.insert(seeded.end(), b.begin() + at + 10, b.begin() + at + 10 + length + 2);
    EXPECT_EQ(fixture::CrcOf(seeded.data(), seeded.size()), 0);
    at += 10 + length + 2;
  }
  EXPECT_EQ(tagAt(at), "ATxI");
  // The file ends with the chapter entry's node list and its face block.
  const size_t end = b.size();
  // Read backwards from the end: 2 bytes of CRC, 69 of payload, 2 of head CRC, 4 of length, 4 of
  // tag, 81 in all. A change to the face's packed size moves these offsets.
  EXPECT_EQ(u32At(end - 2 - 69 - 2 - 4), 69u);  // the face's packed size
  EXPECT_EQ(tagAt(end - 2 - 69 - 2 - 4 - 4), "FAae");
  EXPECT_EQ(tagAt(end - 2 - 69), "FDat");
}

TEST_F(SaveFileTest, AFileFromTheLayoutLoadsIntoTheLoadedEntry) {
  // The file is put together by the fixture and not by SaveSaveSlot, so an error shared by writer
  // and reader cannot hide here.
  fixture::SlotShape shape;
  shape.title = "fixture";
  shape.variables = {{"score", 77}, {"route", 3}};
  shape.nodes[0].sceneTitle = "scene";
  shape.nodes[0].scenarioFile = 4;
  shape.nodes[0].offset = 120;
  shape.nodes[0].historyCount = 2;
  // 10 is the deepest stack the reader takes; 11 is among the damaged files.
  shape.nodes[0].soundDepth = 10;
  shape.nodes[0].face = fixture::WriteFaceImage(30000000 + 8, 3, 4);
  shape.nodes.push_back(fixture::NodeShape{});
  // Positions count from 0, so 1 is the second of the two nodes.
  shape.position = 1;
  shape.chapterCount = 2;
  shape.chapterPosition = 1;
  ASSERT_TRUE(fixture::WriteBytes(SlotPath(5), fixture::WriteSlotFile(shape)));
  // No thumbnails asked for: the PNG bytes are skipped.
  ASSERT_TRUE(LoadSaveSlot(5, nullptr, nullptr));
  // The loaded entry is separate from the live state, which changes only with ApplyLoadedSave
  // further down.
  LocalSaveState* loaded = GetLoadedSaveState();
  EXPECT_STREQ(loaded->m_header.title, "fixture");
  EXPECT_EQ(*loaded->m_variables.Find("score"), 77u);
  ASSERT_EQ(loaded->m_history.GetCount(), 2u);
  EXPECT_EQ(loaded->m_history.GetPosition(), 1u);
  LocalSaveNode* first = loaded->m_history.NodeAt(0);
  EXPECT_EQ(first->m_position.scenarioFile, 4u);
  EXPECT_EQ(first->m_position.scriptOffset, 120u);
  EXPECT_EQ(first->m_historyCount, 2u);
  EXPECT_EQ(first->GetSoundDepth(), 10u);
  EXPECT_STREQ(first->m_link.label, "???");
  ASSERT_EQ(loaded->m_chapters.GetCount(), 2u);
  EXPECT_EQ(loaded->m_chapters.GetPosition(), 1u);
  EXPECT_STREQ(loaded->m_chapters.EntryAt(1)->header.title, "?? history default data ??");
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(ApplyLoadedSave()); }));
  EXPECT_EQ(GetSaveNodePosition(), 1u);
  EXPECT_EQ(Local("score"), 77u);
  EXPECT_TRUE(GetCurrentSaveNode()->IsLive());
  // The second node is live now; the first keeps the face it was saved with.
  std::vector<u8> stored;
  ASSERT_TRUE(GetLiveSceneHistory()->NodeAt(0)->Face()->GetPacked(&stored));
  EXPECT_EQ(stored, fixture::WriteFaceImage(30000000 + 8, 3, 4));
}

TEST_F(SaveFileTest, DamagedFilesAreRefusedAndNothingIsApplied) {
  ASSERT_TRUE(FrameWith([&] { BuildStage(); }));
  ASSERT_TRUE(Frame());
  // The file says 1, so a refused load that still let something through would show.
  Local("score") = 5;
  const std::vector<u8> stage = StageImage();
  fixture::SlotShape good;
  good.variables = {{"score", 1}};
  good.smallPng = {1, 2, 3};
  // Offsets of the blocks by tag in the good file; they fit each flipped file because flipping a
  // bit moves nothing.
  const auto at = fixture::SlotBlockOffsets(good);
  struct Case {
    const char* what;
    std::function<Bytes()> make;
  };
  auto flip = [&](const char* block, size_t delta) {
    return [&, block, delta] {
      Bytes b = fixture::WriteSlotFile(good);
      b[at.at(block) + delta] ^= 0x40;
      return b;
    };
  };
  auto shaped = [&](std::function<void(fixture::SlotShape&)> change) {
    return [&, change] {
      // Changes a copy, so good stays whole for the other cases and for the final load.
      fixture::SlotShape s = good;
      change(s);
      return fixture::WriteSlotFile(s);
    };
  };
  // The good shape has one node, so position 1 is already past the end. The cases that set a
  // count, depth or length field change only the stored number, so it disagrees with the contents.
  const Case cases[] = {
      {"header tag", shaped([](auto& s) { s.headerTag = "LOCK"; })},
      {"header byte", flip("LOCL", 30)},
      {"progress CRC", flip("sPEK", 266)},
      {"variable value", flip("SVAR", 14)},
      {"list CRC", flip("LSNL", 5)},
      {"node tag", shaped([](auto& s) { s.nodes[0].nodeTag = "LSNq"; })},
      {"position CRC", flip("LSNP", 100)},
      {"link CRC", flip("HyLk", 70)},
      {"position equal to count", shaped([](auto& s) { s.position = 1; })},
      {"node count beyond the file", shaped([](auto& s) { s.nodeCountField = 100000; s.position = 0; })},
      {"sound-stack depth 11", shaped([](auto& s) { s.nodes[0].soundDepth = 10; s.nodes[0].soundDepthField = 11; })},
      {"thumbnail length past the end", shaped([](auto& s) { s.smallLengthField = 0x7FFFFFFF; })},
      {"chapter position beyond count", shaped([](auto& s) { s.chapterPosition = 1; })},
      {"truncated", [&] {
         Bytes b = fixture::WriteSlotFile(good);
         b.resize(b.size() - 3);
         return b;
       }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fixture::WriteBytes(SlotPath(9), c.make())) << c.what;
    EXPECT_FALSE(LoadSaveSlot(9, nullptr, nullptr)) << c.what;
    EXPECT_EQ(StageImage(), stage) << c.what;
    EXPECT_EQ(Local("score"), 5u) << c.what;
  }
  // The good file itself loads.
  ASSERT_TRUE(fixture::WriteBytes(SlotPath(9), fixture::WriteSlotFile(good)));
  // Shows that the refusals above come from the damage and not from the fixture's file as such.
  EXPECT_TRUE(LoadSaveSlot(9, nullptr, nullptr));
}

TEST_F(SaveFileTest, ASaveThatFailsAtAnyStepLeavesThePreviousFileLoadable) {
  Local("score") = 1;
  SetSceneTitle("old", 3);
  ASSERT_TRUE(SaveSaveSlot(2, nullptr, nullptr));
  const Bytes old = fixture::ReadBytes(SlotPath(2));
  BuildBusyScene();
  ASSERT_TRUE(Thumbnails());
  // How many steps a whole save takes.
  FailAt never(0xFFFFFFFF);
  GetSaveState().writeProbe.Set(&never);
  // Slot 4 takes the counting save, so slot 2 keeps its old file for the loop.
  ASSERT_TRUE(SaveSaveSlot(4, &small, &large));
  const u32 steps = never.seen;
  ASSERT_GT(steps, 15u);
  for (u32 step = 0; step < steps; ++step) {
    FailAt probe(step);
    // Each probe lives for one round only, so the pointer is set anew here and cleared after the
    // loop before anything is saved again.
    GetSaveState().writeProbe.Set(&probe);
    EXPECT_FALSE(SaveSaveSlot(2, &small, &large)) << step;
    // Byte for byte the old file, whichever step failed: the new data goes to the .tmp file beside
    // it, which must be gone after a failure.
    EXPECT_EQ(fixture::ReadBytes(SlotPath(2)), old) << step;
    EXPECT_FALSE(plat::FileExists((SlotPath(2) + ".tmp").c_str())) << step;
  }
  GetSaveState().writeProbe.Set(nullptr);
  ASSERT_TRUE(LoadSaveSlot(2, nullptr, nullptr));
  char title[40];
  // 35 bytes go into a buffer of 40; the comparison relies on a zero byte after the title within
  // them.
  std::memcpy(title, GetLoadedSaveState()->m_history.NodeAt(0)->m_position.sceneRecord, 35);
  EXPECT_STREQ(title, "old");
  // A program that died mid-save leaves its unfinished file beside: the next save replaces both.
  ASSERT_TRUE(fixture::WriteBytes(SlotPath(2) + ".tmp", Bytes(100, 0xEE)));
  ASSERT_TRUE(LoadSaveSlot(2, nullptr, nullptr));
  ASSERT_TRUE(SaveSaveSlot(2, &small, &large));
  EXPECT_FALSE(plat::FileExists((SlotPath(2) + ".tmp").c_str()));
  EXPECT_NE(fixture::ReadBytes(SlotPath(2)), old);
}

TEST_F(SaveFileTest, SlotAttributesAndDeletion) {
  EXPECT_EQ(GetSlotAttributes(12), -1);
  ASSERT_TRUE(SaveSaveSlot(12, nullptr, nullptr));
  EXPECT_EQ(GetSlotAttributes(12), 0);
  EXPECT_NE(SlotPath(12).find("Kelmar012.bin"), std::string::npos);
  // The newest slot is stored one below the slot number: 11 stands for slot 12, so deleting 12
  // resets it to -1.
  GetSystemInf().SetNewestSlot(11);
  EXPECT_TRUE(DeleteSaveSlot(12));
  EXPECT_EQ(GetSystemInf().GetNewestSlot(), -1);
  EXPECT_EQ(GetSlotAttributes(12), -1);
  EXPECT_FALSE(DeleteSaveSlot(12));
}

}  // namespace
