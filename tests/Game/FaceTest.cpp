// The face controller and its actions on a live stage: state actions, the
// start/stop life of actions, the module actions, and the "FAae" save block
// read from byte images written from the layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CharacterFixture.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "Game/AdvObject/Module/Aom_TempMotion.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Random.h"
#include "Platform/File.h"
#include "support/TraceCapture.h"

namespace {

using fixture::Bytes;
// A face number n is drawn from image kFaceBase + n - 1: number 2 gives 30000001. Number 0 means
// no face, which the tests below see as image id -1.
constexpr i32 kFaceBase = 30000000;

class FaceTest : public CharacterStage {
 protected:
  // Creates the action by name, reads the block and adds it.
  bool Add(const char* name, const Bytes& block = {}) {
    // CreateAction hands the action to the caller, so each failing path here has to release it.
    // AddAction comes last in the condition, so an action whose block was refused or left bytes
    // unread never enters the list. Once it is accepted, the action must not be released here.
    CFaceAction* a = face->CreateAction(name);
    if (!a) return false;
    // For an empty block, data() may be null; that suits only actions that read no bytes, such as
    // SetDefault and Count.
    const u8* cursor = block.data();
    u32 left = static_cast<u32>(block.size());
    if (!a->ReadData(&cursor, &left) || left != 0 || !face->AddAction(a)) {
      a->Release();
      return false;
    }
    return true;
  }
  // The face object made and settled in the task ring.
  void ShowFace(u32 number) {
    // The function returns void because the ASSERT macros need that. It leaves the face running
    // with SetFace still in its list, so a test that wants a fresh start has to stop the face
    // first.
    Bytes b;
    fixture::PutU32(b, number);
    ASSERT_TRUE(Add("SetFace", b));
    ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(face->ControlActions(kFaceStart, 0)); }));
    ASSERT_TRUE(Step(0));
  }
  // Looked up anew on each call rather than kept, since the object can be deleted or replaced
  // while a test runs. It gives null when the stage has no face object.
  CObject* Object() { return live->FindObject(CAdvFace::kObjectId); }
};

// Two signed values in eight bytes. The cast keeps the bit pattern, so -3 is stored as 0xFFFFFFFD
// and reads back as -3.
Bytes Pair(i32 a, i32 b) {
  Bytes out;
  fixture::PutU32(out, static_cast<u32>(a));
  fixture::PutU32(out, static_cast<u32>(b));
  return out;
}

