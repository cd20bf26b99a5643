// The desktop pad system starts without a display and leaves the program's
// signal handling alone.
#include <gtest/gtest.h>

#include <csignal>

#include "Platform/GamePad.h"

namespace plat {
PadSystem& GetDesktopPadSystem();
}

TEST(SdlPads, StartsWithoutTakingSignals) {
  struct sigaction before{}, after{};
  sigaction(SIGINT, nullptr, &before);
  plat::PadSystem& pads = plat::GetDesktopPadSystem();
  ASSERT_TRUE(pads.Init());
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
  const int count = pads.GetCount();
  EXPECT_GE(count, 0);
  EXPECT_EQ(pads.Open(count), nullptr);  // one past the attached pads
  plat::PadInfo info;
  EXPECT_FALSE(pads.GetInfo(count, &info));
  pads.Shutdown();
  EXPECT_EQ(pads.GetCount(), 0);
}
