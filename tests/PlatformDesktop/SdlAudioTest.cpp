// The desktop sound output opens SDL's audio device when there is one (the
// dummy driver stands in for a sound card) and fails cleanly without one.
#include <gtest/gtest.h>

#include <time.h>

#include <csignal>

#include "Platform/AudioMixer.h"
#include "Platform/Desktop/DesktopDrivers.h"
#include "support/TempDir.h"

TEST(SdlAudio, MixesThroughTheDeviceWhenThereIsOne) {
  testsupport::ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "dummy");
  struct sigaction before{}, after{};
  sigaction(SIGINT, nullptr, &before);
  auto mixer = plat::AudioMixer::Create();
  auto audio = plat::desktop::MakeSdlAudio();
  std::string reason;
  ASSERT_TRUE(audio->Open(mixer, &reason)) << reason;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
  EXPECT_TRUE(audio->IsOpen());
  auto buffer = mixer->CreateBuffer(44100 * 4, 2);
  buffer->Play(true);
  // The callback pulls from the mixer: the cursor moves within a few seconds.
  for (int i = 0; i < 300 && buffer->Position() == 0; ++i) {
    const timespec t{0, 10 * 1000000L};
    nanosleep(&t, nullptr);
  }
  EXPECT_NE(buffer->Position(), 0u);
  audio->Close();
  EXPECT_FALSE(audio->IsOpen());
}

TEST(SdlAudio, ReportsNoDeviceCleanly) {
  testsupport::ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  auto audio = plat::desktop::MakeSdlAudio();
  std::string reason;
  EXPECT_FALSE(audio->Open(plat::AudioMixer::Create(), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(audio->IsOpen());
  audio->Close();
}
