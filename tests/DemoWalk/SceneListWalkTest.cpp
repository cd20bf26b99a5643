// The walk of the scene-list panel and the scroll roll, which nothing in the
// program creates: the KELMAR_SUB_MODE control's "scene-list" door runs them
// in place of the logo. The panel fades in, its button is chosen, the panel
// fades out and the roll's rows rise while music 3 plays once; the roll ends
// by a fresh click or by its duration, fades the music out, and the program
// goes on to the title.
#include <cstdio>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

// Colours of the demo's layout (tools/demodata/SceneListArt.cpp): the
// panel's background and plate, the button's three states, the rows' text.
constexpr uint32_t kPanelBackground = 0x283848, kPanelPlate = 0x3C5468, kButtonNormal = 0x406078,
                   kButtonLit = 0x60A0D0, kButtonPressed = 0xE0B050, kRowText = 0xF0E8C0;
// Inside the button (300, 400, 200 x 40), and inside the plate away from it.
constexpr int kButtonX = 400, kButtonY = 420, kPlateX = 200, kPlateY = 200;
// The column the rows rise in (centred on x 400, the widest 336 pixels).
constexpr int kColumnLeft = 232, kColumnRight = 568;

// The walk's moments (ms of the virtual clock): the cursor on the button,
// the button pressed and released (chosen); the panel's fade-out then takes
// half a second before the roll starts.
constexpr int kHover = 1500, kPress = 1900, kRelease = 2200;
// The roll: eight seconds, 60 pixels a second, a fade of a second and a half.
constexpr int kRollMs = 8000, kFadeMs = 1500, kRisePerSecond = 60;

// The virtual time of the title's start from its trace, -1 without one.
int TitleStartMs(const std::vector<std::string>& traces) {
  for (const std::string& t : traces) {
    unsigned ms = 0;
    if (std::sscanf(t.c_str(), "title : start (%u ms)", &ms) == 1) return static_cast<int>(ms);
  }
  return -1;
}

// The top row of text pixels in the roll's column, -1 when none shows.
int TopOfText(const Frame& f) {
  for (int y = 0; y < f.height; ++y)
    for (int x = kColumnLeft; x < kColumnRight; ++x)
      if (Near(f.At(x, y), kRowText, 6)) return y;
  return -1;
}

class SceneListWalk : public DemoWalk {
 protected:
  // Hovers over the button, chooses it, and adds the rest of the input; the
  // program is quit from the title at quitMs.
  void RunDoor(const std::string& more, int quitMs) {
    std::string input = MoveTo(kHover, kButtonX, kButtonY) + std::to_string(kPress) + " button down left\n";
    input += std::to_string(kRelease) + " button up left\n" + MoveTo(kRelease + 100, 780, 20) + more;
    const int status = Run(input, std::to_string(quitMs) + " key 0x13\n", "ok,ok,yes",
                           {"KELMAR_SUB_MODE=scene-list", "KELMAR_FRAME_DUMP_INTERVAL=100"});
    text = testsupport::ReadText(output());
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
    traces = Traces();
  }
  std::string text;
  std::vector<std::string> traces;
};

}  // namespace

