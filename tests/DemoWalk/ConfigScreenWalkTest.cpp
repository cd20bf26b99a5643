// The walk of the demo's scene 24 (the configuration screen over the story)
// on the shared walk's install, with the story cut down to that scene: the
// option key opens the screen on the first page, the music volume and the
// text speed are set at their tracks' left ends, the game goes full screen
// and back to its window, the settings button opens the settings dialog
// (which shows the new music volume and is cancelled), the close button brings the story back on
// the same page, the second page types at the new speed under silenced music,
// and the settings file written at quit holds both values.
#include <cstring>
#include <string>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

// Times of the walk (ms of the virtual clock).
constexpr int kOpen = 16000, kMusicClick = 17500, kSpeedClick = 18000, kFullClick = 18500, kWindowClick = 19000,
              kSettingsClick = 19500, kCloseClick = 21000, kNextPage = 23000, kSceneEnd = 28500, kQuit = 31500;
// The screen's colours (tools/demodata/ConfigArt.cpp).
constexpr uint32_t kEdge = 0xE8C050, kKnob = 0xF06040, kTick = 0x60E060;
// The music row's track: its top and the knob's band.
constexpr int kMusicRowY = 322, kTrackLeft = 402;

// The knob's left edge on the music row, -1 when no knob pixel is there.
int MusicKnobAt(const Frame& f) {
  for (int x = kTrackLeft; x < kTrackLeft + 210; ++x)
    if (Near(f.At(x, kMusicRowY + 18), kKnob, 12)) return x;
  return -1;
}

// The pixels of the message window's text area that differ by more than the
// window's backdrop does once it is rendered again (a step or two).
int TextChanged(const Frame& a, const Frame& b) {
  int n = 0;
  for (int y = 70; y < 180; ++y)
    for (int x = 80; x < 720; ++x) n += !Near(a.At(x, y), b.At(x, y), 8);
  return n;
}

// Whether the tick stands left of the button whose left edge is at x (row y 88).
bool TickedAt(const Frame& f, int x) { return CountNear(f, x - 18, 88 + 14, x - 6, 88 + 24, kTick, 12) > 60; }

bool ScreenShown(const Frame& f) { return CountNear(f, 280, 60, 780, 64, kEdge, 12) > 400; }

