// The walk of the demo's scene 10 (the message window moved to the bottom of
// the screen, its two skins) on the shared walk's install, with the story cut
// down to that scene: every page's text lies inside the window's frame.
#include <set>
#include <string>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

class WindowSceneWalk : public SceneWalk {
 protected:
  WindowSceneWalk() : SceneWalk("10-window.txt", "10:demo_window") {}
};

TEST_F(WindowSceneWalk, EveryPageLiesInsideTheMovedWindow) {
  // The title as the main walk takes it; the scene's three pages clicked on
  // every two seconds from 14 s; the quit at 26 s.
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  for (int t = 14000; t <= 20000; t += 2000) input += ClickAt(t, 300, 200);
  ASSERT_EQ(Run(input, "26000 key 0x13\n", "ok,ok,yes"), 0) << testsupport::ReadText(output());
  // The window at (60, 430), where its frame holds two lines of text: each
  // frame with it has no text where a third line would stand nor below.
  int windowFrames = 0, belowEdge = 0, firstBelow = 0;
  std::set<int> pages;
  for (const auto& [serial, time] : FrameTimes()) {
    if (time < 11000) continue;
    const Frame f = ReadFrame(frame(serial));
    ASSERT_TRUE(f.Loaded()) << serial;
    if (!WindowStandsAt(f, kBottomWindow)) continue;
    ++windowFrames;
    if (TextBelowWindow(f, kBottomWindow) > kStrayText && belowEdge++ == 0) firstBelow = serial;
    // A page fully typed: its text's light pixels, as a rough signature.
    const int text = CountBright(f, 80, 455, 720, 560);
    if (text > 300) pages.insert(text / 200);
  }
  EXPECT_GT(windowFrames, 20) << "the window never stood at the bottom of the screen";
  EXPECT_EQ(belowEdge, 0) << "text below the window's two lines, first in frame " << firstBelow;
  EXPECT_GE(pages.size(), 3u) << "fewer than the scene's three pages were seen";
  // The scene returned and the story went back to the title.
  int titles = 0;
  for (const std::string& trace : Traces()) titles += trace.rfind("title : start", 0) == 0;
  EXPECT_EQ(titles, 2);
}

}  // namespace
