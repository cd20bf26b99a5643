// The demo walk through the door scene (scenario file 16): Haru's and Sou's
// bust-ups, Haru's face in the face window beside her reply, and Sou
// walking off on his key-frame motion. Each checkpoint is a region of the dumped frames, at
// the moments the story order gives.
#include <algorithm>
#include <string>
#include <vector>

#include "DemoWalk.h"

namespace {

// Bust-ups and faces are blended, which may take one off a channel.
constexpr int kTol = 2;

// The demo's art (tools/demodata/CharacterArt.cpp) as the scene places it:
// Haru's bust-up stands at (330, 600) and Sou's at (630, 600) on their bottom
// centre (pictures of 260 x 460); the face window hangs below the text
// window's left end (67, 50) at (67, 200), the face's clip 144 pixels square.
constexpr uint32_t kHaruClothes = 0xE07890, kSouClothes = 0x4060A0;
constexpr uint32_t kHaruSkin = 0xF8DCC8, kHaruHair = 0x5A3020;

// What one frame shows of the scene.
struct DoorFrame {
  int haru = 0, sou = 0;  // clothes pixels of each bust-up below the window
  int souLeft = -1;       // Sou's left edge on a row through his clothes
  int faceSkin = 0, faceHair = 0;  // Haru's skin and hair inside the face's clip
};

DoorFrame Look(const Frame& f) {
  DoorFrame d;
  d.haru = CountNear(f, 200, 440, 460, 540, kHaruClothes, kTol);
  d.sou = CountNear(f, 500, 440, 800, 540, kSouClothes, kTol);
  for (int x = 470; x < 800 && d.souLeft < 0; ++x)
    if (Near(f.At(x, 460), kSouClothes, kTol)) d.souLeft = x;
  d.faceSkin = CountNear(f, 75, 208, 219, 352, kHaruSkin, 3);
  d.faceHair = CountNear(f, 75, 208, 219, 352, kHaruHair, 3);
  return d;
}

TEST_F(DemoWalk, DoorSceneBustupsFaceAndKeyFrameMotion) {
  // The story's own pace (as the main walk): the title at 8 s, a new game at
  // 11 s, a click every 1.5 s from 16.5 s, which passes the door scene by
  // 30 s; Pause at 34 s asks to quit, answered yes.
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  for (int t = 16500; t < 31000; t += 1500) input += Click(t);
  ASSERT_EQ(Run(input, "34000 key 0x13\n", "ok,ok,yes"), 0) << testsupport::ReadText(output());
  EXPECT_EQ(testsupport::ReadText(output()).find("ETA_FAILED"), std::string::npos);

  const int frames = FrameCount();
  ASSERT_GT(frames, 100);
  std::vector<DoorFrame> look(frames + 1);
  for (int i = 1; i <= frames; ++i) {
    const Frame f = ReadFrame(frame(i));
    ASSERT_TRUE(f.Loaded()) << i;
    look[i] = Look(f);
  }
  auto bothThere = [](const DoorFrame& d) { return d.haru > 15000 && d.sou > 15000; };
  auto faceShown = [](const DoorFrame& d) { return d.faceSkin > 3000 && d.faceHair > 300; };

  // Checkpoint "bust-ups": both arrive together; Sou's greeting was spoken
  // before, so the face window is not there yet.
  int arrived = 0;
  for (int i = 1; i <= frames && !arrived; ++i)
    if (bothThere(look[i])) arrived = i;
  ASSERT_GT(arrived, 0) << "the two bust-ups never stood at the door";
  EXPECT_FALSE(faceShown(look[arrived])) << "a face before Haru speaks";
  const int standingLeft = look[arrived].souLeft;
  EXPECT_GT(standingLeft, 500);

  // Checkpoint "face": Haru's face in the face window with her reply, while
  // both stand there still.
  int face = 0;
  for (int i = arrived; i <= frames && !face; ++i)
    if (faceShown(look[i])) face = i;
  ASSERT_GT(face, arrived) << "Haru's face never showed beside her reply";
  EXPECT_TRUE(bothThere(look[face]));

  int faceGone = face;
  while (faceGone <= frames && faceShown(look[faceGone])) ++faceGone;

  // Checkpoint "key-frame motion": Sou glides off to the right through many
  // small steps (never back, no jump).
  std::vector<int> lefts;
  int last = 0;
  for (int k = face; k <= frames; ++k) {
    const DoorFrame& d = look[k];
    if (d.souLeft < 0 || d.sou == 0) {
      if (!lefts.empty()) break;
      continue;
    }
    if (d.souLeft != standingLeft && (lefts.empty() || lefts.back() != d.souLeft)) lefts.push_back(d.souLeft);
    last = k;
  }
  ASSERT_GE(lefts.size(), 8u) << "Sou moved in too few steps";
  EXPECT_GT(lefts.front(), standingLeft);
  for (size_t k = 1; k < lefts.size(); ++k) {
    EXPECT_GT(lefts[k], lefts[k - 1]) << k;
    EXPECT_LE(lefts[k] - lefts[k - 1], 20) << k;
  }

  // Checkpoint "gone": the bust-ups leave, and the face goes with the next
  // message (the street's narration).
  int empty = 0;
  for (int k = std::max(last, faceGone); k <= frames && !empty; ++k)
    if (look[k].haru == 0 && look[k].sou == 0 && !faceShown(look[k])) empty = k;
  ASSERT_GT(empty, last) << "the door scene never ended";

  // Sou fades in the motion's last part: a point of his clothes turns to a
  // blend of them and the room behind, neither one nor the other, before
  // the bust-ups are taken away.
  const int px = lefts.back() + 60, py = 480;
  const uint32_t room = ReadFrame(frame(empty)).At(px, py);
  int blended = 0;
  for (int k = last + 1; k < empty; ++k) {
    const uint32_t c = ReadFrame(frame(k)).At(px, py);
    blended += !Near(c, kSouClothes, 6) && !Near(c, room, 6);
  }
  EXPECT_GT(blended, 0) << "Sou did not fade as he went";
}

}  // namespace
