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

// How many lines of a file begin with start: the headless popup menus and
// dialogs log one "menu" or "dialog" line for each that opened.
int LinesStarting(const std::string& path, const std::string& start) {
  const std::string all = testsupport::ReadText(path);
  int n = 0;
  for (size_t at = 0; at < all.size();) {
    n += all.compare(at, start.size(), start) == 0;
    const size_t end = all.find('\n', at);
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return n;
}

// The walk's moments (ms of the virtual clock): two tracks chosen, the menu
// key, the settings key, the frame's leave button.
constexpr int kChooseTrack3 = 3000, kChooseTrack16 = 6000, kMenuKey = 7000, kSettingsKey = 8000, kLeave = 9000,
              kQuit = 13000;

}  // namespace

TEST_F(DemoWalk, MusicRoomPlaysTracksAndLeavesForTheTitle) {
  std::string input = ClickAt(kChooseTrack3, kTrack3X, kTrack3Y) + MoveTo(kChooseTrack3 + 100, 60, 60);
  input += ClickAt(kChooseTrack16, kTrack16X, kTrack16Y) + MoveTo(kChooseTrack16 + 100, 60, 60);
  input += KeyPress(kMenuKey, 'M') + KeyPress(kSettingsKey, 'E');
  input += ClickAt(kLeave, kLeaveX, kLeaveY) + MoveTo(kLeave + 100, 20, 20);
  const std::string popupLog = dir / "popup.txt", dialogLog = dir / "dialog.txt";
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,yes",
                         {"KELMAR_SUB_MODE=music-room", "KELMAR_FRAME_DUMP_INTERVAL=100", "KELMAR_POPUP_ANSWERS=0",
                          "KELMAR_POPUP_LOG=" + popupLog, "KELMAR_DIALOG_SCRIPT=dump;press 2",
                          "KELMAR_DIALOG_LOG=" + dialogLog});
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
  // The menu key opened the popup menu (dismissed), the settings key the
  // settings dialog (cancelled); the room went on and left as before.
  EXPECT_EQ(LinesStarting(popupLog, "menu "), 1) << testsupport::ReadText(popupLog);
  EXPECT_EQ(LinesStarting(dialogLog, "dialog "), 1) << testsupport::ReadText(dialogLog);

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

namespace {

// The gallery walk's moments: the thumbnail of the first character's entry,
// the comment, the menu and settings keys in the viewer, hiding the panel,
// cancel (the panel back), cancel (closing), the two keys over the grid,
// the third character, its entry, closing, right click out of the mode.
constexpr int kThumbnail = 3000, kComment = 5000, kViewerMenu = 6000, kViewerSettings = 7000, kHidePanel = 8000,
              kPanelBack = 9500, kCloseViewer = 11000, kGridMenu = 12000, kGridSettings = 12500, kCharacter2 = 13000,
              kThumbnail2 = 15500, kCloseViewer2 = 18000, kLeaveGallery = 20000, kQuitGallery = 24000;
// The first thumbnail, the viewer's comment and hide buttons on the shown
// panel (at 493, 530), the third character's button.
constexpr int kThumbX = 340, kThumbY = 173, kCommentX = 690, kCommentY = 554, kHideX = 787, kHideY = 552,
              kCharacter2X = 119, kCharacter2Y = 439;
// Where the thumbnail's "new" mark and the panel's name plate are drawn.
constexpr int kNewMarkX = 375, kNewMarkY = 204, kPlateX = 600, kPlateY = 552;
// Colours of the demo's gallery (tools/demodata/SubModeGalleryArt.cpp, SubModeArt.cpp).
constexpr uint32_t kFirstCharacter = 0x4080E0, kThirdCharacter = 0xE08060, kNewMark = 0xE03030,
                   kCommentPlaying = 0xD04040;

class GalleryModeWalk : public DemoWalk {
 protected:
  // A first run opens the gallery's pictures as the extra menu's walk does:
  // a story that shows pictures 137 to 147 and returns to the title.
  void OpenPictures() {
    testsupport::WriteText(dir / "story.txt", "file 0 \"scenario\\\\story.txt\"\n*start\n    Call 30:demo_extra\n"
                                              "    ReturnToTitle\n");
    const std::string demo = KELMAR_DEMO_SOURCE;
    ASSERT_EQ(testsupport::RunProgram({KELMAR_SCENASM, demo + "/scenario/00-vars.txt", dir / "story.txt",
                                       demo + "/scenario/30-extra.txt", install + "/HD"},
                                      {}, dir / "scenasm.txt", 60000),
              0)
        << testsupport::ReadText(dir / "scenasm.txt");
    const std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
    ASSERT_EQ(Run(input, "17000 key 0x13\n", "ok,ok,yes"), 0) << testsupport::ReadText(output());
  }
};

}  // namespace

