// The walk of the extra menu: a story that only opens the replay scenes and
// clears the game returns to the title; its extras open the music page, a
// track is played and stopped, the first scene page replays its first
// scene, whose end brings the menu back on that page, the gallery shows the
// two seen pictures of its second thumbnail one after the other, and the
// menu's return goes back to the title.
#include <string>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

// Colours of the demo's extra pages (tools/demodata/ExtraArt.cpp).
constexpr uint32_t kMusicPage = 0x1C3A2C, kScenePage = 0x3A2440, kGalleryPage = 0x2A2A44, kClosedCover = 0x404048;
constexpr uint32_t kPicture137Sky = 0x4080E0, kPicture138Sky = 0x80C060;
constexpr uint32_t kPieceNormal = 0x2C4C70, kPieceLit = 0x4C8CD0, kPiecePressed = 0xE0C060, kPieceDisabled = 0x505050;

// The walk's moments (ms of the virtual clock).
// As the main walk takes the title: a click at 8 s skips its opening, one at
// 11 s starts the story, which returns to the title (without its opening)
// in about 3 s.
constexpr int kNewGame = 11000, kExtras = 17000, kMusic = 18500, kTrack = 21000, kStop = 24000,
              kScenes = 26000, kScene = 28000, kReplayPage = 31000, kGallery = 34000, kThumbnail = 36000,
              kSecondPicture = 38000, kCloseViewer = 40000, kReturn = 42000, kQuit = 47000;

class ExtraMenuWalk : public DemoWalk {
 protected:
  void SetUp() override {
    DemoWalk::SetUp();
    if (HasFatalFailure()) return;
    // The story: the ending's opening of the replay scenes, the game cleared, the title again.
    testsupport::WriteText(dir / "story.txt", "file 0 \"scenario\\\\story.txt\"\n*start\n    Call 30:demo_extra\n"
                                              "    SetVariable flgCleared 1\n    ReturnToTitle\n");
    const std::string demo = KELMAR_DEMO_SOURCE;
    ASSERT_EQ(testsupport::RunProgram({KELMAR_SCENASM, demo + "/scenario/00-vars.txt", dir / "story.txt",
                                       demo + "/scenario/30-extra.txt", install + "/HD"},
                                      {}, dir / "scenasm.txt", 60000),
              0)
        << testsupport::ReadText(dir / "scenasm.txt");
  }
};

