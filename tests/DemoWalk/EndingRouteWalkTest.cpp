// The walks of the story's endings (demo/scenario/02-endings.txt) on a story
// that calls them at once: Haru's second and third answers lead to endings 1
// and 2, whose staff rolls show their own pictures after the shared first
// two; each roll is cut short once its first own picture is in the frame (a
// right click, the cancel key), and the title follows. Then every ending
// seen over one install opens the system-voice page's fourth speaker.
#include <cstdint>
#include <string>

#include "DemoWalk.h"

namespace {

// The centre of the roll's picture frame (tools/demodata/EndingArt.cpp):
// the shared first picture, the river at night (id 66), and the middle of
// endings 1 and 2's own pictures, the reply letter and the bird.
constexpr uint32_t kRiver = 0x172450, kReply = 0xF8ECD0, kBird = 0x3050A0;
// The title menu's backdrop; the system-voice page's strip piece when usable.
constexpr uint32_t kTitleBackdrop = 0x141C38, kPieceNormal = 0x2C4C70;

constexpr int kVkEscape = 27;
// The logo skipped, "new game"; the choice is open a second later.
constexpr int kNewGame = 10000, kAnswer = 12000;
// The answers' buttons in the centred menu of three, 62 pixels apart.
int AnswerY(int answer) { return 238 + 62 * answer; }

class EndingRouteWalk : public DemoWalk {
 protected:
  void SetUp() override {
    DemoWalk::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(AssembleSceneStory("02-endings.txt", "2:demo_endings"));
  }

  // From the start to the answer clicked (0 to 2), the cursor then out of the way.
  static std::string ToTheAnswer(int answer) {
    return ClickAt(500, 710, 405) + ClickAt(kNewGame, 710, 405) + std::to_string(kNewGame + 1000) + " move 20 20\n" +
           ClickAt(kAnswer, 400, AnswerY(answer)) + std::to_string(kAnswer + 200) + " move 20 20\n";
  }
};

// The roll starts about two seconds after the answer; its third picture,
// the first of the ending's own, is in its frame from about 20 to 24 s into
// the roll.
constexpr int kCut = kAnswer + 25000, kQuit = kCut + 9000;

struct EndingCase {
  const char* name;
  int answer;
  uint32_t ownPicture;
  std::string cut;  // the input that cuts the roll short
};

TEST_F(EndingRouteWalk, EndingsOneAndTwoShowTheirOwnPicturesAndACutRollReturnsToTheTitle) {
  const EndingCase cases[] = {
      {"ending 1, cut by a right click", 1, kReply, RightClickAt(kCut, 300, 200)},
      {"ending 2, cut by the cancel key", 2, kBird,
       std::to_string(kCut) + " key down " + std::to_string(kVkEscape) + "\n+100 key up " + std::to_string(kVkEscape) + "\n"},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = Run(ToTheAnswer(c.answer) + c.cut, std::to_string(kQuit) + " key 0x13\n",
                           c.answer == 1 ? "ok,ok,yes" : "yes", {"KELMAR_FRAME_DUMP_INTERVAL=100"});
    const std::string text = testsupport::ReadText(output());
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;

    // The roll opens with the shared first picture, then, after the second,
    // the ending's own: every one of its pictures is in the demo's banks.
    int river = 0, own = 0;
    for (const auto& [serial, time] : FrameTimes()) {
      if (time < static_cast<uint32_t>(kAnswer) || time >= static_cast<uint32_t>(kCut)) continue;
      const uint32_t centre = ReadFrame(frame(serial)).At(300, 200);
      if (Near(centre, kRiver, 12) && !river) river = static_cast<int>(time);
      if (Near(centre, c.ownPicture, 12) && !own) own = static_cast<int>(time);
    }
    ASSERT_GT(river, 0) << "no shared first picture in the roll";
    ASSERT_GT(own, river) << "the ending's own picture was never shown";
    EXPECT_GT(own - river, 15000) << "the ending's own picture came before the second";
    const Frame beforeCut = FrameOn(kCut - 300);
    EXPECT_TRUE(Near(beforeCut.At(300, 200), c.ownPicture, 12)) << "not in its frame at the cut: " << std::hex
                                                                 << beforeCut.At(300, 200);
    EXPECT_EQ(beforeCut.At(10, 10), 0u) << "the roll's black is not around the picture";
    EXPECT_EQ(CountTraces(Traces(), "ending : background"), 0) << "a picture of the roll is missing";

    // Cut short: the picture goes within the closing fades, and the story
    // goes on to the title long before the roll would have ended.
    bool gone = false;
    for (int ms = kCut + 100; ms <= kCut + 2500 && !gone; ms += 100) gone = !Near(FrameOn(ms).At(300, 200), c.ownPicture, 12);
    EXPECT_TRUE(gone) << "the roll did not end at the cut";
    EXPECT_EQ(CountTraces(Traces(), "title : start"), 2) << "the ending did not return to the title";
    const Frame title = FrameOn(kQuit - 500);
    EXPECT_TRUE(Near(title.At(10, 10), kTitleBackdrop, 16)) << "no title menu after the roll, " << std::hex
                                                            << title.At(10, 10);
  }
}

// Every ending over one install: after endings 1 and 2 the system-voice
// page still has three speakers; the first ending seen as well opens the
// fourth. Each roll is cut short at once; the title's extras then open the page.
constexpr int kQuickCut = kAnswer + 4000, kExtras = kQuickCut + 5000, kVoices = kExtras + 1500, kPage = kVoices + 2500;

TEST_F(EndingRouteWalk, EveryEndingSeenOpensTheSystemVoicePagesFourthSpeaker) {
  const struct {
    int answer;
    bool fourthSpeaker;
  } runs[] = {{1, false}, {2, false}, {0, true}};
  for (const auto& run : runs) {
    SCOPED_TRACE("answer " + std::to_string(run.answer));
    const std::string input = ToTheAnswer(run.answer) + RightClickAt(kQuickCut, 300, 200) + ClickAt(kExtras, 710, 483) +
                              ClickAt(kVoices, 733, 443) + std::to_string(kVoices + 300) + " move 600 60\n";
    const int status = Run(input, std::to_string(kPage + 1000) + " key 0x13\n", run.answer == 1 ? "ok,ok,yes" : "yes");
    const std::string text = testsupport::ReadText(output());
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
    EXPECT_EQ(CountTraces(Traces(), "title : start"), 2) << "the ending did not return to the title";
    ASSERT_EQ(CountTraces(Traces(), "extra : start on page 3"), 1) << "the title's extras did not open the system-voice page";
    // The speakers' tabs: the third always usable, the fourth only after every ending.
    const Frame page = FrameOn(kPage);
    ASSERT_TRUE(page.Loaded());
    EXPECT_TRUE(Near(page.At(166 + 28, 34 + 18), kPieceNormal, 4)) << std::hex << page.At(194, 52);
    EXPECT_EQ(Near(page.At(234 + 25, 34 + 18), kPieceNormal, 4), run.fourthSpeaker) << std::hex << page.At(259, 52);
  }
}

}  // namespace