template <class T>
T FieldAt(const std::vector<uint8_t>& bytes, size_t offset) {
  T v{};
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

class ConfigScreenWalk : public SceneWalk {
 protected:
  ConfigScreenWalk() : SceneWalk("24-config.txt", "24:demo_config") {}
};

TEST_F(ConfigScreenWalk, SettingsChangedOverTheStoryTakeEffectAndAreKept) {
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  input += KeyPress(kOpen, 'O');
  // The tracks' left ends (under the minus buttons' last pixels): music 0, text speed 99 ms.
  input += ClickAt(kMusicClick, kTrackLeft, kMusicRowY + 18) + ClickAt(kSpeedClick, kTrackLeft, 182 + 18);
  // Full screen and back to the window.
  input += ClickAt(kFullClick, 590, 106) + ClickAt(kWindowClick, 450, 106);
  // The settings button: the settings dialog, its state logged, then cancelled.
  input += ClickAt(kSettingsClick, 126, 552);
  input += ClickAt(kCloseClick, 781, 529);                     // the close button
  input += ClickAt(kNextPage, 300, 250) + ClickAt(kSceneEnd, 300, 250);
  const std::string dialogLog = dir / "dialog.txt";
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,yes",
                         {"KELMAR_DIALOG_SCRIPT=dump;press 2", "KELMAR_DIALOG_LOG=" + dialogLog});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  int opened = 0, closed = 0;
  for (const std::string& trace : Traces()) {
    opened += trace.rfind("config : open", 0) == 0;
    closed += trace.rfind("config : close (result 23)", 0) == 0;
  }
  EXPECT_EQ(opened, 1) << text;
  EXPECT_EQ(closed, 1) << text;
  // The dialog opened once over the screen, its music slider at the top end
  // of the volume 0 the screen had just set.
  const std::string dialog = testsupport::ReadText(dialogLog);
  EXPECT_EQ(dialog.rfind("dialog ", 0), 0u) << dialog;
  EXPECT_NE(dialog.find("\nslider 1026 on 255 \n"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\nstatic 1164 on 0 0\n"), std::string::npos) << dialog;

  // The first page before the screen, and the screen over it with the music
  // knob where the default volume (130) puts it, then at the track's left end.
  const Frame page = FrameOn(kOpen - 100);
  ASSERT_TRUE(page.Loaded());
  ASSERT_TRUE(WindowStandsAt(page, kStoryWindow));
  EXPECT_FALSE(ScreenShown(page));
  const Frame before = FrameOn(kMusicClick - 100);
  ASSERT_TRUE(before.Loaded());
  EXPECT_TRUE(ScreenShown(before));
  EXPECT_EQ(MusicKnobAt(before), kTrackLeft + 130 * 200 / 255);
  const Frame after = FrameOn(kSpeedClick - 100);
  ASSERT_TRUE(after.Loaded());
  EXPECT_TRUE(ScreenShown(after));
  EXPECT_EQ(MusicKnobAt(after), kTrackLeft);

  // The tick beside the window button, then beside the full-screen one, then back.
  EXPECT_TRUE(TickedAt(after, 400));
  EXPECT_FALSE(TickedAt(after, 540));
  const Frame full = FrameOn(kWindowClick - 100);
  ASSERT_TRUE(full.Loaded());
  EXPECT_TRUE(TickedAt(full, 540));
  EXPECT_FALSE(TickedAt(full, 400));
  EXPECT_TRUE(TickedAt(FrameOn(kSettingsClick - 100), 400));
  // The screen is still up after the dialog.
  EXPECT_TRUE(ScreenShown(FrameOn(kCloseClick - 100)));

  // Closed: the same page again, its text as it was.
  const Frame back = FrameOn(kNextPage - 100);
  ASSERT_TRUE(back.Loaded());
  EXPECT_FALSE(ScreenShown(back));
  ASSERT_TRUE(WindowStandsAt(back, kStoryWindow));
  const int pageText = CountBright(page, 80, 70, 720, 180);
  EXPECT_GT(pageText, 300);
  EXPECT_LT(TextChanged(page, back), pageText / 10);

  // The second page types at 99 ms a character: 1.5 s after the click it is
  // still far from done (at the default 20 ms it would be complete).
  const int early = CountBright(FrameOn(kNextPage + 1500), 80, 70, 720, 180);
  const int done = CountBright(FrameOn(kSceneEnd - 100), 80, 70, 720, 180);
  EXPECT_GT(done, 300);
  EXPECT_LT(early, done * 3 / 4) << "the second page typed at the old speed";

  // The music: heard on the first page, silent once the screen set it to 0.
  const std::vector<uint8_t> audio = Audio();
  ASSERT_GT(WavSeconds(audio), kSceneEnd / 1000.0);
  EXPECT_GT(WavPeak(audio, (kOpen - 1500) / 1000.0, kOpen / 1000.0), 1000);
  EXPECT_LT(WavPeak(audio, (kCloseClick + 1000) / 1000.0, (kSceneEnd - 500) / 1000.0), 50);

  // The settings file written at quit: music volume 0, its level under voices
  // 0, text speed 99 (the record's fields follow the file's 10-byte head).
  const std::vector<uint8_t> settings = SettingsFile();
  ASSERT_GT(settings.size(), 174u);
  EXPECT_EQ(FieldAt<int32_t>(settings, 10 + 31), 0);
  EXPECT_EQ(FieldAt<int32_t>(settings, 10 + 31 + 16), 0);
  EXPECT_EQ(FieldAt<uint32_t>(settings, 10 + 78), 99u);
  EXPECT_EQ(FieldAt<uint8_t>(settings, 10 + 9), 1) << "not back in the window";
}

}  // namespace
