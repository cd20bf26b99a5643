// The walk of the demo's scene 17 (every numbered transition, the mask
// transition from a background picture, the scroll transition and the fades
// to black and to white) on the shared walk's install, with the story cut
// down to that scene, at every display depth (32, 24, 16 and 15 bits): every
// transition shows frames between the old and the new picture, of the kind
// its family draws, and ends on the new picture exactly.
#include <algorithm>
#include <string>
#include <vector>

#include "DemoWalk.h"

namespace {

// What a family's frames between the pictures show beside the plain change:
// pieces of both pictures in place (wipes, the dither, a mask), a blend of
// the two over the whole screen (the fades), a piece of one picture moved
// (slides, scrolls), or only that the frame is neither picture (zooms,
// flips, boxes, the melt-down, the additive dissolve).
enum class Mix { Changed, Pieces, Blend, Moved };

// The pictures the scene holds between its transitions.
enum class Shown { Street, River, Black, White, Between };

const char* NameOf(Shown s) {
  switch (s) {
    case Shown::Street: return "street";
    case Shown::River: return "river";
    case Shown::Black: return "black";
    case Shown::White: return "white";
    default: return "between";
  }
}

struct Step {
  std::string name;
  Mix mix;
  Shown to;
};

// The scene's transitions in order, as demo/scenario/17-transitions.txt issues them.
std::vector<Step> SceneSteps() {
  std::vector<Step> steps;
  for (int n = 0; n <= 48; ++n) {
    Mix mix = Mix::Changed;
    if (n <= 8) mix = Mix::Pieces;            // the band waves, the dither, the soft-edged wipes
    if (n == 9) mix = Mix::Blend;             // the cross-fade (36 blends blurred copies)
    if ((n >= 10 && n <= 25) || (n >= 41 && n <= 44)) mix = Mix::Moved;  // slides and scrolls
    steps.push_back({"number " + std::to_string(n), mix, n % 2 == 0 ? Shown::Street : Shown::River});
  }
  steps.push_back({"mask from a background", Mix::Pieces, Shown::River});
  steps.push_back({"scroll", Mix::Moved, Shown::Street});
  steps.push_back({"fade to black", Mix::Blend, Shown::Black});
  steps.push_back({"cross-fade from black", Mix::Blend, Shown::River});
  steps.push_back({"fade to white", Mix::Blend, Shown::White});
  steps.push_back({"cross-fade from white", Mix::Blend, Shown::Street});
  return steps;
}

// The fewest bits (4 to 8) a channel of every pixel of a frame fits, with the
// low bits repeating the high ones as the frame dump widens them.
int ChannelBits(const Frame& f, int shift) {
  for (int n = 4; n < 8; ++n) {
    const bool fits = std::all_of(f.rgb.begin(), f.rgb.end(), [&](uint32_t c) {
      const uint32_t v = (c >> shift) & 255, top = v >> (8 - n);
      return v == ((top << (8 - n)) | (top >> (2 * n - 8)));
    });
    if (fits) return n;
  }
  return 8;
}

// The one colour of a frame, or -1.
long UniformColour(const Frame& f) {
  for (uint32_t c : f.rgb)
    if (c != f.rgb[0]) return -1;
  return f.rgb[0];
}

// Whether each channel of c lies between those of a and b, and c is neither.
bool Inside(uint32_t c, uint32_t a, uint32_t b) {
  if (c == a || c == b) return false;
  for (int shift : {0, 8, 16}) {
    const int v = (c >> shift) & 255, x = (a >> shift) & 255, y = (b >> shift) & 255;
    if (v < std::min(x, y) || v > std::max(x, y)) return false;
  }
  return true;
}

// One frame between two pictures, counted against both.
struct Between {
  int sameAsOld = 0, sameAsNew = 0, inside = 0;
};

Between Compare(const Frame& f, const Frame& from, const Frame& to) {
  Between b;
  for (size_t i = 0; i < f.rgb.size(); ++i) {
    b.sameAsOld += f.rgb[i] == from.rgb[i];
    b.sameAsNew += f.rgb[i] == to.rgb[i];
    b.inside += Inside(f.rgb[i], from.rgb[i], to.rgb[i]);
  }
  return b;
}

// Whether the frame holds a block of one of the pictures moved by some
// offset: a 16 x 16 block that is mostly neither picture in place (the
// banded gradients of 15 bits match here and there) is searched for at
// every other place of both; a few such blocks are tried.
bool ShowsMovedBlock(const Frame& f, const Frame& a, const Frame& b) {
  constexpr int kBlock = 16, kTries = 8;
  const auto notInPlace = [&](int x0, int y0) {
    int notA = 0, notB = 0;
    for (int y = y0; y < y0 + kBlock; ++y)
      for (int x = x0; x < x0 + kBlock; ++x) notA += f.At(x, y) != a.At(x, y), notB += f.At(x, y) != b.At(x, y);
    return notA > kBlock * kBlock / 2 && notB > kBlock * kBlock / 2;
  };
  const auto foundIn = [&](const Frame& p, int x0, int y0) {
    for (int py = 0; py + kBlock <= p.height; ++py)
      for (int px = 0; px + kBlock <= p.width; ++px) {
        if (px == x0 && py == y0) continue;
        bool same = true;
        for (int y = 0; y < kBlock && same; ++y)
          for (int x = 0; x < kBlock && same; ++x) same = f.At(x0 + x, y0 + y) == p.At(px + x, py + y);
        if (same) return true;
      }
    return false;
  };
  int tried = 0;
  for (int y0 = 0; y0 + kBlock <= f.height; y0 += kBlock)
    for (int x0 = 0; x0 + kBlock <= f.width; x0 += kBlock) {
      if (!notInPlace(x0, y0)) continue;
      if (foundIn(a, x0, y0) || foundIn(b, x0, y0)) return true;
      if (++tried == kTries) return false;
    }
  return false;
}

// The scene's two held pictures (the story's new game starts it at about 11.8 s).
constexpr uint32_t kStreetHeld = 12500, kRiverHeld = 13500;

class TransitionSceneWalk : public SceneWalk, public ::testing::WithParamInterface<int> {
 protected:
  TransitionSceneWalk() : SceneWalk("17-transitions.txt", "17:demo_transitions") {}
};

TEST_P(TransitionSceneWalk, EveryTransitionRunsAndEndsOnTheNewPicture) {
  // The title as the other walks take it, then no input: the scene plays
  // through by itself and returns to the title; the quit at 50 s.
  const std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  ASSERT_EQ(Run(input, "50000 key 0x13\n", "ok,ok,yes", {"KELMAR_DISPLAY_BITS=" + std::to_string(GetParam())}), 0)
      << testsupport::ReadText(output());

  const Frame street = FrameOn(kStreetHeld), river = FrameOn(kRiverHeld);
  ASSERT_TRUE(street.Loaded() && river.Loaded());
  const int pixels = street.width * street.height;
  ASSERT_GT(CountDiffering(street, river, 0, 0, street.width, street.height), pixels * 9 / 10)
      << "the scene does not hold two different backgrounds at " << kStreetHeld << " and " << kRiverHeld << " ms";
  // The display's depth is the one asked for: the backgrounds' gradients
  // use every bit of red and green the layout has.
  const int bits = GetParam(), red = bits > 16 ? 8 : 5, green = bits > 16 ? 8 : bits == 16 ? 6 : 5;
  EXPECT_EQ(ChannelBits(street, 16), red);
  EXPECT_EQ(ChannelBits(street, 8), green);
  const auto classify = [&](const Frame& f) {
    if (f.rgb == street.rgb) return Shown::Street;
    if (f.rgb == river.rgb) return Shown::River;
    const long c = UniformColour(f);
    if (c == 0) return Shown::Black;
    if (c >= 0 && Brightness(static_cast<uint32_t>(c)) >= 3 * 0xF0) return Shown::White;
    return Shown::Between;
  };

  // From the held riverbank on: each change of the held picture, with the
  // frames shown on the way.
  const std::vector<Step> steps = SceneSteps();
  const int first = FrameAt(kRiverHeld);
  Shown held = Shown::River;
  Frame heldFrame = river;
  std::vector<Frame> on;
  size_t step = 0;
  for (const auto& [serial, time] : FrameTimes()) {
    if (serial <= first || step == steps.size()) continue;
    Frame f = ReadFrame(frame(serial));
    ASSERT_TRUE(f.Loaded()) << serial;
    const Shown shown = classify(f);
    if (shown == Shown::Between) {
      on.push_back(std::move(f));
      continue;
    }
    if (shown == held) {
      // Frames between that fall back to the old picture: a transition that
      // never reached the new one.
      EXPECT_TRUE(on.empty()) << steps[step].name << ": back to the " << NameOf(held) << " at frame " << serial;
      on.clear();
      continue;
    }
    const Step& s = steps[step];
    SCOPED_TRACE(s.name + " (ended at frame " + std::to_string(serial) + ", " + std::to_string(time) + " ms)");
    EXPECT_EQ(NameOf(shown), std::string(NameOf(s.to))) << "the wrong picture after the transition";
    const Frame& from = heldFrame;
    const Frame& to = f;
    int changed = 0, pieces = 0, blend = 0;
    bool moved = false;
    for (const Frame& m : on) {
      if (s.mix == Mix::Moved && !moved) moved = ShowsMovedBlock(m, from, to);
      const Between b = Compare(m, from, to);
      changed = std::max(changed, std::min(pixels - b.sameAsOld, pixels - b.sameAsNew));
      pieces = std::max(pieces, std::min(b.sameAsOld, b.sameAsNew));
      blend = std::max(blend, b.inside);
    }
    EXPECT_GT(on.size(), 0u) << "no frame between the pictures";
    EXPECT_GT(changed, pixels / 20) << "no frame between differs from both pictures (" << on.size() << " frames)";
    if (s.mix == Mix::Pieces) EXPECT_GT(pieces, pixels / 10) << "no frame shows both pictures in parts";
    if (s.mix == Mix::Blend) EXPECT_GT(blend, pixels * 9 / 10) << "no frame blends the two pictures";
    if (s.mix == Mix::Moved) EXPECT_TRUE(moved) << "no frame shows a picture moved";
    held = shown;
    heldFrame = f;
    on.clear();
    ++step;
  }
  EXPECT_EQ(step, steps.size()) << "the scene stopped after " << step << " transitions";
  // The scene returned and the story went back to the title.
  int titles = 0;
  for (const std::string& trace : Traces()) titles += trace.rfind("title : start", 0) == 0;
  EXPECT_EQ(titles, 2);
}

INSTANTIATE_TEST_SUITE_P(PixelBits, TransitionSceneWalk, ::testing::Values(32, 24, 16, 15),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bit"; });

}  // namespace
