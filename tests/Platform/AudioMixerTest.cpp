/*
 * Plays small buffers through a mixer and compares samples, cursor positions and event signals
 * with worked-out values. Buffers hold 16-bit samples; offsets, positions and notifications count
 * bytes, while Render counts frames and gives left and right samples in turn. Most tests call
 * Render by hand. The last two use the headless system, where advancing the clock does the mixing,
 * into a capture and a WAV file, or nowhere if there is no device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/AudioMixer.h"
#include "Platform/Clock.h"
#include "Platform/File.h"
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/System.h"
#include "support/TempDir.h"

namespace {

using plat::AudioBuffer;
using plat::AudioEvent;
using plat::AudioMixer;

// Fills a buffer with one 16-bit value per sample.
void FillConstant(AudioBuffer& b, int16_t left, int16_t right) {
  void *p1, *p2;
  uint32_t n1, n2;
  // Locking the whole buffer from 0 cannot wrap, so all of it is in the first region and the
  // second needs no filling.
  ASSERT_TRUE(b.Lock(0, b.Bytes(), &p1, &n1, &p2, &n2));
  auto* s = static_cast<int16_t*>(p1);
  for (uint32_t i = 0; i < n1 / 2; ++i) s[i] = (b.Channels() == 2 && i % 2) ? right : left;
  b.Unlock(p1, n1, p2, n2);
}

// Sample i of a buffer holds i (mono), so output shows the play position.
void FillRamp(AudioBuffer& b) {
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_TRUE(b.Lock(0, b.Bytes(), &p1, &n1, &p2, &n2));
  auto* s = static_cast<int16_t*>(p1);
  // Values start at 1, so the first sample can be told from silence.
  for (uint32_t i = 0; i < n1 / 2; ++i) s[i] = static_cast<int16_t>(i + 1);
  b.Unlock(p1, n1, p2, n2);
}

std::vector<int16_t> Render(AudioMixer& m, uint32_t frames, std::vector<std::shared_ptr<AudioEvent>>* ev = nullptr) {
  std::vector<int16_t> out(frames * 2);
  m.Render(out.data(), frames, ev);
  return out;
}

TEST(AudioMixerTest, LockGivesTwoRegionsOnAWrap) {
  auto mixer = AudioMixer::Create();
  auto b = mixer->CreateBuffer(1000, 2);
  ASSERT_TRUE(b);
  // A region that passes the end goes on at the start: 500 bytes from 600 in a buffer of 1000 give
  // 400 and 100. An offset equal to the size is refused, as is a length above it, while a length
  // of 0 is accepted.
  struct Case {
    uint32_t offset, bytes;
    bool ok;
    uint32_t n1, n2;
  } cases[] = {
      {0, 1000, true, 1000, 0}, {600, 400, true, 400, 0}, {600, 500, true, 400, 100},
      {999, 1000, true, 1, 999}, {0, 0, true, 0, 0},      {1000, 4, false, 0, 0}, {0, 1001, false, 0, 0},
  };
  for (const Case& c : cases) {
    void *p1 = nullptr, *p2 = nullptr;
    // Starting from 7 shows that a refused lock still sets both lengths to 0.
    uint32_t n1 = 7, n2 = 7;
    EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2), c.ok) << c.offset << "+" << c.bytes;
    EXPECT_EQ(n1, c.n1) << c.offset << "+" << c.bytes;
    EXPECT_EQ(n2, c.n2) << c.offset << "+" << c.bytes;
    if (c.n2) {
      // The first region stops at the buffer's end and the second begins at its start, 1000 bytes
      // lower.
      EXPECT_EQ(static_cast<uint8_t*>(p1) + c.n1, static_cast<uint8_t*>(p2) + 1000);
    }
  }
}

TEST(AudioMixerTest, NotificationsCrossedInOneRenderAreAllSignalled) {
  auto mixer = AudioMixer::Create();
  auto b = mixer->CreateBuffer(400, 1);  // 200 frames
  auto at100 = AudioEvent::Create(), at200 = AudioEvent::Create(), atEnd = AudioEvent::Create(),
       atStop = AudioEvent::Create();
  const plat::AudioNotify notes[] = {{100, at100}, {200, at200}, {399, atEnd}, {plat::kNotifyAtStop, atStop}};
  ASSERT_TRUE(b->SetNotifications(notes, 4));
  b->Play(true);
  const plat::AudioNotify late[] = {{0, at100}};
  EXPECT_FALSE(b->SetNotifications(late, 1)) << "refused while playing";
  std::vector<std::shared_ptr<AudioEvent>> ev;
  Render(*mixer, 120, &ev);  // bytes 0..240: passes 100 and 200
  EXPECT_EQ(ev.size(), 2u);
  EXPECT_TRUE(at100->Wait(0));
  EXPECT_TRUE(at200->Wait(0));
  EXPECT_FALSE(at200->Wait(0)) << "auto-reset";
  EXPECT_FALSE(atEnd->Wait(0));
  ev.clear();
  // 131 frames are 262 bytes: 240 + 262 = 502, or 102 after the wrap, so 399 and 100 are crossed
  // but 200 is not.
  Render(*mixer, 131, &ev);  // wraps: the end, then 100 again
  EXPECT_TRUE(atEnd->Wait(0));
  EXPECT_TRUE(at100->Wait(0));
  EXPECT_FALSE(atStop->Wait(0)) << "a looping buffer does not stop";
  EXPECT_EQ(b->Position(), 102u);
  b->Stop();
  EXPECT_TRUE(atStop->Wait(0));
  EXPECT_EQ(b->Position(), 102u) << "a stop keeps the position";
}

TEST(AudioMixerTest, OneShotStopsWithItsCursorBackAtZero) {
  auto mixer = AudioMixer::Create();
  auto b = mixer->CreateBuffer(200, 1);  // 100 frames
  FillRamp(*b);
  auto stop = AudioEvent::Create();
  const plat::AudioNotify notes[] = {{plat::kNotifyAtStop, stop}};
  ASSERT_TRUE(b->SetNotifications(notes, 1));
  // Byte 120 is frame 60, whose ramp value is 61. That leaves 40 frames, so output frame 39 holds
  // 100 and frame 40 is silent.
  ASSERT_TRUE(b->SetPosition(120));
  b->Play(false);
  const auto out = Render(*mixer, 80);
  EXPECT_EQ(out[0], 61);
  EXPECT_EQ(out[2 * 39], 100) << "the last frame";
  EXPECT_EQ(out[2 * 40], 0) << "silence after the end";
  EXPECT_FALSE(b->IsPlaying());
  // Running out rewinds the cursor, unlike Stop, which leaves it in place.
  EXPECT_EQ(b->Position(), 0u);
  EXPECT_TRUE(stop->Wait(0));
}

TEST(AudioMixerTest, DuplicateSharesDataWithItsOwnCursorAndVolume) {
  auto mixer = AudioMixer::Create();
  auto a = mixer->CreateBuffer(200, 1);
  FillRamp(*a);
  a->SetVolume(-600);
  auto d = mixer->Duplicate(*a);
  EXPECT_EQ(d->Volume(), -600);
  ASSERT_TRUE(d->SetVolume(0));
  EXPECT_EQ(a->Volume(), -600);
  ASSERT_TRUE(a->SetPosition(20));
  EXPECT_EQ(d->Position(), 0u);
  d->Play(false);
  auto out = Render(*mixer, 3);
  EXPECT_EQ(out[0], 1) << "only the duplicate plays, from its own cursor";
  EXPECT_EQ(out[4], 3);
  a.reset();  // the shared data outlives the source
  out = Render(*mixer, 1);
  EXPECT_EQ(out[0], 4);
}

TEST(AudioMixerTest, GainAndPanOnAKnownLevel) {
  // Volume and pan are in hundredths of a decibel: -600 is -6 dB, a factor of 10^(-6/20) = 0.501,
  // so 10000 becomes 5012. Positive pan lowers the left side, negative pan the right. The factors
  // multiply: -600 with pan -2000 gives 0.501 * 0.1 on the right, hence 501.
  struct Case {
    int32_t volume, pan;
    int16_t left, right;
  } cases[] = {
      {0, 0, 10000, 10000},   {-600, 0, 5012, 5012},   {-2000, 0, 1000, 1000}, {0, 2000, 1000, 10000},
      {0, -2000, 10000, 1000}, {-10000, 0, 0, 0},      {0, 10000, 0, 10000},   {-600, -2000, 5012, 501},
  };
  for (const Case& c : cases) {
    auto mixer = AudioMixer::Create();
    auto b = mixer->CreateBuffer(400, 2);
    FillConstant(*b, 10000, 10000);
    ASSERT_TRUE(b->SetVolume(c.volume));
    ASSERT_TRUE(b->SetPan(c.pan));
    b->Play(true);
    const auto out = Render(*mixer, 10);
    EXPECT_NEAR(out[10], c.left, 1) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[11], c.right, 1) << c.volume << " " << c.pan;
  }
  auto mixer = AudioMixer::Create();
  auto b = mixer->CreateBuffer(4, 1);
  EXPECT_FALSE(b->SetVolume(1));
  EXPECT_FALSE(b->SetVolume(-10001));
  EXPECT_FALSE(b->SetPan(10001));
  // Refused values leave the old setting in place.
  EXPECT_EQ(b->Volume(), 0);
}

TEST(AudioMixerTest, VoicesAddAndClip) {
  auto mixer = AudioMixer::Create();
  auto a = mixer->CreateBuffer(40, 1);
  auto b = mixer->CreateBuffer(40, 2);
  FillConstant(*a, 20000, 20000);
  FillConstant(*b, 20000, -3000);
  a->Play(true);
  b->Play(true);
  const auto out = Render(*mixer, 4);
  // The mono voice feeds both sides. On the left 20000 + 20000 is held at the 16-bit maximum
  // instead of wrapping round; on the right 20000 - 3000 fits.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 17000);
}

TEST(AudioMixerTest, HeadlessClockMixesIntoTheCaptureAndTheWavFile) {
  testsupport::TempDir dir;
  plat::HeadlessOptions options;
  options.audioDump = dir / "mix.wav";
  plat::InstallHeadlessSystem(options);
  plat::System& sys = plat::Sys();
  std::string reason;
  ASSERT_TRUE(sys.Audio().Open(sys.SharedMixer(), &reason));
  // 4410 frames last 100 ms at 44100 Hz, exactly the two advances of 50 ms below; the advance of 0
  // adds nothing.
  auto b = sys.Mixer().CreateBuffer(4410 * 2, 1);
  FillConstant(*b, 1234, 1234);
  plat::headless::StartAudioCapture();
  b->Play(false);
  sys.Clock().Advance(50);
  sys.Clock().Advance(50);
  sys.Clock().Advance(0);
  const auto capture = plat::headless::AudioCapture();
  ASSERT_EQ(capture.size(), 4410u * 2);
  EXPECT_EQ(capture[0], 1234);
  EXPECT_EQ(capture.back(), 1234);
  // The buffer has ended, so these 441 frames are silence. They bring the file to 4851 frames of 4
  // bytes each after a 44-byte header.
  sys.Clock().Advance(10);
  EXPECT_EQ(plat::headless::AudioCapture().back(), 0);
  sys.Audio().Close();
  std::vector<uint8_t> wav;
  ASSERT_TRUE(plat::ReadWholeFile(options.audioDump.c_str(), wav));
  ASSERT_EQ(wav.size(), 44u + 4851u * 4);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  // A WAV header keeps the channel count at 22, the sample rate at 24 and the data size at 40, low
  // byte first.
  EXPECT_EQ(wav[22], 2);
  EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), 44100);
  EXPECT_EQ(wav[40] | (wav[41] << 8) | (wav[42] << 16), 4851 * 4);
  EXPECT_EQ(static_cast<int16_t>(wav[44] | (wav[45] << 8)), 1234);
}

TEST(AudioMixerTest, HeadlessWithoutADeviceFailsToOpen) {
  plat::HeadlessOptions options;
  options.audioDevice = false;
  plat::InstallHeadlessSystem(options);
  std::string reason;
  EXPECT_FALSE(plat::Sys().Audio().Open(plat::Sys().SharedMixer(), &reason));
  EXPECT_EQ(reason, "no sound device");
  EXPECT_FALSE(plat::Sys().Audio().IsOpen());
  plat::Sys().Clock().Advance(100);  // nothing to mix, nothing to wait for
}

}  // namespace
