// Transitions that draw their layer from the frame below give, frame by
// frame, the pixels they give over a layer the compositor copied up: the
// same transition opening its own layer and drawn after the scene on the
// scene's layer, in 32 and 16 bits, on noise pictures so that every pixel of
// either scene shows a wrong source.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "LibDx/DDS.h"
#include "StageFixture.h"

namespace {

constexpr i32 W = 800, H = 600;

struct Launcher {
  const char* name;
  std::function<bool(u32 order)> run;
};

class TransitionCoverTest : public LiveStageTest, public ::testing::WithParamInterface<plat::PixelLayout> {
 protected:
  void SetUp() override {
    StartLive(GetParam());
    ASSERT_TRUE(Settle());
  }
  // The frames of one run, from the one in which the scene changes to the
  // last; covers: whether the transition's task took over its layer's copy.
  std::vector<u64> Run(const Launcher& start, u32 order, bool* covers) {
    std::vector<u64> frames;
    PaintNoise(1);
    GetFrameClock().SetFrameTime(0);
    EXPECT_TRUE(Frame());
    bool started = false;
    EXPECT_TRUE(FrameWith([&] { started = start.run(order); }));
    EXPECT_TRUE(started);
    EXPECT_TRUE(FrameWith([&] { PaintNoise(2); }));
    frames.push_back(PictureDigest());
    GameTask* task = GetTransitionTask();
    *covers = task && (task->GetFlags() & GameTask::kCoversLayer);
    GetFrameClock().SetFrameTime(45);
    for (u32 i = 0; i < 40 && IsTransitionRunning(); ++i) {
      EXPECT_TRUE(Frame());
      frames.push_back(PictureDigest());
    }
    EXPECT_FALSE(IsTransitionRunning());
    return frames;
  }
};

TEST_P(TransitionCoverTest, OwnLayerFramesMatchTheCopiedLayerFrames) {
  std::vector<u8> mask(static_cast<size_t>(W) * H);
  for (i32 y = 0; y < H; ++y)
    for (i32 x = 0; x < W; ++x) mask[static_cast<size_t>(y) * W + x] = static_cast<u8>((x * 7 + y * 3) & 0xFF);
  std::vector<u8> shape(200 * 150);
  for (i32 y = 0; y < 150; ++y)
    for (i32 x = 0; x < 200; ++x) shape[static_cast<size_t>(y) * 200 + x] = static_cast<u8>((x + y) * 255 / 348);
  ClipRecord record{0, 900, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  ResolveClipRecord(&record, nullptr, W, H, 200, 150);

  std::vector<Launcher> starts;
  for (u32 n : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 26u, 36u, 41u, 42u, 43u, 44u})
    starts.push_back({"number", [n](u32 order) { return StartTransitionByNumber(n, 500, order); }});
  for (u32 n = 10; n <= 25; ++n)
    starts.push_back({"slide", [n](u32 order) { return StartTransitionByNumber(n, 500, order); }});
  starts.push_back({"mask", [&](u32 order) { return MaskBlend2(500, mask.data(), W, 64, order); }});
  starts.push_back({"reversed mask", [&](u32 order) { return MaskBlend2(500, mask.data(), W, -40, order); }});
  starts.push_back({"mask of the old frame", [](u32 order) { return MaskBlend2FromMaskFile(500, 0, 64, order); }});
  starts.push_back({"shape", [&](u32 order) { return MaskClipping(500, shape.data(), 200, 200, 150, false, record, order); }});
  starts.push_back({"reversed shape", [&](u32 order) { return MaskClipping(500, shape.data(), 200, 200, 150, true, record, order); }});

  const u32 sceneOrder = GameTask::MakeDrawPriority(background->GetTask()->GetDrawLayer(), 0xFFFFFF);
  for (size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << starts[i].name << " " << i);
    bool covers = false, ignored = false;
    const std::vector<u64> own = Run(starts[i], 0xFFFFFFFFu, &covers);
    const std::vector<u64> shared = Run(starts[i], sceneOrder, &ignored);
    EXPECT_TRUE(covers) << "on its own layer the draw reads the frame below";
    EXPECT_GE(own.size(), 10u);
    EXPECT_EQ(own, shared);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, TransitionCoverTest,
                         ::testing::Values(plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565));

}  // namespace
