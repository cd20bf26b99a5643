// The movie player over small movies made by the movie fixture writer:
// pictures by time on the virtual clock, the end event, the sound in the
// mix, suspend and resume, and the failures.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LibDx/DS2.h"
#include "LibDx/MediaPlayer.h"
#include "Platform/File.h"
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/Movie/MovieModule.h"
#include "Platform/SystemState.h"
#include "Platform/System.h"
#include "support/MovieWriter.h"
#include "support/SoundPackWriter.h"
#include "support/TempDir.h"

namespace {

// Stands in for the screen: it keeps the number of pictures, the middle pixel and the target
// rectangle of the latest one, not the picture itself.
class RecordingSink : public MovieFrameSink {
 public:
  void ShowMovieFrame(const u32* bgrx, i32 width, i32 height, const Rect& place) override {
    ++frames;
    // Rows are packed, width pixels apart: for 80 by 60 this is index 30 * 80 + 40 = 2440. The
    // mask drops the unused top byte, so the value compares as 0xRRGGBB.
    centre = bgrx[static_cast<size_t>(height / 2) * width + width / 2] & 0xFFFFFF;
    last = place;
  }
  int frames = 0;
  u32 centre = 0;
  Rect last{};
};

// Compares channel by channel with a tolerance of 24, as decoded colours need not be exact:
// 0xF00A05 passes for 0xFF0000, but a channel that is 25 off fails.
bool Near(u32 got, u32 want) {
  for (int shift : {0, 8, 16}) {
    const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (std::abs(a - b) > 24) return false;
  }
  return true;
}

// Gives each test a sound system, an audio capture and a player wired to the sink. Nothing moves
// by itself: a test advances the virtual clock and then calls NextEvent to let the player act on
// the new time.
class MediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CDS2::Create(nullptr));
    plat::headless::StartAudioCapture();
    player.SetVideoWindow(nullptr, Rect{0, 0, 80, 60});
    player.SetFrameSink(&sink);
  }
  std::string Movie(const testsupport::MovieShape& shape = {}) {
    // The serial number gives each movie its own file, so a second one in the same test does not
    // overwrite one the player may still have open.
    const std::string path = dir / ("mv" + std::to_string(++serial) + ".bin");
    EXPECT_TRUE(testsupport::WriteMovie(path, shape));
    return path;
  }
  static void Advance(u32 ms) {
    // Moves in whole steps of 20 ms, so a value that is no multiple of 20 is rounded up: 30
    // advances the clock by 40.
    for (u32 t = 0; t < ms; t += 20) plat::Sys().Clock().Advance(20);
  }
  // Frames of 20 ms until the end event, at most `limit` ms.
  u32 PlayToEnd(u32 limit) {
    for (u32 t = 0; t <= limit; t += 20) {
      if (player.NextEvent(25) == MediaPlayer::kEventComplete) return t;
      Advance(20);
    }
    // One past the limit means that the end never came. The event is asked for before the clock
    // moves, so 0 is a valid result and PlayToEnd(0) asks exactly once.
    return limit + 1;
  }

  testsupport::TempDir dir;
  int serial = 0;
  RecordingSink sink;
  MediaPlayer player;
};

TEST_F(MediaPlayerTest, PicturesFollowTheClockAndTheEndIsReportedOnce) {
  ASSERT_TRUE(player.Open(Movie().c_str()));
  EXPECT_TRUE(player.IsOpen());
  EXPECT_EQ(player.GetState(25), MediaPlayer::State::Stopped);
  ASSERT_TRUE(player.Run());
  EXPECT_EQ(player.GetState(25), MediaPlayer::State::Running);
  // Pixels read as 0xRRGGBB (B, G, R, X in memory).
  const struct {
    u32 at;
    u32 rgb;
  } checks[] = {{500, 0xFF0000}, {1500, 0x00FF00}, {2500, 0x0000FF}};
  // Runs on across the checks: 25 steps to 500 ms, then 50 more to each of the next two times.
  // These lie in the middle of the red, green and blue seconds, well away from the colour changes.
  u32 now = 0;
  for (const auto& c : checks) {
    for (; now < c.at; now += 20) {
      Advance(20);
      EXPECT_EQ(player.NextEvent(25), 0) << now;
    }
    EXPECT_TRUE(Near(sink.centre, c.rgb)) << c.at << " ms: " << std::hex << sink.centre;
  }
  // The right edge of the rectangle given to SetVideoWindow in SetUp.
  EXPECT_EQ(sink.last.right, 80);
  // Playing goes on from 2500 ms, so about 500 ms remain; the bound of 700 leaves some room for
  // the last step and the end event.
  const u32 ended = PlayToEnd(3000);
  EXPECT_LE(ended, 700u) << "the movie is three seconds long";
  EXPECT_EQ(player.NextEvent(25), 0) << "the end comes once";
  ASSERT_EQ(player.LastPicture().size(), 80u * 60u);
  // The centre pixel of the 80 by 60 picture: the last blue picture is still there after the end.
  EXPECT_TRUE(Near(player.LastPicture()[30 * 80 + 40], 0x0000FF));
  EXPECT_GE(sink.frames, 25);
}

TEST_F(MediaPlayerTest, TheSoundReachesTheMixAtTheVolumeGiven) {
  // Set before Open, so the volume has to carry over to the movie opened afterwards. The scale
  // runs from 0, full volume, down to -10000.
  player.SetVolume(0);
  ASSERT_TRUE(player.Open(Movie().c_str()));
  ASSERT_TRUE(player.Run());
  // Half a second of sound, with the player called after each step as in normal playing.
  for (int i = 0; i < 25; ++i) {
    Advance(20);
    player.NextEvent(25);
  }
  const std::vector<int16_t> mixed = plat::headless::AudioCapture();
  int peak = 0;
  for (int16_t s : mixed) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 6000) << "a 12000 sine, mixed at full volume";
  // Here just the stored value is checked; the capture was read before the change.
  player.SetVolume(-10000);
  EXPECT_EQ(player.Volume(), -10000);
}

