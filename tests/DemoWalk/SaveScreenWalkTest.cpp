// The walk of the save and load screens on the shared walk's install, with
// the story cut down to the demo's scene 21: on the scene's first page the
// tray's hide button hides the windows until a click; on the second page the
// tray's save button opens the save screen, a slot row clicked twice saves
// into slot 1 with the comment the player types, the close button returns
// to the story; the story ends at the
// title, whose load button opens the load screen, where slot 1 clicked twice
// and the question answered "はい" loads it: the story stands on the saved
// page again. Then the tray's load button loads the slot once more from
// within the story, which leaves the scene and starts over the save.
#include <filesystem>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

// The times of the walk (ms).
constexpr int kHide = 15000, kShow = 16000;
constexpr int kFirstPage = 17000, kSaveButton = 20000, kRowOnce = 22000, kRowTwice = 23000, kClose = 25000;
constexpr int kThirdPage = 28000, kToTitle = 30000, kLoadButton = 38000, kLoadRowOnce = 41000;
constexpr int kLoadRowTwice = 42000, kYes = 44000, kResumed = 51000;
constexpr int kTrayLoad = 52000, kTrayLoadRowOnce = 55000, kTrayLoadRowTwice = 56000, kTrayYes = 58000;
constexpr int kResumedAgain = 66000, kQuit = 68000;

// The message window's text band: three lines of text inside the frame,
// left of the wait icon.
int TextDifference(const Frame& a, const Frame& b) { return CountDiffering(a, b, 80, 70, 700, 180); }

TEST_F(DemoWalk, SaveScreenASaveMadeOnAPageIsLoadedFromTheTitleAndTheStoryStandsThereAgain) {
  ASSERT_TRUE(AssembleSceneStory("21-saveload.txt", "21:demo_saveload"));
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  input += ClickAt(kHide, 770, 570) + ClickAt(kShow, 300, 200) + ClickAt(kFirstPage, 300, 200);
  input += ClickAt(kSaveButton, 624, 562);
  input += ClickAt(kRowOnce, 190, 127) + ClickAt(kRowTwice, 190, 127);
  input += ClickAt(kClose, 759, 563);
  input += ClickAt(kThirdPage, 300, 200) + ClickAt(kToTitle, 300, 200);
  input += ClickAt(kLoadButton, 710, 443);
  input += ClickAt(kLoadRowOnce, 190, 127) + ClickAt(kLoadRowTwice, 190, 127);
  input += ClickAt(kYes, 360, 338);
  input += ClickAt(kTrayLoad, 672, 562);
  input += ClickAt(kTrayLoadRowOnce, 190, 127) + ClickAt(kTrayLoadRowTwice, 190, 127);
  input += ClickAt(kTrayYes, 360, 338);
  // The comment "扉の前で" as the player types it (UTF-8).
  const std::string comment = "KELMAR_TEXT_ANSWERS=\xe6\x89\x89\xe3\x81\xae\xe5\x89\x8d\xe3\x81\xa7";
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,yes", {comment});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;

  // The slot file was written in the save folder, its header block holding
  // the comment (64 bytes from byte 64).
  std::string slotFile;
  for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
    if (e.path().filename() == "Kelmar001.bin") slotFile = e.path();
  ASSERT_FALSE(slotFile.empty()) << "no slot file";
  const std::vector<uint8_t> slot = ReadBytes(slotFile);
  ASSERT_GT(slot.size(), 128u);
  EXPECT_EQ(std::string(slot.begin(), slot.begin() + 4), "LOCL");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&slot[64])), "扉の前で");

  const Frame firstPage = FrameOn(kFirstPage - 200);
  const Frame savedPage = FrameOn(kSaveButton - 200);
  const Frame thirdPage = FrameOn(kToTitle - 200);
  const Frame resumed = FrameOn(kResumed);
  ASSERT_TRUE(firstPage.Loaded() && savedPage.Loaded() && thirdPage.Loaded() && resumed.Loaded());
  // The windows went away with the hide button and came back with the same page.
  const Frame hidden = FrameOn(kShow - 200);
  const Frame shownAgain = FrameOn(kFirstPage - 200);
  const Frame beforeHide = FrameOn(kHide - 200);
  ASSERT_TRUE(hidden.Loaded() && shownAgain.Loaded() && beforeHide.Loaded());
  EXPECT_GT(CountDiffering(beforeHide, hidden, 60, 40, 760, 210), 20000) << "the windows were not hidden";
  EXPECT_GT(CountDiffering(beforeHide, hidden, 430, 550, 790, 582), 2000) << "the tray bar was not hidden";
  EXPECT_LT(TextDifference(beforeHide, shownAgain), 60) << "the click that showed the windows turned the page";
  // The three pages differ in their text.
  EXPECT_GT(TextDifference(firstPage, savedPage), 300);
  EXPECT_GT(TextDifference(thirdPage, savedPage), 300);
  // The save screen stood over the story, and the load screen over the title.
  const Frame saveScreen = FrameOn(kRowTwice + 500);
  const Frame loadScreen = FrameOn(kLoadRowTwice - 200);
  ASSERT_TRUE(saveScreen.Loaded() && loadScreen.Loaded());
  EXPECT_GT(CountDiffering(saveScreen, savedPage, 0, 0, 800, 600), 100000) << "no save screen";
  EXPECT_GT(CountDiffering(loadScreen, thirdPage, 0, 0, 800, 600), 100000) << "no load screen";
  // After the load the story shows the saved page again.
  EXPECT_LT(TextDifference(resumed, savedPage), 60) << "the story did not resume at the saved page";
  EXPECT_GT(TextDifference(resumed, thirdPage), 300);
  // Loaded from within the story: the scene left (a black screen between)
  // and the saved page once more.
  const Frame trayLoadScreen = FrameOn(kTrayLoadRowTwice - 200);
  const Frame resumedAgain = FrameOn(kResumedAgain);
  ASSERT_TRUE(trayLoadScreen.Loaded() && resumedAgain.Loaded());
  bool dark = false;
  for (const auto& [serial, ms] : FrameTimes())
    if (ms > static_cast<uint32_t>(kTrayYes) && ms < static_cast<uint32_t>(kResumedAgain))
      dark |= CountBright(ReadFrame(frame(serial)), 0, 0, 800, 600) < 50;
  EXPECT_TRUE(dark) << "the scene was not left before the load";
  EXPECT_GT(CountDiffering(trayLoadScreen, resumed, 0, 0, 800, 600), 100000) << "no load screen from the tray";
  EXPECT_LT(TextDifference(resumedAgain, savedPage), 60) << "the story did not start over the save";
  // The title came twice: at the start and at the story's end.
  int titles = 0;
  for (const std::string& trace : Traces()) titles += trace.rfind("title : start", 0) == 0;
  EXPECT_EQ(titles, 2) << text;
}

}  // namespace
