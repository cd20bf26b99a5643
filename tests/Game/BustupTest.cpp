// Bust-ups set, replaced and removed by the scenario commands through the
// real task controller, with the screen cross-fade of a visible change.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CharacterFixture.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AppMode.h"
#include "Game/BustupControl/Bustup.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "support/TraceCapture.h"

namespace {

// The bust-up pictures have other colours than this, so a single pixel tells whether a bust-up
// covers it.
constexpr u32 kBackground = 0x204060;

// One 44-byte record in the assembler's words.
std::string Record(u32 flags, u32 id, u32 picture, u32 priority, i32 x, i32 y, const std::string& name = "") {
  // The fields before the name take 12 bytes and the name 32. In flags, 1 shows the bust-up, 2
  // leaves out the cross-fade and 4 keeps an existing object; so 3 shows at once, 5 updates in
  // place, and 2 alone removes at once.
  std::string s = " u8:" + std::to_string(flags) + " u8:0 u16:" + std::to_string(id) + " u16:" + std::to_string(picture) +
                  " u16:" + std::to_string(priority) + " i16:" + std::to_string(x) + " i16:" + std::to_string(y);
  // A short name is padded with zeros; one of 32 characters leaves no room for a terminator.
  for (u32 i = 0; i < 32; ++i) s += " u8:" + std::to_string(i < name.size() ? static_cast<u8>(name[i]) : 0);
  return s;
}
std::string Set(const std::vector<std::string>& records) {
  // The operand carries the number of records that follow, so it must match the data.
  std::string s = "opblock 153 " + std::to_string(records.size());
  for (const auto& r : records) s += r;
  return s + "\n";
}

class BustupTest : public CharacterStage {
 protected:
  void SetUp() override {
    CharacterStage::SetUp();
    // The background is object 1, which cannot clash with a bust-up because those start at object
    // 11.
    ASSERT_NE(Solid(1, 1, 0, 800, 600, kBackground), nullptr);
    ASSERT_TRUE(Settle());
  }
  // Bust-up n is object n + 10.
  CObject* Bustup(u32 id) { return live->FindObject(id + 10); }
  static u32 Channel(u32 p, u32 s) { return (p >> s) & 0xFF; }
};

TEST_F(BustupTest, AVisibleChangeCrossFadesOverHalfASecond) {
  Run(Set({Record(1, 1, 1, 10, 400, 300)}) + "SetVariable mark 1\nop 105 0 0\n");
  EXPECT_TRUE(IsTransitionRunning());
  EXPECT_EQ(Bustup(1), nullptr) << "the records apply in the next frame";
  EXPECT_EQ(Pixel(405, 305), kBackground);
  // A step of 0 ms applies the records without moving the fade on, so the object exists while the
  // screen still looks old.
  ASSERT_TRUE(Step(0));
  ASSERT_NE(Bustup(1), nullptr);
  EXPECT_EQ(Pixel(405, 305), kBackground) << "the cross-fade starts from the old screen";
  // 250 of 500 ms is half way: red goes from 0x20 towards 0xE0 and is about 128, blue falls from
  // 0x60 to about 48. The tolerance of 8 allows for rounding.
  ASSERT_TRUE(Step(250));
  const u32 half = Pixel(405, 305);
  // Red rises and blue falls by about half.
  EXPECT_NEAR(static_cast<int>(Channel(half, 16)), (0xE0 + 0x20) / 2, 8) << std::hex << half;
  EXPECT_NEAR(static_cast<int>(Channel(half, 0)), 0x60 / 2, 8) << std::hex << half;
  // The script waits for the fade to end, so mark is not set yet.
  EXPECT_EQ(Mark(), 0u);
  ASSERT_TRUE(Step(250));
  ASSERT_TRUE(UntilMark(33, 3));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(Pixel(405, 305), kBustupColour[0]);
  // The picture is 20 by 30 and starts at (400, 300), so (419, 329) is its last pixel and x = 420
  // is background again.
  EXPECT_EQ(Pixel(419, 329), kBustupColour[0]);
  EXPECT_EQ(Pixel(420, 305), kBackground);
  EXPECT_STREQ(Bustup(1)->GetName(), "bustup-1");
}

TEST_F(BustupTest, EffectsOffOrSkippingApplyAtOnceAndGoOnNextFrame) {
  // Round 0 turns the effects off; round 1 turns them on but skips, so skipping alone must
  // suppress the fade.
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    GetSystemInf().SetScreenEffect(variant == 0 ? 0 : 1);
    SetSkipMode(variant == 1);
    Run(Set({Record(1, 2, 2, 10, 0, 0)}) + "SetVariable mark 1\nop 105 0 0\n");
    EXPECT_FALSE(IsTransitionRunning());
    ASSERT_NE(Bustup(2), nullptr);
    EXPECT_EQ(Mark(), 0u) << "the next command waits for the next frame";
    ASSERT_TRUE(Step(0));
    EXPECT_EQ(Mark(), 1u);
    EXPECT_EQ(Pixel(5, 5), kBustupColour[1]);
    // Without this the second round would find the mark of the first.
    ClearMark();
  }
  // Skip mode is global and would otherwise reach the tests that follow.
  SetSkipMode(false);
}