TEST_F(MediaPlayerTest, SuspendAndResumeContinueFromThePosition) {
  ASSERT_TRUE(player.Open(Movie().c_str()));
  ASSERT_TRUE(player.Run());
  Advance(1200);
  player.NextEvent(25);
  player.Suspend();
  EXPECT_TRUE(player.IsOpen()) << "the open mark stays";
  EXPECT_FALSE(player.Run()) << "nothing to run while suspended";
  // Longer than the whole movie: if this time counted, the player would be past the end after
  // Resume.
  Advance(5000);  // time passes while the display mode changes
  ASSERT_TRUE(player.Resume());
  player.NextEvent(25);
  EXPECT_TRUE(Near(sink.centre, 0x00FF00)) << std::hex << sink.centre << ": green, from 1.2 s on";
  // From 1200 ms of a 3000 ms movie 1800 ms are left, with 100 ms allowed on top.
  EXPECT_LE(PlayToEnd(3000), 1900u);
  // The end was already reported above, so a single further question finds no event and yields 1.
  EXPECT_GE(PlayToEnd(0), 1u);
  player.Close();
  EXPECT_FALSE(player.IsOpen());
  EXPECT_TRUE(player.Resume()) << "a closed player does nothing";
}

TEST_F(MediaPlayerTest, OpeningAgainClosesTheFirstAndFailuresLeaveItClosed) {
  ASSERT_TRUE(player.Open(Movie().c_str()));
  ASSERT_TRUE(player.Run());
  testsupport::MovieShape silent;
  silent.sound = false;
  // A single colour makes a shorter movie, which is why the bounds below are 1200 ms.
  silent.colours = {0xFFFFFF};
  ASSERT_TRUE(player.Open(Movie(silent).c_str()));
  EXPECT_EQ(player.GetState(25), MediaPlayer::State::Stopped) << "the first was stopped and closed";
  player.SetVolume(-500);
  EXPECT_EQ(player.Volume(), -500) << "without sound the volume is only kept";
  ASSERT_TRUE(player.Run());
  // Neither the clock nor NextEvent has been used since Run, so the first picture must already
  // have reached the sink.
  EXPECT_TRUE(Near(sink.centre, 0xFFFFFF));
  EXPECT_LE(PlayToEnd(2000), 1200u);

  // A game path, with the game's '\\' separators, as the movie task builds it from the data folder.
  std::string gamePath = Movie(silent);
  const size_t slash = gamePath.rfind('/');
  gamePath[slash] = '\\';
  ASSERT_TRUE(player.Open(gamePath.c_str())) << gamePath;
  ASSERT_TRUE(player.Run());
  EXPECT_LE(PlayToEnd(2000), 1200u) << "the movie at a game path plays";

  // The previous movie is still open here, so a failed Open must also close what was open before
  // it.
  EXPECT_FALSE(player.Open((dir / "missing.bin").c_str()));
  EXPECT_FALSE(player.IsOpen());
  const std::string junk = dir / "junk.bin";
  ASSERT_TRUE(testsupport::WriteFileBytes(junk, std::vector<uint8_t>(4096, 0x5A)));
  EXPECT_FALSE(player.Open(junk.c_str()));
  EXPECT_FALSE(player.IsOpen());
  EXPECT_FALSE(player.Run());
}

// The decoder module is looked for only in the given folder (the program's):
// no folder, a folder without it and a file that is no shared object are each
// refused with a reason; the one beside the test program loads.
TEST(MovieModuleTest, OnlyTheModuleBesideTheProgramLoads) {
  testsupport::TempDir empty, junk;
  ASSERT_TRUE(testsupport::WriteFileBytes(junk / plat::kMovieModuleFile, std::vector<uint8_t>(512, 0x7F)));
  for (const std::string& folder : {std::string(), empty.path(), junk.path()}) {
    // A value other than null, so that the check below shows the failed load cleared it.
    void* handle = reinterpret_cast<void*>(1);
    std::string error;
    EXPECT_EQ(plat::LoadMovieModule(folder, &handle, &error), nullptr) << folder;
    EXPECT_EQ(handle, nullptr) << folder;
    EXPECT_FALSE(error.empty()) << folder;
  }
  const std::string exe = plat::ExecutablePath();
  void* handle = nullptr;
  std::string error;
  // The folder is the program's path up to its last slash, without the slash itself.
  const plat::MovieDecoderApi* api = plat::LoadMovieModule(exe.substr(0, exe.rfind('/')), &handle, &error);
  ASSERT_NE(api, nullptr) << error;
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(api->version, plat::kMovieDecoderApiVersion);
  EXPECT_EQ(api, plat::MovieDecoders()) << "the program's own decoder is the same module";
  // Shared objects are reference counted, so this gives back the reference taken by the load
  // above.
  dlclose(handle);
}

TEST_F(MediaPlayerTest, WithoutTheDecoderModuleNoMovieOpens) {
  const std::string movie = Movie();
  // Replaces the recorded module state with one that has no module. The movie was written before,
  // so a missing file cannot be the cause of the refusal.
  plat::Sys().Internal().movieModule = {true, nullptr, nullptr, "not found"};
  EXPECT_FALSE(player.Open(movie.c_str()));
  EXPECT_FALSE(player.IsOpen());
  EXPECT_FALSE(player.Run());
  EXPECT_TRUE(player.LastPicture().empty());
  EXPECT_EQ(player.NextEvent(25), 0);
}

}  // namespace