TEST_F(SceneListWalk, PanelFadesInItsButtonStartsTheRollAndAFreshClickEndsIt) {
  constexpr int kSkip = 6000;
  RunDoor(Click(kSkip), 11000);
  if (HasFatalFailure()) return;
  EXPECT_EQ(CountTraces(traces, "scene list : open"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "scene list : chosen"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "scene list : roll ended after"), 1) << text;
  bool skipped = false;
  for (const std::string& t : traces) skipped |= t.find("(skipped)") != std::string::npos;
  EXPECT_TRUE(skipped) << text;
  // The title follows the music's fade, not the roll's full time.
  const int title = TitleStartMs(traces);
  EXPECT_GE(title, kSkip + kFadeMs) << text;
  EXPECT_LT(title, kSkip + kFadeMs + 1500) << text;

  // The panel fades in from black over its half second, then stands.
  const Frame early = FrameOn(100), mid = FrameOn(300), shown = FrameOn(1000);
  ASSERT_TRUE(early.Loaded() && mid.Loaded() && shown.Loaded());
  EXPECT_LT(Brightness(early.At(kPlateX, kPlateY)), Brightness(mid.At(kPlateX, kPlateY)));
  EXPECT_LT(Brightness(mid.At(kPlateX, kPlateY)), Brightness(shown.At(kPlateX, kPlateY)));
  EXPECT_TRUE(Near(shown.At(kPlateX, kPlateY), kPanelPlate, 4)) << std::hex << shown.At(kPlateX, kPlateY);
  EXPECT_TRUE(Near(shown.At(10, 10), kPanelBackground, 4)) << std::hex << shown.At(10, 10);
  // The button: normal, lit under the cursor, pressed, lit again when released.
  const struct {
    int ms;
    uint32_t colour;
  } button[] = {{kHover - 100, kButtonNormal}, {kPress - 100, kButtonLit}, {kRelease - 100, kButtonPressed},
                {kRelease + 60, kButtonLit}};
  for (const auto& b : button) {
    const Frame f = FrameOn(b.ms);
    EXPECT_TRUE(Near(f.At(kButtonX, kButtonY), b.colour, 4)) << b.ms << " " << std::hex << f.At(kButtonX, kButtonY);
  }

  // The panel is gone; the roll's rows rise at their pace.
  const Frame first = FrameOn(3500), second = FrameOn(5500);
  ASSERT_TRUE(first.Loaded() && second.Loaded());
  EXPECT_EQ(first.At(kPlateX, kPlateY), 0u) << std::hex << first.At(kPlateX, kPlateY);
  const int top1 = TopOfText(first), top2 = TopOfText(second);
  ASSERT_GT(top1, 0);
  ASSERT_GT(top2, 0);
  EXPECT_NEAR(top1 - top2, 2 * kRisePerSecond, 12);
  // The skip stops them where they stand while the music fades.
  const Frame stopped = FrameOn(kSkip + 300), later = FrameOn(kSkip + 1200);
  EXPECT_EQ(TopOfText(stopped), TopOfText(later));
  EXPECT_LT(TopOfText(stopped), top2);

  // Music under the roll; the fade brings it down to silence before the title's.
  const std::vector<uint8_t> wav = Audio();
  const int playing = WavPeak(wav, 3.5, kSkip / 1000.0);
  EXPECT_GT(playing, 1000);
  EXPECT_LT(WavPeak(wav, (kSkip + kFadeMs) / 1000.0 - 0.4, (kSkip + kFadeMs) / 1000.0), playing / 3);
  EXPECT_LT(WavPeak(wav, title / 1000.0 - 0.3, title / 1000.0), playing / 10);
}

TEST_F(SceneListWalk, FastForwardHeldFromBeforeDoesNotEndTheRollItsDurationDoes) {
  // Fast-forward held from before the roll starts until well into it.
  RunDoor(std::to_string(kRelease + 100) + " key down 17\n9000 key up 17\n", 17000);
  if (HasFatalFailure()) return;
  EXPECT_EQ(CountTraces(traces, "scene list : roll ended after"), 1) << text;
  for (const std::string& t : traces) EXPECT_EQ(t.find("(skipped)"), std::string::npos) << t;
  // Chosen at 2.2 s: the roll ran its eight seconds and the fade its one and a half.
  const int title = TitleStartMs(traces);
  EXPECT_GE(title, kRelease + kRollMs + kFadeMs) << text;
  EXPECT_LT(title, kRelease + 500 + kRollMs + kFadeMs + 1500) << text;
  // The rows rise on while the key is held.
  const int before = TopOfText(FrameOn(5000)), after = TopOfText(FrameOn(7000));
  ASSERT_GT(after, 0);
  EXPECT_NEAR(before - after, 2 * kRisePerSecond, 12);
}
