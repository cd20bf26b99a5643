/*
 * Checks the sound fade module against a sound object: how it turns elapsed time into a volume,
 * what it reports and saves, and how it fails without an owner. The fixture creates one object,
 * and Attach hangs a configured fade on it and starts it. Each Update then adds milliseconds to
 * the fade's progress and writes the new volume into the object, where the tests read it.
 */
#include <gtest/gtest.h>

#include <string>

#include "Game/SoundControl/Module/Asm_FX_Fade.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "SoundFixture.h"
#include "support/TaskTestKit.h"

namespace {

class FadeModuleTest : public SoundFixture {
 protected:
  FadeModuleTest() {
    object = manager ? manager->CreateObject(MakeSoundId(kBankSe, 1), 0, "SE-1") : nullptr;
  }
  // The fields are filled in before Start because Start already sets the volume to begin.
  // Attaching also has to come first, as a module without an owner refuses to start.
  FX_Fade* Attach(i32 begin, i32 end, u32 time, u32 flags) {
    auto* fade = static_cast<FX_Fade*>(manager->CreateModule(FX_Fade::kTypeId));
    if (!fade) return nullptr;
    fade->begin = begin;
    fade->end = end;
    fade->time = time;
    fade->fadeFlags = flags;
    object->AttachModule(kFadeModuleKey, fade);
    fade->Start();
    return fade;
  }
  SoundObject* object = nullptr;
};

// (begin, end, time, steps of ms, expected volume after the steps)
TEST_F(FadeModuleTest, VolumeFollowsTheUnsignedShareAndTheArithmeticShift) {
  ASSERT_TRUE(object);
  // The share is progress x 256 / time, and the volume is begin + (share x (end - begin) >> 8). In
  // the last row 10^7 x 256 = 2,560,000,000 passes the signed limit of 2,147,483,647 but still
  // fits in 32 unsigned bits.
  struct Case {
    i32 begin, end;
    u32 time;
    std::vector<u32> steps;
    i32 volume;
    bool finished;
  } cases[] = {
      {100, 200, 1000, {500}, 150, false},          // 500 x 256 / 1000 = 128; 128 x 100 >> 8 = 50
      {200, 100, 1000, {7}, 199, false},             // 1 x -100 >> 8 = -1: the shift rounds down
      {200, 100, 1000, {1}, 200, false},             // share 0
      {0, 256, 300, {100, 100}, 170, false},         // 200 x 256 / 300 = 170
      {0, 256, 300, {100, 100, 100}, 256, true},     // reaches Time: End
      {256, 0, 0, {0}, 0, true},                     // Time 0 ends at the first update
      {100, 200, 20000000, {10000000}, 150, false},  // 10^7 x 256 needs the unsigned 32-bit quotient
  };
  for (const Case& c : cases) {
    // Removes the fade of the previous row, so that a single one drives the volume.
    object->DeleteAllModules();
    FX_Fade* fade = Attach(c.begin, c.end, c.time, 0);
    ASSERT_TRUE(fade);
    EXPECT_EQ(object->GetVolume(), c.begin);
    for (u32 ms : c.steps) EXPECT_TRUE(fade->Update(ms));
    EXPECT_EQ(object->GetVolume(), c.volume) << c.begin << "->" << c.end << " over " << c.time;
    EXPECT_EQ((fade->flags & SoundModule::kFinished) != 0, c.finished);
  }
}

TEST_F(FadeModuleTest, DescribeNeedsABufferAndTheSavedSizesMatchTheRecords) {
  ASSERT_TRUE(object);
  FX_Fade* fade = Attach(10, 20, 300, FX_Fade::kStopAtEnd);
  ASSERT_TRUE(fade);
  fade->Update(40);
  std::string text;
  EXPECT_TRUE(fade->Describe(&text));
  EXPECT_EQ(text, "Begin=10, End=20, Time=300, Progress=40");
  TraceRecorder traces;
  EXPECT_FALSE(fade->Describe(nullptr));
  EXPECT_TRUE(traces.Contains("error."));
  EXPECT_TRUE(fade->StopsSoundWhenDone());
  EXPECT_TRUE(fade->IsRunning());
  EXPECT_EQ(fade->GetSaveSize() + SoundModule::kHeaderSize, 37u);
  EXPECT_EQ(object->GetSaveSize(), 66u + 37u);
  // An object whose fade stops it is not saved.
  object->flags |= SoundObject::kLoop;
  // The loop flag stays set for both checks, so the fade's own flag alone decides the answer.
  EXPECT_FALSE(object->ShouldSave());
  fade->fadeFlags = 0;
  EXPECT_TRUE(object->ShouldSave());
}

TEST_F(FadeModuleTest, AModuleWithoutOwnerFailsItsStartAndUpdate) {
  SoundModule* fade = manager->CreateModule(FX_Fade::kTypeId);
  ASSERT_TRUE(fade);
  TraceRecorder traces;
  EXPECT_FALSE(fade->Start());
  EXPECT_FALSE(fade->Update(10));
  EXPECT_EQ(traces.Count("error."), 2u);
  // The module was never attached, so no object will delete it and the test has to.
  fade->Destroy();
  TraceRecorder more;
  EXPECT_EQ(manager->CreateModule(7), nullptr);
  EXPECT_TRUE(more.Contains("error."));
}

}  // namespace
