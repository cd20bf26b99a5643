/*
 * Plays generated tones from sound packs through COV and compares what the mixer captured with a
 * reference decode of the same stream. The usual path is encode, write a pack, open an entry,
 * play, advance the clock, then read the capture. Mixing follows the simulated clock, which the
 * tests step by hand, while the stream thread finishes in real time and has to be polled. Loop
 * mode is set before opening, and a looping sound must be stopped before its thread is waited for.
 * The closing tests cover the shared sound device and the limits and duplication of single
 * buffers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "LibDx/DS2.h"
#include "LibDx/OV.h"
#include "Platform/AudioMixer.h"
#include "Platform/File.h"
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/System.h"
#include "support/SoundPackWriter.h"
#include "support/TempDir.h"

namespace {

using testsupport::PackEntry;

// Whole seconds are split off because the nanosecond field must stay below one billion: 1500 ms
// becomes 1 s and 500,000,000 ns.
void SleepRealMs(long ms) {
  const timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

class OVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CDS2::Create(nullptr));
    // Capturing starts before anything plays and the clock stands still until Advance, so captured
    // frame 0 is also frame 0 of the sound.
    plat::headless::StartAudioCapture();
  }
  // The serial number gives every pack its own path, so a test can build several without
  // overwriting one that is still open. A failed write is recorded, but the path is returned all
  // the same.
  std::string Pack(const std::vector<PackEntry>& entries, uint32_t version = 1) {
    const std::string path = dir / ("pack" + std::to_string(++serial) + ".bin");
    EXPECT_TRUE(testsupport::WriteFileBytes(path, testsupport::SoundPack(entries, version)));
    return path;
  }
  // Steps the simulated clock in slices of 20 ms, giving the stream thread chances to refill
  // between them. A length that is no multiple of 20 is rounded up: 50 would advance 60.
  static void Advance(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 20) plat::Sys().Clock().Advance(20);
  }
  // Waits (real time, bounded) for the stream thread to end by itself.
  static bool EndsByItself(COV& p) {
    // At most 400 naps of 5 ms, about two seconds, so a thread that hangs fails the test instead
    // of blocking it.
    for (int i = 0; i < 400 && p.IsStreamRunning(); ++i) SleepRealMs(5);
    return !p.IsStreamRunning();
  }
  // The capture's left and right at frame i equal the reference frame.
  static ::testing::AssertionResult FrameMatches(const std::vector<int16_t>& cap, size_t i, const std::vector<int16_t>& ref,
                                                 size_t r, int channels) {
    // The capture is stereo whatever the source. With one channel both indices fall on the same
    // reference sample, so a mono sound is expected equally on left and right.
    const int16_t l = ref[r * channels], rr = ref[r * channels + channels - 1];
    // A difference of up to 2 steps per sample is tolerated, so the mixed output need not be
    // bit-exact.
    if (std::abs(cap[2 * i] - l) <= 2 && std::abs(cap[2 * i + 1] - rr) <= 2) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << i << ": " << cap[2 * i] << "," << cap[2 * i + 1] << " vs ref "
                                         << r << ": " << l << "," << rr;
  }

  testsupport::TempDir dir;
  int serial = 0;
};

TEST_F(OVTest, ShortSoundIsDecodedWholeAndPlayedOnce) {
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(44100, 1, 440.0), 1);
  int channels = 0;
  const auto ref = testsupport::DecodeVorbis(stream, &channels);
  ASSERT_EQ(ref.size(), 44100u);
  COV p;
  ASSERT_EQ(p.Open(Pack({{stream}}).c_str(), 0), 0);
  EXPECT_TRUE(p.ShortMode());
  // The buffer holds the whole sound: 44100 mono frames of 2 bytes.
  EXPECT_EQ(p.BufferBytes(), 88200u);
  ASSERT_EQ(p.Play(), 0);
  Advance(1500);
  const auto cap = plat::headless::AudioCapture();
  // 1500 ms at 44100 Hz is 66150 frames, each two samples in the capture; this leaves half a
  // second after the sound to look for a repeat.
  ASSERT_GE(cap.size(), 2u * 66150);
  // The stride of 97 samples the whole length without comparing every frame.
  for (size_t i = 0; i < 44100; i += 97) ASSERT_TRUE(FrameMatches(cap, i, ref, i, 1));
  EXPECT_EQ(cap[2 * 44100 + 10], 0) << "played once";
  EXPECT_TRUE(EndsByItself(p));
  EXPECT_EQ(p.Native(), nullptr) << "the thread closed its player";
}

// The cases lie at 1.9, 2 and 3 seconds. Exactly 88200 frames already streams, and from there the
// buffer stays at two seconds of stereo, 88200 x 4 = 352800 bytes, however long the sound is.
TEST_F(OVTest, TwoSecondsIsWhereStreamingBegins) {
  struct Case {
    uint32_t frames;
    bool shortMode;
    uint32_t bufferBytes;
  } cases[] = {{83790, true, 83790 * 4}, {88200, false, 352800}, {132300, false, 352800}};
  for (const Case& c : cases) {
    const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(c.frames, 2, 300.0), 2);
    COV p;
    ASSERT_EQ(p.Open(Pack({{stream}}).c_str(), 0), 0) << c.frames;
    EXPECT_EQ(p.ShortMode(), c.shortMode) << c.frames;
    EXPECT_EQ(p.BufferBytes(), c.bufferBytes) << c.frames;
  }
}

TEST_F(OVTest, LoopingStreamContinuesAtItsLoopStart) {
  // Three seconds forces streaming, and the odd loop start is not on a round buffer position, so
  // an imprecise seek would show up as a shifted wave.
  const uint32_t frames = 3 * 44100, loopStart = 30001;
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(frames, 2, 437.0), 2);
  const auto ref = testsupport::DecodeVorbis(stream);
  ASSERT_EQ(ref.size(), 2u * frames);
  COV p;
  p.SetLoop(1);
  ASSERT_EQ(p.Open(Pack({{stream, loopStart}}).c_str(), 0), 0);
  ASSERT_FALSE(p.ShortMode());
  ASSERT_EQ(p.Play(), 0);
  Advance(7000);
  const auto cap = plat::headless::AudioCapture();
  ASSERT_GE(cap.size(), 2u * 6 * 44100);
  for (size_t i = 0; i < frames; i += 53) ASSERT_TRUE(FrameMatches(cap, i, ref, i, 2));
  // Around the loop point, every frame; then a second pass past the end again.
  for (size_t i = frames - 500; i < frames + 500; ++i)
    ASSERT_TRUE(FrameMatches(cap, i, ref, i < frames ? i : loopStart + (i - frames), 2));
  // The first pass ends at frame 132300 and each repeat lasts 132300 - 30001 = 102299 frames, so
  // the second wrap is at 234599. The 7000 ms advanced above cover 308700 frames, enough to reach
  // it.
  const size_t second = frames + (frames - loopStart);
  for (size_t i = second - 300; i < second + 300; ++i)
    ASSERT_TRUE(FrameMatches(cap, i, ref, i < second ? loopStart + (i - frames) : loopStart + (i - second), 2));
  EXPECT_TRUE(p.IsStreamRunning());
  // A looping stream has no end of its own, so it is still running here and the thread closes its
  // player only after Stop.
  p.Stop();
  EXPECT_TRUE(EndsByItself(p));
  EXPECT_EQ(p.Native(), nullptr);
}

TEST_F(OVTest, OneShotStreamStopsAfterItsLastSoundAndCloses) {
  const uint32_t frames = 2 * 44100 + 22050;
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(frames, 2, 523.0), 2);
  const auto ref = testsupport::DecodeVorbis(stream);
  COV p;
  ASSERT_EQ(p.Open(Pack({{stream}}).c_str(), 0), 0);
  ASSERT_EQ(p.Play(), 0);
  Advance(4000);
  EXPECT_TRUE(EndsByItself(p));
  EXPECT_EQ(p.Native(), nullptr);
  const auto cap = plat::headless::AudioCapture();
  for (size_t i = 0; i < frames; i += 31) ASSERT_TRUE(FrameMatches(cap, i, ref, i, 2));
  // After the last frame, 200 ms of exact silence is required: leftovers from an earlier buffer
  // fill would be heard here.
  for (size_t i = frames; i < frames + 8820; ++i) ASSERT_EQ(cap[2 * i], 0) << i;
}

TEST_F(OVTest, LoopStartAtOrPastTheEndPlaysOnceAndEnds) {
  const uint32_t frames = 2 * 44100 + 4410;
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(frames, 1, 350.0), 1);
  // The loop starts are the first frame past the end, one beyond it, and a value close to the
  // 32-bit limit, where adding to it could wrap round to a small number. None has sound to return
  // to, so the thread must finish even though looping is on.
  for (uint32_t loopStart : {frames, frames + 1, 0xFFFFFFF0u}) {
    COV p;
    p.SetLoop(1);
    ASSERT_EQ(p.Open(Pack({{stream, loopStart}}).c_str(), 0), 0);
    ASSERT_EQ(p.Play(), 0);
    Advance(3500);
    EXPECT_TRUE(EndsByItself(p)) << loopStart;
  }
}

TEST_F(OVTest, BrokenPackTablesAreRefused) {
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(4410, 1, 440.0), 1);
  // Size of a pack with one entry: 4 bytes, then a 16-byte table entry, then the stream, which
  // therefore starts at byte 20.
  const uint32_t size = static_cast<uint32_t>(4 + 16 + stream.size());
  // Each row breaks one thing. In an entry the stream is followed by loop start, total frames,
  // stream size and offset. Giving the file size as stream size, for example, makes a stream
  // starting at byte 20 end 20 bytes past the file, and offset 4 would point into the table
  // itself.
  struct Case {
    const char* what;
    std::vector<PackEntry> entries;
    uint32_t version;
    uint32_t entry;
  } cases[] = {
      {"version 2", {{stream}}, 2, 0},
      {"entry = count", {{stream}}, 1, 1},
      {"stream past the end", {{stream, 0, 0, size}}, 1, 0},
      {"offset past the end", {{stream, 0, 0, 0, size + 16}}, 1, 0},
      {"offset inside the table", {{stream, 0, 0, 0, 4}}, 1, 0},
      {"total beyond any sound", {{stream, 0, 0xFFFFFFFFu}}, 1, 0},
      {"no stream", {{{}}}, 1, 0},
  };
  for (const Case& c : cases) {
    COV p;
    EXPECT_EQ(p.Open(Pack(c.entries, c.version).c_str(), c.entry), -1) << c.what;
    EXPECT_EQ(p.Native(), nullptr) << c.what;
  }
  COV p;
  EXPECT_EQ(p.Open((dir / "missing.bin").c_str(), 0), -1);
  // Four bytes cannot hold the 20 that come before the stream in a pack with one entry.
  ASSERT_TRUE(testsupport::WriteFileBytes(dir / "short.bin", {1, 0, 0, 0}));
  EXPECT_EQ(p.Open((dir / "short.bin").c_str(), 0), -1);
  // Here the table is sound and only the stream is bad, so the refusal has to come from the
  // decoder side.
  ASSERT_TRUE(testsupport::WriteFileBytes(dir / "junk.bin", testsupport::SoundPack({{{1, 2, 3, 4, 5}}})));
  EXPECT_EQ(p.Open((dir / "junk.bin").c_str(), 0), -1) << "not a vorbis stream";
  EXPECT_EQ(p.Play(), -1) << "closed";
}

TEST_F(OVTest, AShortTotalNeverWritesPastItsBuffer) {
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(44100, 2, 440.0), 2);
  COV p;
  // The table claims 1000 frames while the stream decodes to 44100. The buffer follows the table,
  // 1000 x 4 = 4000 bytes, so decoding has to stop at the buffer's end and not at the stream's.
  ASSERT_EQ(p.Open(Pack({{stream, 0, 1000}}).c_str(), 0), 0);
  EXPECT_TRUE(p.ShortMode());
  EXPECT_EQ(p.BufferBytes(), 4000u);
  ASSERT_EQ(p.Play(), 0);
  Advance(200);
  EXPECT_TRUE(EndsByItself(p));
}

TEST_F(OVTest, PlayFailureAfterTheThreadStartedEndsTheThread) {
  // Half a second takes the short path and three seconds the streaming path; both must clean up
  // after a failed start.
  for (uint32_t frames : {22050u, 3u * 44100u}) {
    const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(frames, 2, 440.0), 2);
    COV p;
    ASSERT_EQ(p.Open(Pack({{stream}}).c_str(), 0), 0);
    plat::Sys().Mixer().SetPlayFailure(true);
    EXPECT_EQ(p.Play(), -1) << frames;
    plat::Sys().Mixer().SetPlayFailure(false);
    // Checked without polling: by the time Play reports failure the thread must already have
    // ended.
    EXPECT_FALSE(p.IsStreamRunning()) << frames;
    p.Close();
    p.Close();  // closing twice is harmless
  }
}

TEST_F(OVTest, ExportWaveWritesTheWholeEntry) {
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(30000, 2, 440.0), 2);
  const auto ref = testsupport::DecodeVorbis(stream);
  COV p;
  const std::string wav = dir / "out.wav";
  // Entry 1 of two is exported, so the table lookup goes past the first entry.
  ASSERT_EQ(p.ExportWave(wav.c_str(), Pack({{stream}, {stream}}).c_str(), 1), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(wav.c_str(), bytes));
  // The header takes 46 bytes: 12 for RIFF and WAVE, 8 + 18 for the format chunk and 8 for the
  // data chunk's head.
  ASSERT_EQ(bytes.size(), 46u + ref.size() * 2);
  // The top byte is made unsigned before its shift, since shifting it as an int could run into the
  // sign bit.
  auto u32 = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24); };
  auto u16 = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 18u);
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 2);
  EXPECT_EQ(u32(24), 44100u);
  // Bytes per second: 44100 frames of 2 channels x 2 bytes.
  EXPECT_EQ(u32(28), 176400u);
  EXPECT_EQ(u16(32), 4);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(u16(36), 0);
  EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "data");
  EXPECT_EQ(u32(42), bytes.size() - 46);
  // No mixer lies between decoder and file, so the samples must match exactly, without the
  // tolerance used for captures.
  EXPECT_EQ(std::memcmp(bytes.data() + 46, ref.data(), ref.size() * 2), 0);
  EXPECT_EQ(p.ExportWave(wav.c_str(), (dir / "missing.bin").c_str(), 0), -1);
}

// Play and stop on one thread while the mixer runs on another; run under
// ThreadSanitizer to check the locking.
TEST_F(OVTest, PlayAndStopFromAnotherThreadWhileMixing) {
  const auto longer = testsupport::EncodeVorbis(testsupport::SineTone(3 * 44100, 2, 440.0), 2);
  const auto shorter = testsupport::EncodeVorbis(testsupport::SineTone(22050, 2, 660.0), 2);
  const std::string pack = Pack({{longer}, {shorter}});
  COV p;
  std::atomic<bool> done{false};
  std::thread mixing([&] {
    while (!done) plat::Sys().Clock().Advance(10);
  });
  for (int round = 0; round < 20; ++round) {
    // Rounds 0, 3, 6 and so on loop, and even rounds take the long entry, so looping and one-shot
    // play both meet streamed and short sounds.
    p.SetLoop(round % 3 == 0);
    ASSERT_EQ(p.Open(pack.c_str(), round % 2), 0);
    ASSERT_EQ(p.Play(), 0);
    SleepRealMs(2);
    p.SetVolume(-100 * round);
    // Stop must come before the wait, as a looping round would otherwise never end.
    p.Stop();
    p.WaitStreamEnd();
    EXPECT_FALSE(p.IsStreamRunning());
  }
  // The flag has to be set before joining, because the mixing thread leaves its loop only when it
  // sees it.
  done = true;
  mixing.join();
}

TEST(DS2Test, ResultCheckNamesCodesAndDeviceOpensOnce) {
  EXPECT_EQ(CDS2::ResultCheck(DSERR_BUFFERLOST), DSERR_BUFFERLOST);
  EXPECT_EQ(CDS2::ResultCheck(0), 0);
  EXPECT_TRUE(CDS2::Create(nullptr));
  EXPECT_TRUE(CDS2::Create(nullptr));
  EXPECT_TRUE(CDS2::Exists());
  // One Release undoes both Create calls: the device is not counted per caller.
  CDS2::Release();
  EXPECT_FALSE(CDS2::Exists());
  plat::HeadlessOptions options;
  options.audioDevice = false;
  plat::InstallHeadlessSystem(options);
  std::string reason;
  EXPECT_FALSE(CDS2::Create(nullptr, &reason));
  EXPECT_EQ(reason, "no sound device");
  COV p;
  EXPECT_EQ(p.Open("nothing", 0), -1);
}

TEST(Wave2Test, VolumeAndPanRangesAndDuplicates) {
  ASSERT_TRUE(CDS2::Create(nullptr));
  CWave2 w;
  // Volume runs from -10000 to 0 and pan from -10000 to 10000; both ends are accepted and one step
  // beyond is refused.
  EXPECT_TRUE(w.SetVolume(-10000));
  EXPECT_FALSE(w.SetVolume(1));
  EXPECT_FALSE(w.SetVolume(-10001));
  EXPECT_TRUE(w.SetPan(10000));
  EXPECT_TRUE(w.SetPan(-10000));
  EXPECT_FALSE(w.SetPan(10001));
  CWave2 copy;
  EXPECT_FALSE(copy.DuplicateFrom(w)) << "no source buffer";
  const auto stream = testsupport::EncodeVorbis(testsupport::SineTone(4410, 1, 440.0), 1);
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFileBytes(dir / "p.bin", testsupport::SoundPack({{stream}})));
  COV source;
  ASSERT_EQ(source.Open((dir / "p.bin").c_str(), 0), 0);
  ASSERT_TRUE(copy.DuplicateFrom(source));
  EXPECT_TRUE(copy.PlayOnce());
  EXPECT_TRUE(copy.IsPlaying());
  // The duplicate keeps its own play state, so starting it leaves the source silent.
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(copy.Rewind());
  EXPECT_FALSE(copy.IsPlaying());
}

}  // namespace