TEST_F(FaceTest, StateActionsSetTheFaceAndItsObjectAtTheStart) {
  face->SetPosition(100, 200);
  ShowFace(2);
  ASSERT_NE(Object(), nullptr);
  EXPECT_EQ(face->GetImageId(), kFaceBase + 1);
  EXPECT_EQ(Object()->GetImageId(), static_cast<u32>(kFaceBase + 1));
  EXPECT_EQ(Object()->GetPriority(), 10090u);
  EXPECT_EQ(Object()->GetAnchor(), 5u);
  ASSERT_TRUE(face->ControlActions(kFaceStop, 0));
  EXPECT_EQ(face->GetActionCount(), 0u) << "SetFace does not survive a stop";

  struct Case {
    const char* name;
    Bytes block;
    std::function<void()> check;
  };
  // The cases share one face and run in order: a value set by one is still there in the next,
  // although its action is gone after the stop. The second SetOpacity case depends on the 128 left
  // by the first. Positions are relative to the base, so 100 + 5 gives 105 and 200 - 3 gives 197.
  const Case cases[] = {
      {"SetPosition", Pair(5, -3),
       [&] {
         Point p{};
         Object()->GetPosition(&p);
         EXPECT_EQ(p.x, 105);
         EXPECT_EQ(p.y, 197);
       }},
      {"SetOffset", Pair(7, 8),
       [&] {
         Point p{};
         Object()->GetOffset(&p);
         EXPECT_EQ(p.x, 7);
         EXPECT_EQ(p.y, 8);
       }},
      {"SetScale", Pair(150, 50),
       [&] {
         Point p{};
         Object()->GetScale(&p);
         EXPECT_EQ(p.x, 150);
         EXPECT_EQ(p.y, 50);
       }},
      {"SetAngle", Bytes{0x84, 0x03, 0x01, 0x00},  // 0x10384: the low 16 bits are 900
       [&] { EXPECT_EQ(Object()->GetAngle(), 900); }},
      {"SetBlend", Bytes{2}, [&] { EXPECT_EQ(Object()->GetBlend(), 2); }},
      {"SetOpacity", Bytes{128, 0}, [&] { EXPECT_EQ(Object()->GetOpacity(), 128); }},
      {"SetOpacity", Bytes{0x2C, 0x01},  // 300 is refused: the face keeps 128
       [&] { EXPECT_EQ(Object()->GetOpacity(), 128); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Add(c.name, c.block));
    // Each pass ends with a stop, so this start finds an idle face whose only action is the one
    // just added.
    ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
    c.check();
    ASSERT_TRUE(face->ControlActions(kFaceStop, 0));
    EXPECT_EQ(face->GetActionCount(), 0u);
  }
  // SetDefault puts every value back.
  ASSERT_TRUE(Add("SetDefault"));
  ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
  Point p{};
  Object()->GetPosition(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(Object()->GetOpacity(), 256);
  EXPECT_EQ(Object()->GetBlend(), 0);
  EXPECT_EQ(Object()->GetImageId(), static_cast<u32>(kFaceBase + 1)) << "the picture stays";
}

TEST_F(FaceTest, TheFacePictureIsDrawnAtTheBasePosition) {
  face->SetPosition(200, 100);
  const Rect clip{0, 0, 800, 600};
  ASSERT_TRUE(face->SetClipRect(&clip));
  ShowFace(3);
  // Anchor 5: centred on the point.
  EXPECT_EQ(Pixel(200, 100), kFaceColour[2]);
  // The probes lie 7 pixels inside and 9 pixels outside along the diagonal, on both sides for the
  // outer ones, so the picture's edge must fall between them around the point (200, 100).
  EXPECT_EQ(Pixel(193, 93), kFaceColour[2]);
  EXPECT_NE(Pixel(191, 91), kFaceColour[2]);
  EXPECT_NE(Pixel(209, 109), kFaceColour[2]);
}

TEST_F(FaceTest, FaceEffectsOffShowThePlainFaceAtTheBase) {
  // The flag has to be off before the start, because that is when the actions below put their
  // values on the object. They are queued ahead of SetFace and all start together in ShowFace.
  GetSystemInf().SetFaceEffectFlag(1, false);
  face->SetPosition(50, 60);
  ASSERT_TRUE(Add("SetPosition", Pair(30, 30)));
  ASSERT_TRUE(Add("SetScale", Pair(200, 200)));
  ASSERT_TRUE(Add("SetOpacity", Bytes{64, 0}));
  ASSERT_TRUE(Add("SetBlend", Bytes{1}));
  ShowFace(1);
  Point p{}, s{};
  Object()->GetPosition(&p);
  Object()->GetScale(&s);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 60);
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(Object()->GetOpacity(), 256);
  EXPECT_EQ(Object()->GetBlend(), 0);
  i32 x = 0, y = 0;
  // The two states part here: the object stands at the base 50, 60, while the face still holds the
  // relative 30 that SetPosition gave it.
  face->GetRelativePosition(&x, &y);
  EXPECT_EQ(x, 30) << "the face keeps its own state";
}

// An action that counts its steps.
int g_steps = 0;
// Persistent, so that it outlives a stop and can be met again by a later start. It has no data:
// ReadData consumes nothing, which lets Add succeed with an empty block.
class CountingAction : public CFaceAction {
 public:
  bool Step(u32 mode, u32, CObject*) override {
    // Only starts are counted; steps in other modes, such as a stop, leave the number alone.
    if (mode == kFaceStart) ++g_steps;
    return true;
  }
  bool IsPersistent() override { return true; }
  u16 GetDataSize() override { return 0; }
  bool ReadData(const u8**, u32*) override { return true; }
  bool WriteData(u8**, u32*) override { return true; }
  const char* GetName() override { return "Count"; }
  // The comma expression writes an empty string and yields true. A null buffer or a zero size
  // fails before anything is written.
  bool GetInfoString(char* t, u32 n) override { return t && n && (t[0] = 0, true); }
};
CFaceAction* MakeCounting() { return new CountingAction; }

TEST_F(FaceTest, StartingTwiceWarnsAndStepsNoStartedActionAgain) {
  // The counter is shared by the whole program, so a test that uses it clears it first.
  g_steps = 0;
  ASSERT_TRUE(face->RegisterAction("Count", MakeCounting));
  ShowFace(1);
  ASSERT_TRUE(Add("Count"));
  // ShowFace left the face running. The stop drops SetFace but keeps the persistent Count, so the
  // next start is a real one and steps Count exactly once.
  ASSERT_TRUE(face->ControlActions(kFaceStop, 0));
  ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
  EXPECT_EQ(g_steps, 1);
  fixture::TraceCapture trace;
  // The face is already running, so this start still succeeds but leaves two messages: one about
  // the face, one about the action that has already started. The trace is captured only from here,
  // which ties both to this call.
  ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
  EXPECT_TRUE(trace.Contains(u8"フェイスは既に動作状態です。"));
  EXPECT_TRUE(trace.Contains(u8"フェイスアクションは既に動作状態です。"));
  EXPECT_EQ(g_steps, 1);
}

TEST_F(FaceTest, SetDefaultDropsTheActionsStartedBeforeIt) {
  g_steps = 0;
  ASSERT_TRUE(face->RegisterAction("Count", MakeCounting));
  ASSERT_TRUE(Add("SetFace", Bytes{1, 0, 0, 0}));
  ASSERT_TRUE(Add("Count"));
  ASSERT_TRUE(Add("SetDefault"));
  ASSERT_TRUE(Add("SetPosition", Pair(4, 4)));
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(face->ControlActions(kFaceStart, 0)); }));
  // Four actions go in and two remain. SetFace and even the persistent Count are dropped because
  // they stand before SetDefault; SetPosition stands after it and still applies, giving x = 4.
  ASSERT_EQ(face->GetActionCount(), 2u);
  EXPECT_STREQ(face->GetAction(0)->GetName(), "SetDefault");
  EXPECT_STREQ(face->GetAction(1)->GetName(), "SetPosition");
  i32 x = 0, y = 0;
  face->GetRelativePosition(&x, &y);
  EXPECT_EQ(x, 4);
}

