// The story's voices and effects found in the audio capture at the moments
// the script plays them. The opening's second page speaks Haru's first line;
// the third starts with a knock (effect 1) under her second line. Each sound
// is looked for by matching its waveform, made by the same code as the demo's
// builder makes it (support/DemoSounds.h), against the capture, where the
// music plays under it: the match must peak where the page starts on the
// dumped frames, and the wrong sound must not match there.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/DemoSounds.h"

namespace {

constexpr double kRate = 44100.0;
// The match runs on a quarter of the rate (plenty for sounds below 2 kHz).
constexpr int kStep = 4;
constexpr double kMatchRate = kRate / kStep;

std::vector<double> Reduce(const std::vector<double>& in) {
  std::vector<double> out(in.size() / kStep);
  for (size_t i = 0; i < out.size(); ++i) {
    double sum = 0;
    for (int k = 0; k < kStep; ++k) sum += in[i * kStep + k];
    out[i] = sum / kStep;
  }
  return out;
}

// The capture as one channel (left and right summed) at the match rate.
std::vector<double> CaptureMono(const std::vector<uint8_t>& wav) {
  // The data chunk: the first "data" tag after the RIFF header.
  size_t at = 12, begin = 0, length = 0;
  while (at + 8 <= wav.size()) {
    const uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<uint32_t>(wav[at + 7]) << 24;
    if (std::string(wav.begin() + at, wav.begin() + at + 4) == "data") {
      begin = at + 8;
      length = std::min<size_t>(size, wav.size() - begin);
      break;
    }
    at += 8 + size + (size & 1);
  }
  std::vector<double> mono(length / 4);
  for (size_t i = 0; i < mono.size(); ++i) {
    const uint8_t* p = &wav[begin + i * 4];
    const int l = static_cast<int16_t>(p[0] | p[1] << 8), r = static_cast<int16_t>(p[2] | p[3] << 8);
    mono[i] = (l + r) / 65536.0;
  }
  return Reduce(mono);
}

struct Match {
  double seconds = -1;  // where the sound's start matches best
  double score = 0;     // its normalised correlation there (1: the sound alone)
};

// The best normalised correlation of the sound with the capture for starts
// within [from, to) seconds.
Match FindSound(const std::vector<double>& capture, const std::vector<double>& sound, double from, double to) {
  Match best;
  double energy = 0;
  for (double v : sound) energy += v * v;
  const size_t first = static_cast<size_t>(std::max(0.0, from) * kMatchRate);
  const size_t last = std::min(static_cast<size_t>(to * kMatchRate), capture.size() > sound.size() ? capture.size() - sound.size() : 0);
  for (size_t start = first; start < last; ++start) {
    double dot = 0, power = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
      const double c = capture[start + i];
      dot += c * sound[i];
      power += c * c;
    }
    if (power <= 0) continue;
    const double score = dot / std::sqrt(power * energy);
    if (score > best.score) best = {static_cast<double>(start) / kMatchRate, score};
  }
  return best;
}

constexpr int kNewGame = 10000, kSecondPage = 15000, kThirdPage = 19000, kFourthPage = 23000, kQuit = 26000;

TEST_F(DemoWalk, TheVoiceAndTheKnockOfTheOpeningSoundWhenTheirPagesStart) {
  std::string input = ClickAt(500, 710, 405) + ClickAt(kNewGame, 710, 405) + std::to_string(kNewGame + 1000) + " move 20 20\n";
  for (int t : {kSecondPage, kThirdPage, kFourthPage}) input += Click(t);
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,yes");
  ASSERT_EQ(status, 0) << testsupport::ReadText(output());

  // A page starts in the first frame after its click whose message text
  // differs from the page before it; the voice and the effect start with it.
  const auto times = FrameTimes();
  ASSERT_GT(times.size(), 100u);
  const auto pageStart = [&](int click) -> double {
    const Frame before = FrameOn(click - 100);
    if (!before.Loaded()) return -1;
    for (const auto& [serial, time] : times) {
      if (time < static_cast<uint32_t>(click)) continue;
      const Frame f = ReadFrame(frame(serial));
      if (f.Loaded() && CountDiffering(before, f, 80, 455, 720, 560) > 300) return time / 1000.0;
    }
    return -1;
  };
  const double second = pageStart(kSecondPage), third = pageStart(kThirdPage);
  ASSERT_GT(second, kSecondPage / 1000.0) << "the second page never started";
  ASSERT_GT(third, kThirdPage / 1000.0) << "the third page never started";
  // The click's frame passes the page; the next message follows within a few frames.
  EXPECT_LT(second - kSecondPage / 1000.0, 0.2);
  EXPECT_LT(third - kThirdPage / 1000.0, 0.2);

  const std::vector<double> capture = CaptureMono(Audio());
  ASSERT_GT(capture.size(), static_cast<size_t>(kQuit / 1000.0 * kMatchRate * 0.9));
  // Haru's first two lines (voice pack 0, entries 0 and 1: 6 and 9 syllables) and the knock.
  const std::vector<double> firstLine = Reduce(demo_sounds::SpokenLine(250.0, 6, 0)), secondLine = Reduce(demo_sounds::SpokenLine(250.0, 9, 1));
  const std::vector<double> knock = Reduce(demo_sounds::TwoKnocks());

  // Each sound sought from half a second before its page to a second after.
  const Match voice1 = FindSound(capture, firstLine, second - 0.5, second + 1.0);
  const Match voice2 = FindSound(capture, secondLine, third - 0.5, third + 1.0);
  const Match effect = FindSound(capture, knock, third - 0.5, third + 1.0);
  std::printf("page 2 at %.3f s: voice at %.3f s (%.2f); page 3 at %.3f s: voice at %.3f s (%.2f), knock at %.3f s (%.2f)\n",
              second, voice1.seconds, voice1.score, third, voice2.seconds, voice2.score, effect.seconds, effect.score);
  // A sound starts with its page's first frame or up to three frames (33 ms
  // each) after it: the effect's command runs first, the message's voice
  // after the message has waited for the voices to fade.
  const auto inTime = [](double sound, double page) { return sound >= page - 0.02 && sound <= page + 0.1; };
  EXPECT_GT(voice1.score, 0.5) << "Haru's first line is not in the capture";
  EXPECT_PRED2(inTime, voice1.seconds, second) << "Haru's first line is not where its page starts";
  EXPECT_GT(voice2.score, 0.5) << "Haru's second line is not in the capture";
  EXPECT_PRED2(inTime, voice2.seconds, third) << "Haru's second line is not where its page starts";
  EXPECT_GT(effect.score, 0.3) << "the knock is not in the capture";
  EXPECT_PRED2(inTime, effect.seconds, third) << "the knock is not where its page starts";

  // The wrong sound does not match: the knock is not on the second page, and
  // neither line matches at the other's page.
  const Match knockOnSecond = FindSound(capture, knock, second - 0.5, second + 1.0);
  const Match firstOnThird = FindSound(capture, firstLine, third - 0.5, third + 1.0);
  const Match secondOnSecond = FindSound(capture, secondLine, second - 0.5, second + 1.0);
  std::printf("wrong sounds: knock on page 2 %.2f, first line on page 3 %.2f, second line on page 2 %.2f\n",
              knockOnSecond.score, firstOnThird.score, secondOnSecond.score);
  EXPECT_LT(knockOnSecond.score, effect.score / 2);
  EXPECT_LT(firstOnThird.score, voice1.score / 2);
  EXPECT_LT(secondOnSecond.score, voice2.score / 2);
}

}  // namespace