TEST_F(BustupTest, KeepUpdatesTheObjectAndWithoutKeepItIsMadeAgain) {
  // Effects off: each visible change applies at once and the script goes on in the next frame.
  GetSystemInf().SetScreenEffect(0);
  // New bust-ups take their anchor from this global value, so it is set to 0 to make the anchor
  // checks below definite.
  SetBustupLayer(0);
  Run(Set({Record(1, 1, 1, 10, 10, 10)}) +
      "opblock 140 0 u8:2 u32:1 u8:2\n" +           // blend 2 on bust-up 1
      Set({Record(5, 1, 2, 20, 30, 40)}) +           // keep
      Set({Record(1, 1, 1, 30, 50, 60)}) +           // made again
      "SetVariable mark 1\nop 105 0 0\n");
  CObject* o = Bustup(1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetBlend(), 0);
  o->SetAnchor(CObject::kAnchorXRight);  // a changed anchor shows which object this is
  ASSERT_TRUE(Step(0));
  o = Bustup(1);
  ASSERT_NE(o, nullptr);
  // Blend and the changed anchor survive while picture and priority take the new values, so the
  // record with keep has updated the same object. Picture 2 gives image id 20000001 as pictures
  // count from 1.
  EXPECT_EQ(o->GetBlend(), 2);
  EXPECT_EQ(o->GetAnchor(), CObject::kAnchorXRight);
  EXPECT_EQ(o->GetImageId(), 20000001u);
  EXPECT_EQ(o->GetPriority(), 20u);
  ASSERT_TRUE(UntilMark(0, 3));
  o = Bustup(1);
  ASSERT_NE(o, nullptr);
  // Without keep both are back at 0: the object was replaced, and whatever had been set on the old
  // one is lost.
  EXPECT_EQ(o->GetBlend(), 0);
  EXPECT_EQ(o->GetAnchor(), 0u);
  EXPECT_EQ(o->GetImageId(), 20000000u);
  Point p{};
  o->GetPosition(&p);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 60);
}

TEST_F(BustupTest, RemovingHidingAllAndTheAnchorCommand) {
  Run(Set({Record(3, 1, 1, 10, 0, 0), Record(3, 5, 2, 10, 100, 0), Record(3, 100, 2, 10, 200, 0)}) + "Nop\n" +
      Set({Record(2, 5, 0, 0, 0, 0)}) + "Nop\n" +   // remove 5, no cross-fade
      "opblock 156 0 u8:2 u8:2\n" + Set({Record(3, 7, 1, 10, 300, 300)}) + "Nop\n" +
      "op 154 0 0\nSetVariable mark 1\nop 105 0 0\n");
  EXPECT_NE(Bustup(5), nullptr);
  EXPECT_NE(Bustup(100), nullptr);
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Bustup(5), nullptr);
  EXPECT_NE(Bustup(1), nullptr);
  EXPECT_FALSE(IsTransitionRunning());
  ASSERT_TRUE(Step(0));
  // The anchor command only changes the value for bust-ups made afterwards; number 7 is created
  // after it and carries it.
  EXPECT_EQ(GetBustupLayer(), 10u);
  ASSERT_NE(Bustup(7), nullptr);
  EXPECT_EQ(Bustup(7)->GetAnchor(), 10u);
  // Right, bottom: the picture ends at the point.
  EXPECT_EQ(Pixel(299, 299), kBustupColour[0]);
  EXPECT_EQ(Pixel(300, 300), kBackground);
  ASSERT_TRUE(UntilMark(0, 3));
  // The three bust-ups that were left all go with the single command 154.
  for (u32 id : {1u, 7u, 100u}) EXPECT_EQ(Bustup(id), nullptr);
}