TEST_F(FaceTest, RemovingTheFaceResetsItAtTheNextStop) {
  ShowFace(1);
  ASSERT_TRUE(Add("SetScale", Pair(120, 120)));
  ASSERT_TRUE(Add("SetFace", Bytes{0, 0, 0, 0}));
  // SetFace with number 0 follows SetScale in the list, so the scale of 120 is lost again and
  // reads 100. The object is gone and the list is empty as soon as this call returns.
  ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
  EXPECT_EQ(face->GetImageId(), -1);
  EXPECT_EQ(face->GetFaceNumber(), 0u);
  EXPECT_EQ(face->GetState().scaleX, 100) << "no face: the state is reset";
  EXPECT_EQ(face->GetActionCount(), 0u);
  EXPECT_EQ(Object(), nullptr);
  EXPECT_EQ(face->GetObject(), nullptr);
}

// The block is 17 bytes: two values of four bytes from Pair, 200, the cycle count and one closing
// byte. A count of 0xFFFFFFFF makes the shake endless.
Bytes ShakeBlock(u32 cycles) {
  Bytes b = Pair(4, 2);
  fixture::PutU32(b, 200);
  fixture::PutU32(b, cycles);
  b.push_back(0);
  return b;
}

TEST_F(FaceTest, StoppingRemovesAFiniteShakeAndKeepsAnEndlessOne) {
  ShowFace(1);
  // The finite shake goes first, since the endless one stays in the list and keeps module slot 11
  // occupied after the stop.
  for (u32 cycles : {3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(cycles);
    ASSERT_TRUE(Add("SetShake", ShakeBlock(cycles)));
    // In the first pass the face is still running from ShowFace, and a start then reaches only
    // actions that have not started yet, here the new shake.
    ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
    ASSERT_NE(Object()->FindModule(11), nullptr);
    EXPECT_EQ(Object()->FindModule(11)->GetType(), CModule_TempMotion_Shake::kType);
    ASSERT_TRUE(face->ControlActions(kFaceStop, 0));
    const bool endless = cycles == 0xFFFFFFFFu;
    EXPECT_EQ(face->GetActionCount(), endless ? 1u : 0u);
    EXPECT_EQ(Object()->FindModule(11) != nullptr, endless);
  }
  // An instant start leaves the timed motions alone.
  ASSERT_TRUE(face->StopActions());
  Object()->DeleteAllModules();
  ASSERT_TRUE(Add("SetShake", ShakeBlock(3)));
  ASSERT_TRUE(face->ControlActions(kFaceStart, 1));
  EXPECT_EQ(Object()->FindModule(11), nullptr);
}

TEST_F(FaceTest, AVibrationMovesTheFaceTheSameWayForTheSameSeed) {
  face->SetPosition(300, 300);
  auto run = [&] {
    // Seeding comes before anything in the run can draw a random number, so both runs see the same
    // sequence.
    SeedEngineRandom(12345);
    std::vector<Point> offsets;
    ShowFace(1);
    Bytes b;
    for (u32 v : {0u, 20u, 6u, 6u, 0u, 0u, 0u}) fixture::PutU16(b, v);  // endless
    // EXPECT is used throughout this lambda because it returns a value, which the ASSERT macros do
    // not allow.
    EXPECT_TRUE(Add("SetVibrate", b));
    EXPECT_TRUE(face->ControlActions(kFaceStart, 0));
    for (int i = 0; i < 8; ++i) {
      EXPECT_TRUE(Step(33));
      offsets.push_back(Object()->GetMotionOffset());
    }
    EXPECT_TRUE(face->ControlActions(kFaceStop, 0));
    EXPECT_EQ(face->GetActionCount(), 2u - 1u) << "only the endless vibration stays";
    EXPECT_NE(Object()->FindModule(11), nullptr);
    // The endless vibration would survive into the second run, so the actions and the object are
    // removed and each run begins with a new object.
    face->StopActions();
    face->DeleteObject();
    return offsets;
  };
  const auto first = run();
  const auto second = run();
  // Two runs that never move would also be equal, so at least one offset has to differ from zero.
  bool moved = false;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].x, second[i].x);
    EXPECT_EQ(first[i].y, second[i].y);
    moved |= first[i].x != 0 || first[i].y != 0;
  }
  EXPECT_TRUE(moved);
}

