// The test main: every test case runs in a fresh engine context on the
// headless platform, with the engine random generator at a fixed seed, so no
// case sees what an earlier one left behind, in any order.
#include <gtest/gtest.h>

#include <memory>

#include "Game/EngineContext.h"
#include "LibApp/Random.h"
#include "LibDx/DD.h"
#include "Platform/Backend.h"
#include "Platform/Clock.h"
#include "Platform/DirectDraw.h"
#include "Platform/GamePad.h"
#include "Platform/Headless/ScriptedPads.h"
#include "Platform/MessageBox.h"
#include "Platform/MessageQueue.h"

namespace {

constexpr u32 kTestRandomSeed = 12345;

// The platform's own state has no owner object yet; it is reset here, in
// one place, through the platform's calls.
void ResetPlatform() {
  if (!plat::IsHeadless()) return;
  plat::ResetMessageQueue();
  plat::SetVirtualTime(0);
  plat::SetDisplayLayout(plat::PixelLayout::Bgrx32);
  plat::ResetMessageBoxAnswers();
  plat::SetPadForegroundQuery(nullptr);
  plat::headless::ResetScriptedPads();
}

class FreshEngineContext : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    ResetPlatform();
    context_ = std::make_unique<EngineContext>();
    SeedEngineRandom(kTestRandomSeed);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    context_.reset();
    // The drawing device and the display format belong to the drawing layer.
    CDD::ReleaseDevice();
    DisplayFormat = {};
    ResetPlatform();
  }

 private:
  std::unique_ptr<EngineContext> context_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshEngineContext);
  return RUN_ALL_TESTS();
}
