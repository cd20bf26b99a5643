// The animation and temporary-motion modules on plain objects: key-frame
// motion, simple frame flipping, shake and random vibration, each driven by
// updates of known lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/Module/Aom_AnimationSimple.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "Game/AdvObject/Module/Aom_TempMotion.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Random.h"

namespace {

// An object whose picture set has a given number of (empty) frames.
struct FramedObject : CObject {
  // The frames carry no image; their number is enough for the animation to step through the
  // picture index.
  bool Frames(u32 n) { return m_picture.Allocate(n); }
};

// Values are appended byte by byte with no padding, as the modules read them. A position key takes
// 13 bytes this way, while the PosKey struct itself is padded to a larger size.
template <class T>
void Put(std::vector<u8>& out, T v) {
  const u8* p = reinterpret_cast<const u8*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// The saved form of a motion of position keys (time, x, y, mode).
struct PosKey {
  u32 time;
  i32 x, y;
  // How the value moves towards the next key: 0 holds it, 1 switches to the nearer key and 2 goes
  // in a straight line.
  u8 mode;
};
// The option word and a 16-bit key count come first, then the keys without gaps: two keys make 6 +
// 2 * 13 = 32 bytes.
std::vector<u8> PositionMotion(u32 option, const std::vector<PosKey>& keys) {
  std::vector<u8> b;
  Put<u32>(b, option);
  Put<u16>(b, static_cast<u16>(keys.size()));
  for (const PosKey& k : keys) {
    Put<u32>(b, k.time);
    Put<i32>(b, k.x);
    Put<i32>(b, k.y);
    Put<u8>(b, k.mode);
  }
  return b;
}

class AnimationTest : public ::testing::Test {
 protected:
  // The settings are global and some tests switch this animation kind off, so it is switched on
  // again before each test.
  void SetUp() override {
    GetSystemInf().SetScreenEffect(1);
    GetSystemInf().SetAnimationEnabled(2, true);
  }
  // An attached module is left to the object and is not deleted by the tests. The returned pointer
  // serves to drive it directly, without updating the object's other modules.
  template <class M>
  M* Attach(u32 slot) {
    M* m = new M();
    m->SetFactory(MakeModuleFactory<M>);
    EXPECT_NE(object.AttachModule(slot, m), nullptr);
    return m;
  }
  Point Pos() {
    Point p{};
    object.GetPosition(&p);
    return p;
  }
  FramedObject object;
};

using Motion = CModule_Animation_KeyFrameMotion;

TEST_F(AnimationTest, MotionFrameSizesFollowTheOptionWord) {
  // Option 0x40 takes 4 bytes of time plus 9 of position, two 32-bit numbers and a mode byte,
  // which makes 13 bytes in two fields.
  struct Case {
    u32 option, size, fields;
  } cases[] = {{0, 0, 0}, {0x1, 4, 1}, {0x40, 13, 2}, {0x3F0, 40, 7}, {0x210, 8, 3}};
  for (const Case& c : cases) {
    // The count starts at 99, so the expected 0 for an empty option shows that the call wrote it.
    u32 fields = 99;
    EXPECT_EQ(Motion::GetFrameSize(c.option, &fields), c.size) << std::hex << c.option;
    EXPECT_EQ(fields, c.fields) << std::hex << c.option;
  }
}

TEST_F(AnimationTest, APositionMotionPlaysOnceThenAsksToBeRemoved) {
  object.SetPosition(10, 20);
  Motion* m = Attach<Motion>(11);
  const std::vector<u8> data = PositionMotion(0x40, {{0, 0, 0, 2}, {500, 110, 220, 2}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(m->GetKeys()[0].time, 1000u);  // the start is captured from the object
  EXPECT_EQ(m->GetKeys()[0].positionX, 10);
  // The lengths add up. From (10, 20) to (110, 220) in 500 ms, 250 ms is half way at (60, 120),
  // 375 ms gives (85, 170), and the motion finishes exactly at 500 ms.
  struct Step {
    u32 ms;
    i32 x, y;
    bool finished;
  } steps[] = {{0, 10, 20, false}, {250, 60, 120, false}, {125, 85, 170, false}, {125, 110, 220, true}};
  for (const Step& s : steps) {
    ASSERT_TRUE(m->Update(s.ms));
    EXPECT_EQ(Pos().x, s.x) << s.ms;
    EXPECT_EQ(Pos().y, s.y) << s.ms;
    EXPECT_EQ(m->IsFinished(), s.finished) << s.ms;
  }
  EXPECT_FALSE(m->IsActive());
}

TEST_F(AnimationTest, RelativeMotionAddsToTheCapturedBaseAndAngleAndOpacityAreKeptInRange) {
  object.SetPosition(100, 50);
  object.SetOffset(3, 4);
  Motion* m = Attach<Motion>(11);
  std::vector<u8> b;
  // 0x2000 makes the motion relative, and the other bits choose the tracks. Their values have to
  // follow the time in the order offset, position, angle, opacity, which is how the loop writes
  // them.
  Put<u32>(b, 0x2000 | 0x20 | 0x40 | 0x100 | 0x200);
  Put<u16>(b, 2);
  for (i32 k = 0; k < 2; ++k) {
    Put<u32>(b, k ? 100 : 0);
    Put<i32>(b, 10 * k), Put<i32>(b, 20 * k), Put<u8>(b, 0);    // offset, hold
    Put<i32>(b, 10 * k), Put<i32>(b, 0), Put<u8>(b, 2);         // position
    Put<i32>(b, 3700 * k), Put<u8>(b, 2);                       // angle
    Put<i16>(b, static_cast<i16>(300 * k)), Put<u8>(b, 2);      // opacity
  }
  ASSERT_TRUE(m->ReadOperands(b.data(), static_cast<u32>(b.size())));
  ASSERT_TRUE(m->Restore());
  // A relative motion keeps its first key as saved. The object's position is added when the motion
  // is applied, so the end is 100 + 10 = 110.
  EXPECT_EQ(m->GetKeys()[0].positionX, 0);
  ASSERT_TRUE(m->Update(100));
  EXPECT_EQ(Pos().x, 110);
  EXPECT_EQ(Pos().y, 50);
  Point off{};
  object.GetOffset(&off);
  EXPECT_EQ(off.x, 13);  // offset x + base x, offset y + base y
  EXPECT_EQ(off.y, 24);
  // A full turn is 3600 units, so 3700 comes out as 100.
  EXPECT_EQ(object.GetAngle(), 100);     // 3700 wraps
  EXPECT_EQ(object.GetOpacity(), 256);   // 256 + 300 is cut to 256
}

TEST_F(AnimationTest, NearestSwitchesAtHalfAndARepeatingMotionStaysWithAnimationOff) {
  object.SetPosition(0, 0);
  Motion* m = Attach<Motion>(11);
  const std::vector<u8> data = PositionMotion(0x42, {{0, 0, 0, 1}, {100, 50, 0, 1}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  // 49 of 100 ms is just below half and keeps the first key. One more millisecond makes the
  // fraction 32768 of 65536, which already counts as the second.
  ASSERT_TRUE(m->Update(49));
  EXPECT_EQ(Pos().x, 0);
  ASSERT_TRUE(m->Update(1));  // fraction 32768
  EXPECT_EQ(Pos().x, 50);
  GetSystemInf().SetAnimationEnabled(2, false);
  ASSERT_TRUE(m->Update(30));
  EXPECT_EQ(Pos().x, 50);
  // Option bit 0x2 makes the motion repeat. It has no end to jump to, so switching animation off
  // must not finish it the way it does a play-once motion.
  EXPECT_FALSE(m->IsFinished());
}

TEST_F(AnimationTest, APlayOnceMotionJumpsToItsEndWithAnimationOff) {
  Motion* m = Attach<Motion>(11);
  const std::vector<u8> data = PositionMotion(0x40, {{0, 0, 0, 2}, {800, 40, 30, 2}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  GetSystemInf().SetAnimationEnabled(2, false);
  // 10 of 800 ms would barely move the object. With animation off the first update goes straight
  // to the last key and finishes, so whatever waits for the motion is not held up.
  ASSERT_TRUE(m->Update(10));
  EXPECT_EQ(Pos().x, 40);
  EXPECT_EQ(Pos().y, 30);
  EXPECT_TRUE(m->IsFinished());
}

TEST_F(AnimationTest, ASavedMotionRestartsFromItsFirstKeyWithoutCapturingAgain) {
  object.SetPosition(10, 0);
  Motion* m = Attach<Motion>(11);
  const std::vector<u8> data = PositionMotion(0x40, {{0, 0, 0, 2}, {100, 110, 0, 2}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  ASSERT_TRUE(m->Update(50));
  EXPECT_EQ(Pos().x, 60);
  // The buffer has exactly the announced size. WriteData moves the pointer on and counts the room
  // down, so 0 left over proves that the size and the written bytes agree.
  std::vector<u8> saved(m->GetDataSize());
  u8* w = saved.data();
  u32 room = static_cast<u32>(saved.size());
  ASSERT_TRUE(m->WriteData(&w, &room, nullptr));
  EXPECT_EQ(room, 0u);
  object.SetPosition(500, 500);  // where the object stands when it is loaded
  Motion* back = Attach<Motion>(12);
  const u8* r = saved.data();
  u32 left = static_cast<u32>(saved.size());
  ASSERT_TRUE(back->ReadData(&r, &left, nullptr));
  EXPECT_EQ(left, 0u);
  ASSERT_TRUE(back->Restore());
  ASSERT_TRUE(back->Update(0));
  // The object now stands at 500, so capturing the start a second time would give 500 here instead
  // of 10.
  EXPECT_EQ(Pos().x, 10);  // the first key as captured before the save
  ASSERT_TRUE(back->Update(50));
  // Another 50 ms leads to the same 60 as before the save, so the elapsed time was not carried
  // over.
  EXPECT_EQ(Pos().x, 60);
}

TEST_F(AnimationTest, MotionDataIsRefusedWhenCountOrBytesAreWrong) {
  Motion* m = Attach<Motion>(11);
  std::vector<u8> zero = PositionMotion(0x40, {});
  EXPECT_FALSE(m->ReadOperands(zero.data(), static_cast<u32>(zero.size())));
  std::vector<u8> cut = PositionMotion(0x40, {{0, 0, 0, 2}, {100, 1, 1, 2}});
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(m->ReadOperands(cut.data(), static_cast<u32>(cut.size())));
  // None of the refused reads may leave keys behind, and without keys the module cannot be
  // restored.
  EXPECT_FALSE(m->Restore());  // nothing was taken
  std::vector<u8> huge;
  Put<u32>(huge, 0x40);
  Put<u16>(huge, 30001);
  EXPECT_FALSE(m->ReadOperands(huge.data(), static_cast<u32>(huge.size())));
  MotionParamBlock p{};
  EXPECT_FALSE(m->SetParam(&p, sizeof p));  // no key array
  EXPECT_FALSE(m->SetParam(&p, 44));
}

// ---- simple frame animation ----

std::vector<u32> SimpleRun(FramedObject& o, CModule_Animation_Simple* m, u32 option, u32 frames, u32 steps) {
  // The frames must exist before the module is restored and updated, since it steps through the
  // object's picture set.
  EXPECT_TRUE(o.Frames(frames));
  SimpleAnimationParam p{100, 0, 0, option};
  EXPECT_TRUE(m->SetParam(&p, sizeof p));
  EXPECT_TRUE(m->Restore());
  std::vector<u32> shown;
  for (u32 i = 0; i < steps; ++i) {
    // Each update is one full interval of 100 ms. The first still shows frame 0, so the recorded
    // list begins with the start frame.
    EXPECT_TRUE(m->Update(100));
    shown.push_back(o.GetPictureIndex());
  }
  return shown;
}

// Option 0x20 turns round at the ends, where the end frame is shown once: 0, 1, 2, 1, 0. Without
// it the index wraps from the last frame to 0.
TEST_F(AnimationTest, SimpleAnimationWrapsOrTurnsAtTheEnds) {
  struct Case {
    u32 option, frames;
    std::vector<u32> shown;
  } cases[] = {
      {0, 3, {0, 1, 2, 0, 1, 2}},
      {0x20, 3, {0, 1, 2, 1, 0, 1, 2}},
      {0, 1, {0, 0, 0}},
      {0x20, 1, {0, 0, 0}},  // one frame has nowhere to turn to
  };
  for (const Case& c : cases) {
    FramedObject o;
    auto* m = new CModule_Animation_Simple();
    m->SetFactory(MakeModuleFactory<CModule_Animation_Simple>);
    ASSERT_NE(o.AttachModule(5, m), nullptr);
    EXPECT_EQ(SimpleRun(o, m, c.option, c.frames, static_cast<u32>(c.shown.size())), c.shown) << c.option;
    EXPECT_FALSE(m->IsActive());
  }
}

TEST_F(AnimationTest, SimpleCrossFadeRisesEveryIntervalThenShowsTheNextFrame) {
  ASSERT_TRUE(object.Frames(3));
  auto* m = Attach<CModule_Animation_Simple>(5);
  // The frame stands for 100 ms, then a fade of 200 ms rises every 50 ms. One rise is 50/200 of
  // 256, or 64, so the fourth reaches the full value and ends the fade.
  SimpleAnimationParam p{100, 200, 50, 1};
  ASSERT_TRUE(m->SetParam(&p, sizeof p));
  ASSERT_TRUE(m->Restore());
  ASSERT_TRUE(m->Update(100));
  EXPECT_TRUE(m->IsFading());
  EXPECT_EQ(m->GetNext(), 1u);
  for (u32 expected : {64u, 128u, 192u}) {
    ASSERT_TRUE(m->Update(50));
    EXPECT_EQ(m->GetFadeOpacity(), expected);
  }
  ASSERT_TRUE(m->Update(50));
  EXPECT_FALSE(m->IsFading());
  EXPECT_EQ(object.GetPictureIndex(), 1u);
  EXPECT_FALSE(m->SetParam(&p, 12));
}

// ---- shake and vibration ----

CModule_TempMotion_Shake* MakeShake(u32 mode, u32 time, i32 rangeX, u32 cycles, u32 option = 0) {
  auto* m = new CModule_TempMotion_Shake();
  m->SetFactory(MakeModuleFactory<CModule_TempMotion_Shake>);
  // Fields that are not set below stay 0. The caller has to attach the returned module to an
  // object or destroy it.
  ShakeParam p{};
  p.option = option;
  p.mode = mode;
  p.rangeX = rangeX;
  p.time = time;
  p.cycles = cycles;
  EXPECT_TRUE(m->SetParam(&p, sizeof p));
  return m;
}

TEST_F(AnimationTest, ShakeSwingsAsATriangleAndStopsAtEachMiddle) {
  auto* m = MakeShake(0, 200, 10, 4);
  ASSERT_NE(object.AttachModule(30, m), nullptr);
  ASSERT_TRUE(m->Restore());
  // A time of 200 means two swings of 100 ms with the peak after 50. The step of 70 ms is cut at
  // the peak, so a long frame cannot skip the full displacement of 10, and its other 20 ms are
  // dropped. The last step then stands at 70 ms of the swing, which gives 10 * 30 / 50 = 6.
  struct Step {
    u32 ms;
    i32 dx;
  } steps[] = {{25, 5}, {25, 10}, {50, 0}, {50, -10}, {50, 0}, {70, 10}, {20, 6}};
  for (const Step& s : steps) {
    // The motion offset is shared and added to, so it is cleared before each update to read this
    // step's displacement alone.
    object.SetMotionOffset(0, 0);
    ASSERT_TRUE(m->Update(s.ms));
    EXPECT_EQ(object.GetMotionOffset().x, s.dx) << s.ms;
  }
}

TEST_F(AnimationTest, ShakeEndsAfterItsCyclesAndHalfSineStartsNegative) {
  auto* sine = MakeShake(1, 200, 10, 2, kTempMotionRemoveModule);
  ASSERT_NE(object.AttachModule(30, sine), nullptr);
  ASSERT_TRUE(sine->Restore());
  ASSERT_TRUE(sine->Update(50));
  EXPECT_EQ(sine->GetDx(), -10);
  EXPECT_TRUE(sine->IsActive());
  // Together with the first update this makes 200 ms, two swings of 100 ms, which is the number of
  // cycles asked for.
  for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(sine->Update(50));
  EXPECT_EQ(sine->GetSwings(), 2u);
  EXPECT_FALSE(sine->IsActive());
  EXPECT_TRUE(sine->IsFinished());
  // Endless with removal: removes itself at once; endless alone stays and never blocks a wait.
  auto* endless = MakeShake(0, 200, 10, CModule_TempMotion_Shake::kInfinity, kTempMotionRemoveModule);
  ASSERT_NE(object.AttachModule(31, endless), nullptr);
  ASSERT_TRUE(endless->Restore());
  EXPECT_FALSE(endless->IsActive());
  ASSERT_TRUE(endless->Update(10));
  EXPECT_TRUE(endless->IsFinished());
  auto* bad = MakeShake(2, 200, 10, 1);
  // SetParam accepts the unknown mode 2, and Restore is where it is refused. The module was not
  // attached to an object, so the test destroys it itself.
  EXPECT_FALSE(bad->Restore());
  bad->Destroy();
}

TEST_F(AnimationTest, ShakeTimesBelowTwoMillisecondsAreClamped) {
  for (u32 time : {0u, 1u}) {
    auto* m = MakeShake(0, time, 10, 3);
    ASSERT_NE(object.AttachModule(30 + time, m), nullptr);
    ASSERT_TRUE(m->Restore());
    // A time of 0 or 1 would halve to a swing of 0 in whole numbers. It is raised to 2, which
    // gives a swing of 1 ms.
    EXPECT_EQ(m->GetSwingLength(), 1u);
    ASSERT_TRUE(m->Update(5));  // would divide by a swing of 0
  }
}

TEST_F(AnimationTest, VibrationScaleFollowsThePointTablesAndItsRangesGrow) {
  auto* m = Attach<CModule_TempMotion_Vibrate>(40);
  VibrateParam p{};
  p.option = 0;
  p.time = 1000;
  p.interval = 10;
  p.speed = 1;
  p.begin[2] = p.end[2] = 20;
  p.begin[3] = p.end[3] = 20;
  p.begin[0] = 0;
  p.end[0] = 100;
  ASSERT_TRUE(m->SetParam(&p, sizeof p));
  // The points are random, so a fixed seed keeps the run repeatable.
  SeedEngineRandom(12345);
  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(m->GetPoint(0, 0), 0);
  for (u32 i = 1; i < 9; ++i) {
    // Points are fixed-point numbers with 65536 as 1.0, so the range goes from -1.0 to 65024 /
    // 65536, a little below 1.0.
    EXPECT_GE(m->GetPoint(0, i), -65536);
    EXPECT_LE(m->GetPoint(0, i), 65024);
  }
  // At the first point (phase 0) a scale point of -1.0 shrinks by 100/120,
  // 65024 grows by 19 %.
  m->SetPoint(2, 0, -65536);
  m->SetPoint(3, 0, 65024);
  Point off{0, 0}, scale{120, 100};
  i32 angle = 0;
  m->Step(0, &off, &scale, &angle);
  // A range of 20 at -1.0 divides by 1.2, which takes 120 down to 100; at 65024 it adds 19.84
  // percent, and 100 becomes 119 in whole numbers.
  EXPECT_EQ(scale.x, 100);
  EXPECT_EQ(scale.y, 119);
  for (u32 i = 0; i < 50; ++i) m->Step(10, &off, &scale, &angle);
  // 50 steps of 10 ms are 500 of 1000 ms, so the range has grown from 0 to 50, held in units of
  // 1/65536.
  EXPECT_EQ(m->GetRange(0), 50LL * 65536);  // half the time: half way to 100
  VibrateParam zero = p;
  zero.speed = 0;
  ASSERT_TRUE(m->SetParam(&zero, sizeof zero));
  // A speed of 0 passes SetParam and is refused when the module is restored.
  EXPECT_FALSE(m->Restore());
}

TEST_F(AnimationTest, UniformVibrationCopiesScaleYIntoXAndEnds) {
  auto* m = Attach<CModule_TempMotion_Vibrate>(40);
  VibrateParam p{};
  p.option = CModule_TempMotion_Vibrate::kUniformScale | kTempMotionRemoveModule;
  p.time = 100;
  p.interval = 10;
  p.speed = 500;
  for (i32 i = 0; i < 5; ++i) p.begin[i] = p.end[i] = 30;
  ASSERT_TRUE(m->SetParam(&p, sizeof p));
  ASSERT_TRUE(m->Restore());
  // Ten updates of 10 ms use up the time of 100 exactly, so the module is finished right after the
  // loop. The scale is set back before each update so that the changes do not pile up.
  for (u32 i = 0; i < 10; ++i) {
    object.SetMotionScale(100, 100);
    ASSERT_TRUE(m->Update(10));
    EXPECT_EQ(object.GetMotionScale().x, object.GetMotionScale().y);
  }
  EXPECT_FALSE(m->IsActive());
  EXPECT_TRUE(m->IsFinished());
}

// A module written as its "Modl" block and read back into a new one.
template <class M>
M* RoundTrip(CModule* from) {
  // The buffer is exactly GetModlSize() long, and both sides must end with 0 bytes left, so the
  // announced size, the writer and the reader have to agree. The new module belongs to the caller,
  // who attaches it.
  std::vector<u8> block(from->GetModlSize());
  u8* w = block.data();
  u32 room = static_cast<u32>(block.size());
  EXPECT_TRUE(from->WriteModl(&w, &room));
  EXPECT_EQ(room, 0u);
  auto* to = new M();
  to->SetFactory(MakeModuleFactory<M>);
  const u8* r = block.data();
  u32 left = static_cast<u32>(block.size());
  EXPECT_TRUE(to->ReadModl(&r, &left));
  EXPECT_EQ(left, 0u);
  return to;
}

TEST_F(AnimationTest, RestoredTimeModulesStartAgainFromTheirBeginning) {
  ASSERT_TRUE(object.Frames(3));
  auto* simple = Attach<CModule_Animation_Simple>(5);
  SimpleAnimationParam sp{100, 0, 0, 0};
  ASSERT_TRUE(simple->SetParam(&sp, sizeof sp));
  ASSERT_TRUE(simple->Restore());
  for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(simple->Update(100));
  EXPECT_EQ(object.GetPictureIndex(), 2u);
  auto* simple2 = RoundTrip<CModule_Animation_Simple>(simple);
  ASSERT_NE(object.AttachModule(6, simple2), nullptr);
  ASSERT_TRUE(simple2->Restore());
  // The old module had got as far as frame 2; the copy begins again at frame 0.
  EXPECT_EQ(simple2->GetShown(), 0u);
  EXPECT_EQ(simple2->GetNext(), 0u);

  auto* shake = MakeShake(0, 200, 10, 5);
  ASSERT_NE(object.AttachModule(30, shake), nullptr);
  ASSERT_TRUE(shake->Restore());
  for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(shake->Update(50));
  EXPECT_NE(shake->GetSwings(), 0u);
  EXPECT_EQ(shake->GetDataSize(), CModule_TempMotion_Shake::kSavedSize);
  auto* shake2 = RoundTrip<CModule_TempMotion_Shake>(shake);
  ASSERT_NE(object.AttachModule(31, shake2), nullptr);
  ASSERT_TRUE(shake2->Restore());
  EXPECT_EQ(shake2->GetSwings(), 0u);
  object.SetMotionOffset(0, 0);
  ASSERT_TRUE(shake2->Update(50));
  // Going on from the saved 150 ms would reach the middle of the movement, 0, after 50 ms more.
  // Starting again gives the first peak of +10.
  EXPECT_EQ(object.GetMotionOffset().x, 10);  // the first swing again

  auto* vib = Attach<CModule_TempMotion_Vibrate>(40);
  VibrateParam vp{};
  vp.time = 100;
  vp.interval = 10;
  vp.speed = 100;
  ASSERT_TRUE(vib->SetParam(&vp, sizeof vp));
  ASSERT_TRUE(vib->Restore());
  ASSERT_TRUE(vib->Update(100));
  EXPECT_FALSE(vib->IsActive());
  auto* vib2 = RoundTrip<CModule_TempMotion_Vibrate>(vib);
  ASSERT_NE(object.AttachModule(41, vib2), nullptr);
  ASSERT_TRUE(vib2->Restore());
  // The original had used up its 100 ms and was inactive. The copy runs again, because the elapsed
  // time is not carried over.
  EXPECT_TRUE(vib2->IsActive());
}

}  // namespace
