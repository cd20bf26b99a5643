// The story's window after the movie. The movie closes every window; when
// it ends the scenario mode starts again and rebuilds the message window from
// the text history (the pages shown since the window was last cleared). No
// page is on screen then, so the rebuilt window waits hidden until the next
// message shows it, with the pages from before the movie, and types the new
// text after them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

std::string Key(int atMs, int vk) {
  return std::to_string(atMs) + " key down " + std::to_string(vk) + "\n+100 key up " + std::to_string(vk) + "\n";
}

constexpr int kVkReturn = 13, kVkDown = 40, kVkA = 65;
constexpr int kNewGame = 10000, kFirstFastForward = 14000, kFirstMenu = 17500, kFirstKeys = 18000;
constexpr int kSecondFastForward = 21000, kSecondMenu = 24500, kSecondKeys = 25000, kAutoOn = 29000;

TEST_F(DemoWalk, AfterTheMovieTheRebuiltWindowShowsItsPagesAndTheNextMessageTypesAfterThem) {
  // The story without scene 11, which waits for the save question (it has a walk of its own).
  ASSERT_TRUE(AssembleStoryWithoutScreens());
  // Fast-forward to each choice, the third item of the first and the river
  // at the crossroads by keys, then auto mode to the movie and past it.
  std::string input = ClickAt(500, 710, 405) + ClickAt(kNewGame, 710, 405) + std::to_string(kNewGame + 1000) + " move 20 20\n";
  input += std::to_string(kFirstFastForward) + " key down 17\n" + std::to_string(kFirstMenu - 500) + " key up 17\n";
  for (int i = 0; i < 3; ++i) input += Key(kFirstKeys + 500 * i, kVkDown);
  input += Key(kFirstKeys + 1500, kVkReturn);
  input += std::to_string(kSecondFastForward) + " key down 17\n" + std::to_string(kSecondMenu - 500) + " key up 17\n";
  input += Key(kSecondKeys, kVkDown) + Key(kSecondKeys + 1000, kVkReturn);
  input += Key(kAutoOn, kVkA);
  const int status = Run(input, "80000 key 0x13\n", "ok,ok,yes", {"KELMAR_FRAME_DUMP_INTERVAL=100"});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;

  // The movie by its three colours over the whole screen; the last frame
  // before it holds the page shown before the movie.
  const auto times = FrameTimes();
  const uint32_t colours[3] = {0x203060, 0x503070, 0xC06020};
  int colour = 0, beforeMovie = 0, movieEnd = 0;
  for (const auto& [serial, time] : times) {
    if (time < static_cast<uint32_t>(kAutoOn)) continue;
    const Frame f = ReadFrame(frame(serial));
    ASSERT_TRUE(f.Loaded()) << serial;
    const bool whole = Near(f.At(400, 300), colours[std::min(colour, 2)]) && Near(f.At(5, 5), colours[std::min(colour, 2)]) &&
                       Near(f.At(794, 594), colours[std::min(colour, 2)]);
    if (colour < 3 && whole) {
      ++colour;
    } else if (colour == 0) {
      beforeMovie = serial;
    }
    if (colour == 3 && whole) movieEnd = serial;
    if (colour == 3 && !whole) break;
  }
  ASSERT_EQ(colour, 3) << "the movie's three colours were not all shown";
  ASSERT_GT(beforeMovie, 0);
  ASSERT_GT(movieEnd, beforeMovie);

  // The message window's rows: the page before the movie took the first two
  // lines; the next message goes two lines under it (after the empty line).
  // Glyphs are the text's white (0xFEFEFE) whatever the background behind the window.
  constexpr int kLeft = 80, kPageTop = 70, kPageBottom = 135, kNextTop = 150, kNextBottom = 185, kNextRight = 430;
  const auto glyphs = [](const Frame& f, int x0, int y0, int x1, int y1) {
    std::vector<bool> mask;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) mask.push_back(f.At(x, y) == 0xFEFEFEu);
    return mask;
  };
  const auto overlap = [](const std::vector<bool>& a, const std::vector<bool>& b) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) both += a[i] && b[i], either += a[i] || b[i];
    return either ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
  };
  const Frame page = ReadFrame(frame(beforeMovie));
  ASSERT_TRUE(page.Loaded());
  ASSERT_GT(CountBright(page, kLeft, kPageTop, 720, kPageBottom), 1000) << "no page in the window before the movie";
  ASSERT_LT(CountBright(page, kLeft, kNextTop, kNextRight, kNextBottom), 50) << "the page before the movie is not alone";
  const std::vector<bool> pageGlyphs = glyphs(page, kLeft, kPageTop, 720, kPageBottom);

  // After the movie the window stays hidden until the next message; then it
  // shows the page from before the movie, whole from its first frame.
  int shown = 0;
  uint32_t shownAt = 0;
  for (const auto& [serial, time] : times) {
    if (serial <= movieEnd) continue;
    const Frame f = ReadFrame(frame(serial));
    ASSERT_TRUE(f.Loaded()) << serial;
    if (CountBright(f, kLeft, kPageTop, 720, kPageBottom) > 300) {
      shown = serial, shownAt = time;
      break;
    }
  }
  ASSERT_GT(shown, 0) << "the window never came back after the movie";
  const Frame first = ReadFrame(frame(shown));
  EXPECT_GT(overlap(pageGlyphs, glyphs(first, kLeft, kPageTop, 720, kPageBottom)), 0.9)
      << "the rebuilt window does not show the page from before the movie (frame " << shown << ")";

  // The next message (Sou's line, with his name) types under it: its line
  // grows over the frames while the restored page stays as it is.
  const Frame later = FrameOn(shownAt + 3000);
  ASSERT_TRUE(later.Loaded());
  const int typedFirst = CountBright(first, kLeft, kNextTop, kNextRight, kNextBottom);
  const int typedLater = CountBright(later, kLeft, kNextTop, kNextRight, kNextBottom);
  EXPECT_GT(typedLater, 300) << "the next message typed nothing over the rebuilt window";
  EXPECT_LT(typedFirst, typedLater / 2) << "the next message was not typed (it came whole)";
  EXPECT_GT(overlap(pageGlyphs, glyphs(later, kLeft, kPageTop, 720, kPageBottom)), 0.9) << "the restored page changed";
  EXPECT_GT(CountBright(later, 90, 12, 130, 38), 40) << "no speaker's name over the window";
}

}  // namespace
