// The desktop pad system starts without a display and leaves the program's
// signal handling alone.
#include <gtest/gtest.h>

#include <csignal>

#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/GamePad.h"

TEST(SdlPads, StartsWithoutTakingSignals) {
  struct sigaction before{}, after{};
  sigaction(SIGINT, nullptr, &before);
  std::unique_ptr<plat::PadSystem> pads = plat::desktop::MakeSdlPadSystem();
  ASSERT_TRUE(pads->Init());
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
  // The count names exactly the raw indices that have a device.
  const int count = pads->GetCount();
  plat::PadInfo info;
  for (int i = 0; i < count; ++i) EXPECT_TRUE(pads->GetInfo(i, &info)) << i;
  EXPECT_FALSE(pads->GetInfo(count, &info));
  EXPECT_FALSE(pads->GetInfo(-1, &info));
  EXPECT_EQ(pads->Open(count), nullptr);  // one past the attached pads
  pads->Shutdown();
  EXPECT_EQ(pads->GetCount(), 0);
  EXPECT_FALSE(pads->GetInfo(0, &info));
  EXPECT_EQ(pads->Open(0), nullptr);
}