// A transition whose flags ask for it takes every bust-up away through the
// stage's own hooks (screen effects off: no transition runs, the flags still
// apply).
TEST_F(BustupTest, ATransitionWithItsFlagTakesTheBustupsAway) {
  GetSystemInf().SetScreenEffect(0);
  // The two transitions differ only in the fourth value, the flags: 0 in the first, 2 in the
  // second.
  Run(Set({Record(3, 1, 1, 10, 0, 0), Record(3, 2, 2, 10, 100, 0)}) + "Nop\n" +
      "opblock 127 0 u32:1 u32:64 u32:100 u32:0 u32:0\nWait 500\n" +
      "opblock 127 0 u32:1 u32:64 u32:100 u32:2 u32:0\nSetVariable mark 1\nop 105 0 0\n");
  // Steps of 0 ms never use up the Wait 500, so the second transition cannot have run yet; the 200
  // ms steps after this get past it.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Step(0));
  EXPECT_NE(Bustup(1), nullptr) << "flags 0 leave them";
  EXPECT_NE(Bustup(2), nullptr);
  ASSERT_TRUE(UntilMark(200, 10));
  EXPECT_EQ(Bustup(1), nullptr);
  EXPECT_EQ(Bustup(2), nullptr);
}

TEST_F(BustupTest, ABadBufferFailsTheCommandAfterTheRecordsBefore) {
  // Id 100 is still accepted elsewhere, 101 is not. Records are applied one by one and nothing is
  // rolled back, so bust-up 1 stays although the command fails.
  Run(Set({Record(3, 1, 1, 10, 0, 0), Record(3, 101, 1, 10, 0, 0)}) + "SetVariable mark 1\n");
  EXPECT_FALSE(runOk);
  EXPECT_NE(Bustup(1), nullptr);
}

// A parts name that fills its 32 bytes has no terminator: it is read as
// those 32 bytes, not on into the next record.
TEST_F(BustupTest, AFullPartsNameStopsAtItsThirtyTwoBytes) {
  fixture::TraceCapture trace;
  Run(Set({Record(3, 1, 1, 10, 0, 0, std::string(32, 'a')), Record(3, 2, 1, 10, 0, 0, "bbbb")}) +
      "SetVariable mark 1\n");
  EXPECT_FALSE(runOk) << "no such parts definition";
  // The closing quote directly after the 32 letters is the point: had the name run on into the
  // next record, its bytes would stand in between.
  const std::string expected = reinterpret_cast<const char*>(u8"アニメーションパーツ \"") + std::string(32, 'a') +
                               reinterpret_cast<const char*>(u8"\" をロードできませんでした。");
  EXPECT_NE(trace.Text().find(expected), std::string::npos) << trace.Text();
}

TEST_F(BustupTest, AnchorValuesOfThreeOrMoreFail) {
  // 5 serves as a marker: it must still be there after the refused command.
  SetBustupLayer(5);
  Run("opblock 156 0 u8:3 u8:0\nSetVariable mark 1\n");
  EXPECT_FALSE(runOk);
  EXPECT_EQ(GetBustupLayer(), 5u);
}

TEST_F(BustupTest, RecordsPastTheTenthAreNotRead) {
  std::vector<std::string> records;
  // Twelve records are announced and supplied, yet only ten are taken. Flags 3 makes them apply
  // without a fade.
  for (u32 id = 1; id <= 12; ++id) records.push_back(Record(3, id, 1, 10, static_cast<i32>(id * 30), 0));
  Run(Set(records) + "SetVariable mark 1\nop 105 0 0\n");
  for (u32 id = 1; id <= 10; ++id) EXPECT_NE(Bustup(id), nullptr) << id;
  EXPECT_EQ(Bustup(11), nullptr);
  EXPECT_EQ(Bustup(12), nullptr);
}

TEST_F(BustupTest, APresetModuleGoesIntoSlotZero) {
  // The preset has to exist before the script names it. The script counts from 1, so its 3 means
  // preset 2, and the 7 before it becomes the module's draw order.
  ASSERT_NE(live->AddPreset(2), nullptr);
  Run(Set({Record(3, 4, 1, 10, 0, 0), Record(3, 6, 1, 10, 0, 0)}) +
      "opblock 155 0 u16:4 u16:0 u32:7 u32:3\n"
      "opblock 155 0 u16:6 u16:0 u32:7 u32:3\n"
      "opblock 155 0 u16:6 u16:0 u32:0 u32:0\n"   // 0 takes it out again
      "opblock 155 0 u16:9 u16:0 u32:0 u32:2\n"   // no bust-up 9: nothing to do
      "SetVariable mark 1\nop 105 0 0\n");
  EXPECT_TRUE(runOk);
  EXPECT_EQ(Mark(), 1u);
  ASSERT_NE(Bustup(4), nullptr);
  CModule* m = Bustup(4)->FindModule(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetType(), CModule_Preset::kType);
  EXPECT_EQ(static_cast<CModule_Preset*>(m)->GetPresetNumber(), 2u);
  EXPECT_EQ(m->GetDrawOrder(), 7u);
  EXPECT_EQ(Bustup(6)->FindModule(0), nullptr);
}

}  // namespace
