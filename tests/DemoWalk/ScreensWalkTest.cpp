// The walk of the demo's scene 11 (the tray bar, the backlog, the settings
// dialog from the bar and the yes/no dialog) on the shared walk's install, with the story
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

class ScreensWalk : public SceneWalk {
 protected:
  ScreensWalk() : SceneWalk("11-screens.txt", "11:demo_screens") {}
};

TEST_F(ScreensWalk, TrayBacklogSettingsDialogAndYesNoDialogInTheStory) {
  // The title as the main walk takes it; then, on the scene's first page, the
  // tray's backlog button, a right click that closes the backlog, the tray's
  // settings button (the dialog's state logged, then cancelled); the next
  // page; the save question answered "いいえ"; clicks on the last page; the quit at 40 s.
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  input += ClickAt(16000, 576, 562) + RightClickAt(18000, 300, 200);
  input += ClickAt(20000, 720, 562);
  input += ClickAt(24000, 300, 200) + ClickAt(26000, 300, 200);
  input += ClickAt(28000, 440, 338) + ClickAt(31000, 300, 200) + ClickAt(33000, 300, 200);
  const std::string dialogLog = dir / "dialog.txt";
  const int status = Run(input, "40000 key 0x13\n", "ok,ok,yes",
                         {"KELMAR_DIALOG_SCRIPT=dump;press 2", "KELMAR_DIALOG_LOG=" + dialogLog});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const std::string dialog = testsupport::ReadText(dialogLog);
  EXPECT_EQ(dialog.rfind("dialog ", 0), 0u) << "the tray's settings button opened no dialog: " << text;
  EXPECT_NE(dialog.find("\nentry 1 "), std::string::npos) << dialog;
  // The screens in the frames, in the order of the walk after the story's
  // start: the backlog (its frame's left edge) and then the yes/no dialog
  // (its frame's left edge at the height of the screen's middle).
  const int frames = FrameCount();
  ASSERT_GT(frames, 50);
  int story = 0, backLog = 0, question = 0, trayOverBackLog = 0, lastPage = 0;
  for (int i = 1; i <= frames; ++i) {
    const Frame f = ReadFrame(frame(i));
    ASSERT_TRUE(f.Loaded()) << i;
    // The story: the message window's left edge on the dark screen (the logo and title come before).
    if (!story && LitIn(f, 64, 74, 120) && !LitIn(f, 0, 10, 5)) story = i;
    if (!story) continue;
    if (!backLog && LitIn(f, 15, 30, 300)) backLog = i;
    // The tray's auto button (its light mark) is hidden with the other windows.
    if (LitIn(f, 15, 30, 300) && LitIn(f, 470, 490, 562)) trayOverBackLog = i;
    if (backLog && !question && LitIn(f, 232, 244, 300) && !LitIn(f, 15, 30, 300)) question = i;
    // The message window again after the answer.
    if (question && !lastPage && LitIn(f, 64, 74, 120) && !LitIn(f, 232, 244, 300)) lastPage = i;
  }
  EXPECT_GT(story, 0) << "the story never started";
  EXPECT_GT(backLog, story) << "the backlog never opened";
  EXPECT_EQ(trayOverBackLog, 0) << "the tray bar is drawn over the backlog";
  EXPECT_GT(question, backLog) << "no yes/no dialog after the backlog";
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
