// The walk of the demo's scene 11 (the tray bar, the backlog, the message
// dialog and the yes/no dialog) on the shared walk's install, with the story
// cut down to that scene, so the walk's times do not move with the rest of
// the story.
#include <string>

#include "DemoWalk.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"

namespace {

// Whether a pixel of row y between x0 and x1 (exclusive) is light: the edge
// of a screen's frame on the dark story screen.
bool LitIn(const Frame& f, int x0, int x1, int y) {
  for (int x = x0; x < x1; ++x)
    if (Brightness(f.At(x, y)) > 3 * 0x80) return true;
  return false;
}

class ScreensWalk : public DemoWalk {
 protected:
  void SetUp() override {
    DemoWalk::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(AssembleSceneStory("11-screens.txt", "11:demo_screens"));
  }
};

TEST_F(ScreensWalk, TrayBacklogMessageDialogAndYesNoDialogInTheStory) {
  // The title as the main walk takes it; then, on the scene's first page, the
  // tray's backlog button, a right click that closes the backlog, the tray's
  // settings button and a click that closes the notice; the next page; the
  // save question answered "いいえ"; clicks on the last page; the quit at 40 s.
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  input += ClickAt(16000, 576, 562) + RightClickAt(18000, 300, 200);
  input += ClickAt(20000, 720, 562) + ClickAt(22000, 300, 200);
  input += ClickAt(24000, 300, 200) + ClickAt(26000, 300, 200);
  input += ClickAt(28000, 440, 338) + ClickAt(31000, 300, 200) + ClickAt(33000, 300, 200);
  const int status = Run(input, "40000 key 0x13\n", "ok,ok,yes");
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  EXPECT_NE(text.find("tray : the settings dialog is not available"), std::string::npos) << text;
  // The screens in the frames, in the order of the walk after the story's
  // start: the backlog (its frame's left edge), the message dialog and then
  // the yes/no dialog (their frames' left edges at the height of the screen's middle).
  const int frames = FrameCount();
  ASSERT_GT(frames, 50);
  int story = 0, backLog = 0, message = 0, question = 0, trayOverBackLog = 0, lastPage = 0;
  for (int i = 1; i <= frames; ++i) {
    const Frame f = ReadFrame(frame(i));
    ASSERT_TRUE(f.Loaded()) << i;
    // The story: the message window's left edge on the dark screen (the logo and title come before).
    if (!story && LitIn(f, 64, 74, 120) && !LitIn(f, 0, 10, 5)) story = i;
    if (!story) continue;
    if (!backLog && LitIn(f, 15, 30, 300)) backLog = i;
    // The tray's auto button (its light mark) is hidden with the other windows.
    if (LitIn(f, 15, 30, 300) && LitIn(f, 470, 490, 562)) trayOverBackLog = i;
    if (backLog && !message && LitIn(f, 208, 220, 300) && !LitIn(f, 15, 30, 300)) message = i;
    if (message && !question && LitIn(f, 232, 244, 300) && !LitIn(f, 208, 220, 300)) question = i;
    // The message window again after the answer.
    if (question && !lastPage && LitIn(f, 64, 74, 120) && !LitIn(f, 232, 244, 300)) lastPage = i;
  }
  EXPECT_GT(story, 0) << "the story never started";
  EXPECT_GT(backLog, story) << "the backlog never opened";
  EXPECT_EQ(trayOverBackLog, 0) << "the tray bar is drawn over the backlog";
  EXPECT_GT(message, backLog) << "no message dialog after the backlog";
  EXPECT_GT(question, message) << "no yes/no dialog after the message dialog";
  EXPECT_GT(lastPage, question) << "the story did not go on after the answer";
  // The scene returned, and the story's return to the title brought the title back.
  int titles = 0;
  for (const std::string& trace : Traces()) titles += trace.rfind("title : start", 0) == 0;
  EXPECT_EQ(titles, 2) << text;
  const auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_FALSE(boxes.empty()) << text;
  EXPECT_EQ(boxes.back().text, "ゲームを終了します。\nよろしいですか？");
}

}  // namespace
