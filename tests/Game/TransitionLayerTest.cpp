// The block and geometric transitions on a layer of their own, where they
// draw every pixel from the frame below, and on a layer another task drew on
// first, where the scene has been copied up: every frame the same, byte for
// byte, at 32 and 16 bits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "LibApp/Random.h"
#include "LibDx/DDS.h"
#include "StageFixture.h"

namespace {

constexpr i32 W = 800, H = 600;

class TransitionLayerTest : public LiveStageTest, public ::testing::WithParamInterface<plat::PixelLayout> {
 protected:
  void SetUp() override {
    StartLive(GetParam());
    ASSERT_TRUE(Settle());
  }
  // Every frame of transition n started at order, from one noise picture to another.
  std::vector<u64> Run(u32 n, u32 order, bool* covers) {
    std::vector<u64> frames;
    PaintNoise(n);
    GetFrameClock().SetFrameTime(0);
    EXPECT_TRUE(Frame());
    // The melt-down's curve is random: the same one for both runs.
    SeedEngineRandom(n);
    bool started = false;
    EXPECT_TRUE(FrameWith([&] { started = n == 4 ? Dot4x4(600, order) : StartTransitionByNumber(n, 600, order); }));
    EXPECT_TRUE(started);
    EXPECT_TRUE(FrameWith([&] { PaintNoise(n + 1000); }));
    frames.push_back(PictureDigest());
    *covers = GetTransitionTask() && (GetTransitionTask()->GetFlags() & GameTask::kCoversLayer) != 0;
    for (int f = 1; f < 40 && IsTransitionRunning(); ++f) {
      GetFrameClock().SetFrameTime(f % 3 == 0 ? 13 : 37);
      EXPECT_TRUE(Frame());
      frames.push_back(PictureDigest());
    }
    EXPECT_FALSE(IsTransitionRunning());
    return frames;
  }
};

TEST_P(TransitionLayerTest, AGeometricTransitionGivesTheSameFramesAloneOnItsLayerAndAfterAnotherTask) {
  // On the background's own layer, after it: that layer is copied up as usual.
  const u32 shared = GameTask::MakeDrawPriority(background->GetTask()->GetDrawLayer(), 0xFFFFFF);
  // Dots, mosaic, the box and the flip each way, every zoom, a melt-down and the switch-off.
  for (u32 n : {4u, 27u, 28u, 29u, 30u, 31u, 32u, 33u, 34u, 35u, 37u, 38u, 39u, 40u, 46u, 48u}) {
    SCOPED_TRACE(n);
    bool alone = false, after = false;
    const std::vector<u64> own = Run(n, 0xFFFFFFFFu, &alone);
    const std::vector<u64> copied = Run(n, shared, &after);
    EXPECT_TRUE(alone && after) << "the draw covers its layer";
    ASSERT_GE(own.size(), 12u);
    ASSERT_EQ(own.size(), copied.size());
    for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(own[i], copied[i]) << "frame " << i;
    // And the frames do change: the picture moves from one scene to the other.
    EXPECT_NE(own.front(), own.back());
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, TransitionLayerTest,
                         ::testing::Values(plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565));

}  // namespace