// Option 0x2040 (relative positions, no repeat), two keys of time and x, y.
Bytes MoveBlock(u32 option, i32 lastX) {
  Bytes b;
  fixture::PutU32(b, 1);
  fixture::PutU32(b, option);
  fixture::PutU16(b, 2);
  // With this option a key takes 13 bytes: time, x and y at four bytes each and one byte for the
  // curve. Ten bytes of header and two keys make 36 in all.
  const u32 size = CModule_Animation_KeyFrameMotion::GetFrameSize(option, nullptr);
  EXPECT_EQ(size, 13u);
  for (i32 x : {0, lastX}) {
    // The time is chosen by whether x is zero, so lastX must not be 0, or both keys would get time
    // 0.
    fixture::PutU32(b, x ? 300 : 0);
    fixture::PutU32(b, static_cast<u32>(x));
    fixture::PutU32(b, 0);
    b.push_back(2);  // linear
  }
  return b;
}

TEST_F(FaceTest, AMoveThatDoesNotRepeatLeavesTheFaceWhereItsLastKeyPutIt) {
  ShowFace(1);
  ASSERT_TRUE(Add("SetPosition", Pair(5, 6)));
  ASSERT_TRUE(Add("SetMove", MoveBlock(0x2040, 10)));
  ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
  ASSERT_NE(Object()->FindModule(11), nullptr);
  EXPECT_EQ(Object()->FindModule(11)->GetType(), CModule_Animation_KeyFrameMotion::kType);
  // No frame is stepped between start and stop, so the result comes from the last key and not from
  // elapsed time: 5 + 10 gives x = 15, and y stays 6 + 0.
  ASSERT_TRUE(face->ControlActions(kFaceStop, 0));
  i32 x = 0, y = 0;
  face->GetRelativePosition(&x, &y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(Object()->FindModule(11), nullptr);
}

TEST_F(FaceTest, ReadingABlockThatDoesNotFitFails) {
  const struct {
    const char* name;
    Bytes block;
  } cases[] = {
      {"SetFilter", Bytes(15, 0)},
      {"SetFilter", Bytes(16, 0)},  // filter kind 0
      {"SetMove", Bytes(9, 0)},
      {"SetMove", [] {
         // The header still announces two keys, 26 bytes, but only 25 follow.
         Bytes b = MoveBlock(0x2040, 10);
         b.pop_back();
         return b;
       }()},
      {"SetShake", Bytes(16, 0)},
      {"SetVibrate", Bytes(13, 0)},
      {"SetPosition", Bytes(7, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFaceAction* a = face->CreateAction(c.name);
    ASSERT_NE(a, nullptr);
    const u8* cursor = c.block.data();
    u32 left = static_cast<u32>(c.block.size());
    EXPECT_FALSE(a->ReadData(&cursor, &left));
    // The action was never added to a face, so it is still the test's to release, whatever
    // ReadData returned.
    a->Release();
  }
}

TEST_F(FaceTest, TheRegistryRefusesLongDuplicateAndMissingNames) {
  EXPECT_EQ(face->GetRegisteredCount(), kFaceActionCount);
  // The limit is 255 characters: 256 is refused here and 255 accepted on the next line.
  EXPECT_FALSE(face->RegisterAction(std::string(256, 'a').c_str(), MakeCounting));
  EXPECT_TRUE(face->RegisterAction(std::string(255, 'a').c_str(), MakeCounting));
  EXPECT_FALSE(face->RegisterAction("SetFace", MakeCounting));
  // Names are matched as a whole, so a longer name that merely begins with a registered one finds
  // nothing.
  EXPECT_EQ(face->CreateAction("SetFaces"), nullptr);
  CAdvFace stored;
  EXPECT_FALSE(stored.RegisterAction("X", MakeCounting)) << "a stored face has no registry";
  CFaceAction* refused = face->CreateAction("SetFace");
  EXPECT_FALSE(stored.AddAction(refused));
  refused->Release();  // a refused action stays the caller's
}

// ---- the save block ----

std::string TempPath(const std::string& folder) { return folder + "/face.bin"; }

bool WriteFace(CAdvFace& f, const std::string& path) {
  plat::File file;
  if (!file.Open(path.c_str(), plat::OpenMode::CreateAlways)) return false;
  return f.WriteFile(file);
}
bool ReadFace(CAdvFace& f, const Bytes& bytes) {
  // The file reads from the caller's bytes, which must therefore live until ReadFile returns; a
  // temporary passed as the argument does.
  BoundedFile file;
  return file.OpenMemory(bytes.data(), bytes.size()) && f.ReadFile(file);
}

// The "FDat" header of the layout.
Bytes FdatHeader(i32 imageId, u32 running, u32 count) {
  Bytes b = {'F', 'D', 'a', 't'};
  // The nine values all differ, so a field read from the wrong place shows up: the third comes
  // back as x, the sixth as offsetY and the seventh as reserved[2].
  for (u32 v : {11u, 12u, 3u, 4u, 5u, 6u, 13u, 14u, 15u}) fixture::PutU32(b, v);
  fixture::PutU32(b, static_cast<u32>(imageId));
  fixture::PutU32(b, 2);    // picture index
  fixture::PutU32(b, 110);  // scale
  fixture::PutU32(b, 90);
  fixture::PutU16(b, 450);  // angle
  fixture::PutU16(b, 200);  // opacity
  b.push_back(3);           // blend
  fixture::PutU32(b, running);
  fixture::PutU16(b, count);
  fixture::PutCrc(b, 0);
  return b;
}
void PutAction(Bytes& b, const std::string& name, const Bytes& data, u32 flags = 1) {
  const size_t from = b.size();
  b.insert(b.end(), {'F', 'A', 'c', 't'});
  fixture::PutU16(b, static_cast<u32>(name.size()));
  // The name is stored XORed with one byte, and applying the same byte again restores it. The CRC
  // below covers these scrambled bytes, together with the tag, length and flags, but not the FAAg
  // data that follows.
  for (char c : name) b.push_back(static_cast<u8>(c ^ kSaveScrambleByte));
  fixture::PutU32(b, flags);
  fixture::PutCrc(b, from);
  b.insert(b.end(), {'F', 'A', 'A', 'g'});
  fixture::PutU16(b, static_cast<u32>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
}
Bytes Block(const Bytes& image) {
  Bytes b = {'F', 'A', 'a', 'e'};
  fixture::PutU32(b, static_cast<u32>(image.size()));
  // This CRC covers the eight bytes of tag and size, the one at the end only the image. The header
  // thus takes ten bytes in front of the image.
  fixture::PutCrc(b, 0);
  const size_t from = b.size();
  b.insert(b.end(), image.begin(), image.end());
  fixture::PutCrc(b, from);
  return b;
}

TEST_F(FaceTest, ABlockFromTheLayoutIsReadIntoTheLiveFace) {
  Bytes image = FdatHeader(kFaceBase + 2, 1, 2);
  PutAction(image, "SetPosition", Pair(-4, 9));
  PutAction(image, "SetShake", ShakeBlock(0xFFFFFFFFu), 0);
  ASSERT_EQ(image.size(), 69u + 18 + 11 + 8 + 18 + 8 + 17);
  ASSERT_TRUE(ReadFace(*face, Block(image)));
  const CAdvFace::State& s = face->GetState();
  EXPECT_EQ(s.x, 3);
  EXPECT_EQ(s.offsetY, 6);
  EXPECT_EQ(s.reserved[2], 13u);
  EXPECT_EQ(s.imageId, kFaceBase + 2);
  EXPECT_EQ(s.pictureIndex, 2u);
  EXPECT_EQ(s.scaleY, 90);
  EXPECT_EQ(s.angle, 450);
  EXPECT_EQ(s.opacity, 200);
  EXPECT_EQ(s.blend, 3);
  EXPECT_TRUE(face->IsRunning());
  ASSERT_EQ(face->GetActionCount(), 2u);
  EXPECT_STREQ(face->GetAction(1)->GetName(), "SetShake");
  EXPECT_EQ(face->GetNodeFlags(0), 1u);
  // Written back, the bytes are the same.
  ASSERT_TRUE(WriteFace(*face, TempPath(folder)));
  EXPECT_EQ(fixture::ReadBytes(TempPath(folder)), Block(image));
  // A resume after the load makes the object again.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(face->ControlActions(kFaceResume, 0)); }));
  ASSERT_NE(Object(), nullptr);
  EXPECT_EQ(Object()->GetImageId(), static_cast<u32>(kFaceBase + 2));
  EXPECT_NE(Object()->FindModule(11), nullptr) << "the endless shake re-attached";
}

TEST_F(FaceTest, StoredFacesKeepTheBytesAndCopyBetweenForms) {
  ShowFace(4);
  ASSERT_TRUE(Add("SetOffset", Pair(1, 2)));
  ASSERT_TRUE(Add("SetShake", ShakeBlock(0xFFFFFFFFu)));
  ASSERT_TRUE(face->ControlActions(kFaceStart, 0));
  CAdvFace stored;
  ASSERT_TRUE(stored.Initialize(false));
  ASSERT_TRUE(stored.CopyState(face));
  const Bytes packed = stored.GetPackedData();
  // No stop has run, so SetFace is packed as well: 69 + 29 + 35 + 43 = 176 bytes. Each action
  // costs 18 bytes besides its name and data.
  EXPECT_EQ(packed.size(), 69u + (18 + 7 + 4) + (18 + 9 + 8) + (18 + 8 + 17));
  // Through a file and a second stored face.
  ASSERT_TRUE(WriteFace(stored, TempPath(folder)));
  CAdvFace again;
  ASSERT_TRUE(ReadFace(again, fixture::ReadBytes(TempPath(folder))));
  EXPECT_EQ(again.GetPackedData(), packed);
  EXPECT_FALSE(face->CopyState(face));
  CAdvFace otherLive;
  ASSERT_TRUE(otherLive.Initialize(true));
  EXPECT_FALSE(face->CopyState(&otherLive)) << "live to live is refused";
  // Back into the live face after a new game.
  face->Reset();
  EXPECT_EQ(face->GetActionCount(), 0u);
  ASSERT_TRUE(face->CopyState(&again));
  EXPECT_EQ(face->GetActionCount(), 3u);
  i32 x = 0, y = 0;
  face->GetObjectOffset(&x, &y);
  EXPECT_EQ(y, 2);
  // An empty stored face resets the live one.
  CAdvFace empty;
  // The empty face was never initialized or filled, yet it is a valid source. The image id becomes
  // 0 here, not the -1 left by removing a face.
  ASSERT_TRUE(face->CopyState(&empty));
  EXPECT_EQ(face->GetActionCount(), 0u);
  EXPECT_EQ(face->GetImageId(), 0);
}

TEST_F(FaceTest, DefectiveImagesAreRefused) {
  const Bytes good = [] {
    Bytes b = FdatHeader(kFaceBase, 0, 1);
    PutAction(b, "SetBlend", Bytes{1});
    return b;
  }();
  // The unchanged image has to load first, which shows that the common starting point of the cases
  // below is accepted.
  ASSERT_TRUE(ReadFace(*face, Block(good)));
  struct Case {
    const char* what;
    std::function<Bytes()> make;
  };
  const Case cases[] = {
      {"101 actions",
       [] {
         Bytes b = FdatHeader(kFaceBase, 0, 101);
         for (int i = 0; i < 101; ++i) PutAction(b, "SetBlend", Bytes{1});
         return Block(b);
       }},
      {"unknown name",
       [] {
         Bytes b = FdatHeader(kFaceBase, 0, 1);
         PutAction(b, "SetBlender", Bytes{1});
         return Block(b);
       }},
      {"name of 256 bytes",
       [] {
         Bytes b = FdatHeader(kFaceBase, 0, 1);
         PutAction(b, std::string(256, 'S'), Bytes{1});
         return Block(b);
       }},
      {"header CRC", [&] {
         Bytes b = good;
         // Offset 20 is the low byte of the fifth header value. Block computes its own CRCs over
         // the changed image, so these match and the refusal has to come from the inner check.
         b[20] ^= 1;
         return Block(b);
       }},
      {"action CRC", [&] {
         Bytes b = good;
         // Past the 69 header bytes, the tag and the length, this is the second byte of the
         // scrambled name, which the action's CRC covers.
         b[69 + 7] ^= 1;
         return Block(b);
       }},
      {"data past the end", [&] {
         Bytes b = good;
         b[b.size() - 2] = 9;  // FAAg size 9 with one byte there
         return Block(b);
       }},
      {"data longer than the action reads", [&] {
         Bytes b = FdatHeader(kFaceBase, 0, 1);
         PutAction(b, "SetBlend", Bytes{1, 0});
         return Block(b);
       }},
      {"bytes after the last action", [&] {
         Bytes b = good;
         b.push_back(0);
         return Block(b);
       }},
      {"block CRC", [&] {
         Bytes b = Block(good);
         // The last byte belongs to the CRC over the image, so the tag, size and header CRC stay
         // intact.
         b.back() ^= 1;
         return b;
       }},
      {"size past the file", [&] {
         Bytes b = Block(good);
         b[4] = 0xFF;
         b[5] = 0xFF;
         b.resize(10);
         fixture::PutCrc(b, 0);
         b.resize(b.size() + 20, 0);
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadFace(*face, c.make()));
  }
}

}  // namespace
