/*
 * Drives mixer line handles against the program's shared mixer state: a list of free lines, a
 * count of users and an open flag. A successful Init adds a user and takes the line of the asked
 * type out of the list, and Release gives both back. The last test follows the two volumes through
 * to rendered samples.
 */
#include <gtest/gtest.h>

#include "LibGame/LibGameContext.h"
#include "LibGame/Mixer01.h"
#include "Platform/AudioMixer.h"
#include "Platform/System.h"
#include "support/TraceCapture.h"

namespace {

size_t FreeLines() {
  size_t n = 0;
  // The list is circular, so the walk ends when it is back at the head; an empty list counts 0.
  for (LinkNode* p = LibGame().mixer.lines.GetNext(); p != &LibGame().mixer.lines; p = p->GetNext()) ++n;
  return n;
}

TEST(MixerHandyTest, TwoUsersOfOneLineAndTheLastRelease) {
  CMixerHandy speakers, wave, second;
  ASSERT_TRUE(speakers.Init(kMixerLineSpeakers, 0));
  ASSERT_TRUE(wave.Init(kMixerLineWaveOut, 0));
  EXPECT_EQ(FreeLines(), 0u);
  {
    fixture::TraceCapture trace;
    EXPECT_FALSE(second.Init(kMixerLineWaveOut, 0));
    EXPECT_TRUE(trace.Contains(u8"CMixerHandy::Init( 目的のタイプがありません )"));
  }
  // The refused Init left no user behind: the count is still speakers and wave.
  EXPECT_EQ(LibGame().mixer.users, 2);
  wave.Release();
  EXPECT_EQ(FreeLines(), 1u) << "the line is back in the shared list";
  ASSERT_TRUE(second.Init(kMixerLineWaveOut, 0));
  second.Release();
  speakers.Release();
  EXPECT_EQ(LibGame().mixer.users, 0);
  // Zero means something else here than above: the last release closed the mixer and emptied the
  // list, so no line is held either.
  EXPECT_EQ(FreeLines(), 0u);
  EXPECT_FALSE(LibGame().mixer.open);
}

TEST(MixerHandyTest, TypeZeroHoldsNoLineAndABadDeviceFails) {
  CMixerHandy none;
  ASSERT_TRUE(none.Init(0, 0));
  u32 v = 7;
  EXPECT_FALSE(none.GetVolume(&v));
  // Both lines are still free, so the mixer was opened without taking one.
  EXPECT_EQ(FreeLines(), 2u);
  none.Release();
  EXPECT_EQ(LibGame().mixer.users, 0);
  CMixerHandy bad;
  fixture::TraceCapture trace;
  EXPECT_FALSE(bad.Init(kMixerLineSpeakers, 3));
  EXPECT_TRUE(trace.Contains(u8"mixerGetDevCaps( hmxobj パラメータで指定したデバイス識別子は無効です。 )"));
  EXPECT_EQ(LibGame().mixer.users, 0);
}

// The volumes are the program's output stages: a snapshot and restore give
// back what was there, and the output follows them.
TEST(MixerHandyTest, VolumesScaleTheProgramsOutput) {
  CMixerHandy master, wave;
  ASSERT_TRUE(master.Init(kMixerLineSpeakers, 0));
  ASSERT_TRUE(wave.Init(kMixerLineWaveOut, 0));
  u32 before = 0;
  ASSERT_TRUE(wave.GetVolume(&before));
  EXPECT_EQ(before, 65535u);
  ASSERT_TRUE(wave.SetVolume(32768));
  ASSERT_TRUE(master.SetVolume(16384));
  auto buffer = plat::Sys().Mixer().CreateBuffer(40, 1);
  void *p1, *p2;
  u32 n1, n2;
  ASSERT_TRUE(buffer->Lock(0, 40, &p1, &n1, &p2, &n2));
  // The buffer's 40 bytes are 20 samples of 16 bits.
  for (u32 i = 0; i < 20; ++i) static_cast<int16_t*>(p1)[i] = 20000;
  buffer->Unlock(p1, n1, p2, n2);
  buffer->Play(true);
  int16_t out[8];
  plat::Sys().Mixer().Render(out, 4);
  // The two stages multiply: about a half times a quarter of 20000, so close to 2500.
  EXPECT_NEAR(out[0], 20000.0 * 32768 / 65535 * 16384 / 65535, 1.0);
  EXPECT_EQ(out[0], out[1]);
  ASSERT_TRUE(wave.SetVolume(before));
  ASSERT_TRUE(master.SetVolume(65535));
  plat::Sys().Mixer().Render(out, 4);
  EXPECT_EQ(out[0], 20000);
}

}  // namespace
