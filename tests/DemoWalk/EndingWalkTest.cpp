// The story played to its end (StoryRoute.h) and its staff roll watched
// frame by frame without input until it finishes by itself: the lines rising
// up the right side a second apart, the ending's pictures fading in and out
// of the frame on the left in their turns (one the demo lacks black in its
// place), the last picture kept until the lines are gone, the
// closing fade, and the title after it.
#include <cstdint>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "StoryRoute.h"
#include "support/LogReader.h"

namespace {

using namespace story_route;

// Every line of the roll reaches into x 705..790 (they end at x 760); the
// picture frame ends at x 500 once it has faded in.
int RollText(const Frame& f) {
  int n = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 705; x < 790; ++x) n += Brightness(f.At(x, y)) > 3 * 0xC0;
  return n;
}
// The highest row with line text, -1 for none.
int TopTextRow(const Frame& f) {
  for (int y = 0; y < 600; ++y)
    for (int x = 705; x < 790; ++x)
      if (Brightness(f.At(x, y)) > 3 * 0xC0) return y;
  return -1;
}
// The lines on screen: runs of rows with text, split by at least four empty rows.
int TextBands(const Frame& f) {
  int bands = 0, empty = 4;
  for (int y = 0; y < 600; ++y) {
    bool lit = false;
    for (int x = 705; x < 790 && !lit; ++x) lit = Brightness(f.At(x, y)) > 3 * 0xC0;
    if (lit && empty >= 4) ++bands;
    empty = lit ? 0 : empty + 1;
  }
  return bands;
}

// The centre of the picture frame in the roll's pictures of the demo: the
// river at night (id 66), the morning field (39), the box under the bridge
// (109), the last one, the night over the hill (36).
constexpr uint32_t kRiver = 0x172450, kField = 0x95B9E2, kBridgeBox = 0xD9E4E5, kLastPicture = 0x2C2452;

TEST_F(DemoWalk, TheStoryEndsWithItsStaffRollWatchedToItsEndAndThenTheTitle) {
  ASSERT_TRUE(AssembleStoryWithoutScreens());
  const int quitAt = kRollStart + 180000;
  const int status = Run(ToTheStaffRoll(false), std::to_string(quitAt) + " key 0x13\n", "ok,ok,yes",
                         {"KELMAR_FRAME_DUMP_INTERVAL=100"});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const auto times = FrameTimes();

  // The roll's first frame: the dawn's sky gives way to black.
  uint32_t rollStart = 0;
  for (const auto& [serial, time] : times)
    if (time >= static_cast<uint32_t>(kLastPage + 3000) && ReadFrame(frame(serial)).At(10, 10) == 0) {
      rollStart = time;
      break;
    }
  ASSERT_GT(rollStart, static_cast<uint32_t>(kRollStart - 500)) << "the roll started before the story's last wait";
  ASSERT_LT(rollStart, static_cast<uint32_t>(kRollStart + 1500)) << "no staff roll after the story's last page";
  const auto at = [&](uint32_t ms) { return FrameOn(rollStart + ms); };

  // The first picture comes in large and dark and shrinks into its frame.
  EXPECT_GT(Brightness(at(300).At(650, 200)), 0) << "the first picture does not start 600 pixels wide";
  EXPECT_EQ(at(2500).At(650, 200), 0u) << "the first picture did not shrink into its frame";
  EXPECT_TRUE(Near(at(5000).At(300, 200), kRiver, 12)) << std::hex << at(5000).At(300, 200);

  // The heading first, the next line a second later; they rise 40 pixels a second.
  EXPECT_EQ(TextBands(at(500)), 1);
  EXPECT_EQ(TextBands(at(1500)), 2);
  const int top2 = TopTextRow(at(2000)), top3 = TopTextRow(at(3000));
  ASSERT_GT(top2, 0);
  EXPECT_NEAR(top2 - top3, 40, 3) << "the lines do not rise 640 pixels in 16 seconds";

  // The pictures in their turns: the second after the first has faded out,
  // the third (the gallery's event picture 138, from the third bank) while
  // the lines go on, and the fourth after it: each show took its own picture.
  EXPECT_TRUE(Near(at(12000).At(300, 200), kField, 12)) << std::hex << at(12000).At(300, 200);
  const uint32_t third = at(22000).At(300, 200);
  EXPECT_NE(third, 0u) << "no third picture";
  EXPECT_FALSE(Near(third, kField, 12) || Near(third, kBridgeBox, 12)) << "the third show took another's picture";
  int textOverThird = 0;
  for (uint32_t ms = 20500; ms <= 24000; ms += 500) {
    const Frame f = at(ms);
    EXPECT_TRUE(Near(f.At(300, 200), third, 12)) << "the third picture did not stay, at +" << ms << " ms";
    textOverThird += RollText(f) > 0;
  }
  EXPECT_GT(textOverThird, 5) << "the roll stopped at the third picture";
  EXPECT_TRUE(Near(at(29000).At(300, 200), kBridgeBox, 12)) << std::hex << at(29000).At(300, 200);

  // The end by itself: the last line gone, the last picture stays a moment,
  // then the fade to the empty background and the title.
  uint32_t lastText = 0;
  for (const auto& [serial, time] : times) {
    if (time <= rollStart) continue;
    const Frame f = ReadFrame(frame(serial));
    if (f.At(10, 10) != 0) break;  // the roll's black is over
    if (RollText(f) > 0) lastText = time;
  }
  ASSERT_GT(lastText, rollStart + 120000) << "the roll ended early";
  uint32_t closed = 0;
  for (const auto& [serial, time] : times)
    if (time > lastText && ReadFrame(frame(serial)).At(300, 200) == 0) {
      closed = time;
      break;
    }
  ASSERT_GT(closed, 0u) << "the last picture never went";
  EXPECT_TRUE(Near(FrameOn(lastText + 800).At(300, 200), kLastPicture, 12)) << "the last picture did not stay";
  EXPECT_GE(closed - lastText, 1000u) << "the roll did not wait a second after its last line";
  EXPECT_LE(closed - lastText, 3000u);
  int titles = 0;
  for (const std::string& trace : Traces()) titles += trace.rfind("title : start", 0) == 0;
  EXPECT_EQ(titles, 2) << "the story did not go on to the title after the roll";
  const Frame title = FrameOn(quitAt - 1000);
  EXPECT_TRUE(Near(title.At(10, 10), 0x141C38, 16)) << "no title menu after the roll, " << std::hex << title.At(10, 10);

  // The third bank holds the gallery's pictures 128 to 149 only: picture 170
  // is missing, shown black in its turn and traced once.
  std::vector<std::string> missing;
  for (const std::string& trace : Traces())
    if (trace.rfind("ending : background", 0) == 0) missing.push_back(trace);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].find(" 170 "), std::string::npos) << missing[0];

  // The ending's song over the roll (the story's music stopped before it).
  const std::vector<uint8_t> wav = Audio();
  EXPECT_GT(WavPeak(wav, rollStart / 1000.0 + 1, rollStart / 1000.0 + 9), 1000) << "the roll is silent";
}

}  // namespace