TEST_F(GalleryModeWalk, ViewerShowsASeenPictureWithItsCommentAndTheModeLeavesForTheTitle) {
  OpenPictures();
  if (HasFatalFailure()) return;
  std::string input = ClickAt(kThumbnail, kThumbX, kThumbY) + MoveTo(kThumbnail + 100, 300, 300);
  input += ClickAt(kComment, kCommentX, kCommentY) + MoveTo(kComment + 100, 300, 300);
  input += KeyPress(kViewerMenu, 'M') + KeyPress(kViewerSettings, 'E');
  input += ClickAt(kHidePanel, kHideX, kHideY) + MoveTo(kHidePanel + 100, 300, 300);
  input += RightClickAt(kPanelBack, 300, 300) + RightClickAt(kCloseViewer, 300, 300);
  input += KeyPress(kGridMenu, 'M') + KeyPress(kGridSettings, 'E');
  input += ClickAt(kCharacter2, kCharacter2X, kCharacter2Y) + MoveTo(kCharacter2 + 100, 600, 60);
  input += ClickAt(kThumbnail2, kThumbX, kThumbY) + MoveTo(kThumbnail2 + 100, 300, 300);
  input += RightClickAt(kCloseViewer2, 300, 300) + RightClickAt(kLeaveGallery, 600, 60);
  // The settings and save files exist since the first run: only the quit question is asked.
  const std::string popupLog = dir / "popup.txt", dialogLog = dir / "dialog.txt";
  const int status = Run(input, std::to_string(kQuitGallery) + " key 0x13\n", "yes",
                         {"KELMAR_SUB_MODE=gallery", "KELMAR_FRAME_DUMP_INTERVAL=100", "KELMAR_POPUP_ANSWERS=0,0",
                          "KELMAR_POPUP_LOG=" + popupLog, "KELMAR_DIALOG_SCRIPT=dump;press 2;dump;press 2",
                          "KELMAR_DIALOG_LOG=" + dialogLog});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  // The first character's entry shown with its picture and the comment
  // played when it had faded in (the demo's settings play it at once) and
  // again from its button; the third character's entry with its
  // alternative comment (the bleep setting is on); the title at the end.
  const std::vector<std::string> traces = Traces();
  EXPECT_EQ(CountTraces(traces, "gallery : picture 137"), 2) << text;
  EXPECT_EQ(CountTraces(traces, "gallery : comment 1"), 2) << text;
  EXPECT_EQ(CountTraces(traces, "gallery : comment 31"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "title : start"), 1) << text;
  // The menu key and the settings key opened the popup menu and the
  // settings dialog once in the viewer and once over the grid.
  EXPECT_EQ(LinesStarting(popupLog, "menu "), 2) << testsupport::ReadText(popupLog);
  EXPECT_EQ(LinesStarting(dialogLog, "dialog "), 2) << testsupport::ReadText(dialogLog);

  // The grid: the entry is new until the viewer has shown it.
  const Frame grid = FrameOn(kThumbnail - 100);
  ASSERT_TRUE(grid.Loaded());
  EXPECT_TRUE(Near(grid.At(kNewMarkX, kNewMarkY), kNewMark, 6)) << std::hex << grid.At(kNewMarkX, kNewMarkY);
  const Frame gridAgain = FrameOn(kCloseViewer + 800);
  ASSERT_TRUE(gridAgain.Loaded());
  EXPECT_TRUE(Near(gridAgain.At(kThumbX, kThumbY - 30), kFirstCharacter, 6));
  EXPECT_FALSE(Near(gridAgain.At(kNewMarkX, kNewMarkY), kNewMark, 40));
  // The viewer: the first character's plate on the panel, which slides out
  // when hidden and comes back with cancel.
  const Frame shown = FrameOn(kComment + 500), hidden = FrameOn(kHidePanel + 500), back = FrameOn(kPanelBack + 500);
  ASSERT_TRUE(shown.Loaded() && hidden.Loaded() && back.Loaded());
  EXPECT_TRUE(Near(shown.At(kPlateX, kPlateY), kFirstCharacter, 6)) << std::hex << shown.At(kPlateX, kPlateY);
  EXPECT_FALSE(Near(hidden.At(kPlateX, kPlateY), kFirstCharacter, 40)) << std::hex << hidden.At(kPlateX, kPlateY);
  EXPECT_TRUE(Near(back.At(kPlateX, kPlateY), kFirstCharacter, 6)) << std::hex << back.At(kPlateX, kPlateY);
  // The third character's thumbnail, then its viewer with the comment playing.
  const Frame third = FrameOn(kCharacter2 + 1500), thirdViewer = FrameOn(kThumbnail2 + 1500);
  ASSERT_TRUE(third.Loaded() && thirdViewer.Loaded());
  EXPECT_TRUE(Near(third.At(kThumbX, kThumbY - 30), kThirdCharacter, 6));
  EXPECT_TRUE(Near(thirdViewer.At(kPlateX, kPlateY), kThirdCharacter, 6));
  EXPECT_TRUE(Near(thirdViewer.At(kCommentX, kCommentY), kCommentPlaying, 6))
      << std::hex << thirdViewer.At(kCommentX, kCommentY);
}
