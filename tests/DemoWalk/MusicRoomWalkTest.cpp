// The walks of the music room and the gallery mode. The program has no entry
// of its own into either: only the frame of another sub-mode leads to the
// music room, and nothing starts the gallery mode. So each walk enters at
// that door itself with the KELMAR_SUB_MODE control (the sub-mode in place
// of the logo).
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

// Label pieces of the demo's music room (tools/demodata/SubModeGalleryArt.cpp).
constexpr uint32_t kPlainNormal = 0x30506C, kLitNormal = 0x6C3050, kLitPressed = 0xF0C060;
// Inside the labels of track 1 (item 0), track 3 (item 2) and track 16 (item 13).
constexpr int kTrack1X = 230, kTrack1Y = 250, kTrack3X = 250, kTrack3Y = 336, kTrack16X = 540, kTrack16Y = 146;
// The frame's fourth button leaves the family.
constexpr int kLeaveX = 272, kLeaveY = 545;

// The walk's moments (ms of the virtual clock).
constexpr int kChooseTrack3 = 3000, kChooseTrack16 = 6000, kLeave = 9000, kQuit = 13000;

int CountTraces(const std::vector<std::string>& traces, const std::string& start) {
  int n = 0;
  for (const std::string& t : traces) n += t.rfind(start, 0) == 0;
  return n;
}

std::string MoveTo(int atMs, int x, int y) {
  return std::to_string(atMs) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

}  // namespace

TEST_F(DemoWalk, MusicRoomPlaysTracksAndLeavesForTheTitle) {
  std::string input = ClickAt(kChooseTrack3, kTrack3X, kTrack3Y) + MoveTo(kChooseTrack3 + 100, 60, 60);
  input += ClickAt(kChooseTrack16, kTrack16X, kTrack16Y) + MoveTo(kChooseTrack16 + 100, 60, 60);
  input += ClickAt(kLeave, kLeaveX, kLeaveY) + MoveTo(kLeave + 100, 20, 20);
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,yes",
                         {"KELMAR_SUB_MODE=music-room", "KELMAR_FRAME_DUMP_INTERVAL=100"});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;

  // Each choice fades the old music out and then starts the new track; the
  // frame's leave button reached the title through the switch.
  const std::vector<std::string> traces = Traces();
  EXPECT_EQ(CountTraces(traces, "music room : play 3"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "music room : play 16"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "music room : play"), 2) << text;
  EXPECT_EQ(CountTraces(traces, "title : start"), 1) << text;

  // Before the first choice music 1 (the family's own) is lit.
  const Frame before = FrameOn(kChooseTrack3 - 100);
  ASSERT_TRUE(before.Loaded());
  EXPECT_TRUE(Near(before.At(kTrack1X, kTrack1Y), kLitNormal, 4)) << std::hex << before.At(kTrack1X, kTrack1Y);
  EXPECT_TRUE(Near(before.At(kTrack3X, kTrack3Y), kPlainNormal, 4)) << std::hex << before.At(kTrack3X, kTrack3Y);
  // While the old music fades the chosen track is lit and pressed.
  const Frame fading = FrameOn(kChooseTrack3 + 200);
  ASSERT_TRUE(fading.Loaded());
  EXPECT_TRUE(Near(fading.At(kTrack3X, kTrack3Y), kLitPressed, 4)) << std::hex << fading.At(kTrack3X, kTrack3Y);
  EXPECT_TRUE(Near(fading.At(kTrack1X, kTrack1Y), kPlainNormal, 4)) << std::hex << fading.At(kTrack1X, kTrack1Y);
  // Track 3 plays, lit; then track 16 takes over and track 3 is plain again.
  const Frame third = FrameOn(kChooseTrack16 - 100);
  ASSERT_TRUE(third.Loaded());
  EXPECT_TRUE(Near(third.At(kTrack3X, kTrack3Y), kLitNormal, 4)) << std::hex << third.At(kTrack3X, kTrack3Y);
  EXPECT_TRUE(Near(third.At(kTrack16X, kTrack16Y), kPlainNormal, 4)) << std::hex << third.At(kTrack16X, kTrack16Y);
  const Frame sixteenth = FrameOn(kLeave - 100);
  ASSERT_TRUE(sixteenth.Loaded());
  EXPECT_TRUE(Near(sixteenth.At(kTrack16X, kTrack16Y), kLitNormal, 4)) << std::hex << sixteenth.At(kTrack16X, kTrack16Y);
  EXPECT_TRUE(Near(sixteenth.At(kTrack3X, kTrack3Y), kPlainNormal, 4)) << std::hex << sixteenth.At(kTrack3X, kTrack3Y);

  // Music sounds throughout: the family's track, then each chosen one.
  const std::vector<uint8_t> wav = Audio();
  EXPECT_GT(WavPeak(wav, 1.0, kChooseTrack3 / 1000.0), 1000);
  EXPECT_GT(WavPeak(wav, kChooseTrack3 / 1000.0 + 1.0, kChooseTrack16 / 1000.0), 1000);
  EXPECT_GT(WavPeak(wav, kChooseTrack16 / 1000.0 + 1.0, kLeave / 1000.0), 1000);
}