TEST_F(ExtraMenuWalk, MusicPagePlaysAndStopsATrackAndAScenePageReplaysItsScene) {
  std::string input = ClickAt(8000, 710, 405) + ClickAt(kNewGame, 710, 405);
  // The title again: the extras, the music page.
  input += ClickAt(kExtras, 710, 483) + ClickAt(kMusic, 744, 404);
  // Track 1, then stop; the cursor rests beside the buttons.
  input += ClickAt(kTrack, 123, 163) + std::to_string(kTrack + 500) + " move 600 300\n";
  input += ClickAt(kStop, 184, 466) + std::to_string(kStop + 500) + " move 600 300\n";
  // The first scene page, its first scene, the replay's page passed, the menu's return.
  input += ClickAt(kScenes, 155, 547) + ClickAt(kScene, 138, 260) + std::to_string(kScene + 500) + " move 600 300\n";
  input += ClickAt(kReplayPage, 300, 300);
  // The gallery, its second thumbnail, a click to the next seen picture and one past the last.
  input += ClickAt(kGallery, 81, 547) + ClickAt(kThumbnail, 268, 125) + std::to_string(kThumbnail + 300) + " move 300 300\n";
  input += Click(kSecondPicture) + Click(kCloseViewer);
  input += ClickAt(kReturn, 419, 547) + std::to_string(kReturn + 500) + " move 20 20\n";
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,yes");
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;

  // The menu opened on the music page, the replay of rm101 ran and the menu
  // came back on the first scene page; the menu's return reached the title.
  const std::vector<std::string> traces = Traces();
  EXPECT_EQ(CountTraces(traces, "extra : start on page 2"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "extra : replay rm101"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "extra : start on page 1"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "extra : gallery picture 137"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "extra : gallery picture 138"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "title : start"), 3) << text;

  // The music page with track 1 pressed while it plays, the play button
  // pressed too, and after the stop track 1 only chosen.
  const Frame playing = FrameOn(kStop - 200);
  ASSERT_TRUE(playing.Loaded());
  EXPECT_TRUE(Near(playing.At(600, 100), kMusicPage, 4)) << std::hex << playing.At(600, 100);
  EXPECT_TRUE(Near(playing.At(56 + 120, 148 + 15), kPiecePressed, 4)) << std::hex << playing.At(176, 163);
  EXPECT_TRUE(Near(playing.At(54 + 70, 426 + 40), kPiecePressed, 4)) << std::hex << playing.At(124, 466);
  const Frame stopped = FrameOn(kScenes - 200);
  ASSERT_TRUE(stopped.Loaded());
  EXPECT_TRUE(Near(stopped.At(56 + 120, 148 + 15), kPieceLit, 4)) << std::hex << stopped.At(176, 163);
  EXPECT_TRUE(Near(stopped.At(54 + 70, 426 + 40), kPieceNormal, 4)) << std::hex << stopped.At(124, 466);

  // The sound: the track plays between the click and the stop, and after the
  // stop the music is silent until the next click.
  const std::vector<uint8_t> wav = Audio();
  EXPECT_GT(WavPeak(wav, kTrack / 1000.0 + 0.5, kStop / 1000.0 - 0.2), 1000);
  EXPECT_LT(WavPeak(wav, kStop / 1000.0 + 0.8, kScenes / 1000.0 - 0.2), 50);

  // The scene page: scene 3 closed; the replay's story window over its
  // scene; then the same page again.
  const Frame scenes = FrameOn(kScene - 200);
  ASSERT_TRUE(scenes.Loaded());
  EXPECT_TRUE(Near(scenes.At(700, 100), kScenePage, 4)) << std::hex << scenes.At(700, 100);
  EXPECT_TRUE(Near(scenes.At(48 + 512 + 20, 192 + 20), kClosedCover, 4)) << std::hex << scenes.At(580, 212);
  const Frame replay = FrameOn(kReplayPage - 200);
  ASSERT_TRUE(replay.Loaded());
  EXPECT_TRUE(WindowStandsAt(replay, kStoryWindow));
  EXPECT_FALSE(Near(replay.At(700, 100), kScenePage, 4));
  const Frame back = FrameOn(kGallery - 200);
  ASSERT_TRUE(back.Loaded());
  EXPECT_TRUE(Near(back.At(700, 100), kScenePage, 4)) << std::hex << back.At(700, 100);
  EXPECT_TRUE(Near(back.At(48 + 512 + 20, 192 + 20), kClosedCover, 4));
  // The gallery's viewer: picture 137 under the panel, whose first marker
  // is the current one, the second usable and the third (not seen) disabled;
  // then picture 138; then the page again.
  const Frame first = FrameOn(kSecondPicture - 200);
  ASSERT_TRUE(first.Loaded());
  EXPECT_TRUE(Near(first.At(10, 2), kPicture137Sky, 12)) << std::hex << first.At(10, 2);
  EXPECT_TRUE(Near(first.At(638, 579), kPiecePressed, 4)) << std::hex << first.At(638, 579);
  EXPECT_TRUE(Near(first.At(654, 579), kPieceNormal, 4)) << std::hex << first.At(654, 579);
  EXPECT_TRUE(Near(first.At(670, 579), kPieceDisabled, 4)) << std::hex << first.At(670, 579);
  const Frame second = FrameOn(kCloseViewer - 200);
  ASSERT_TRUE(second.Loaded());
  EXPECT_TRUE(Near(second.At(10, 2), kPicture138Sky, 12)) << std::hex << second.At(10, 2);
  EXPECT_TRUE(Near(second.At(654, 579), kPiecePressed, 4)) << std::hex << second.At(654, 579);
  const Frame gallery = FrameOn(kReturn - 200);
  ASSERT_TRUE(gallery.Loaded());
  EXPECT_TRUE(Near(gallery.At(700, 300), kGalleryPage, 4)) << std::hex << gallery.At(700, 300);
  // The title after the return: no page background left.
  const Frame title = FrameOn(kQuit - 500);
  ASSERT_TRUE(title.Loaded());
  EXPECT_FALSE(Near(title.At(700, 100), kScenePage, 4));
  EXPECT_FALSE(Near(title.At(700, 300), kGalleryPage, 4));
}

}  // namespace
