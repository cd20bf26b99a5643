// The object commands run from assembled scenarios through the real task
// controller: properties, every object of a type, missing objects, motions
// with their waits, module removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/ErrorReport.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGame/SkipText.h"
#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "Game/AdvObject/Module/Aom_VoiceSyncParts.h"
#include "LibApp/Crc16.h"
#include "Game/AppGlobals.h"
#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileCompiler.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "StageFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/VarcWriter.h"
#include "support/ScenarioWriter.h"

namespace {

// Checks how script commands act on display objects, from end to end: each test gives a small
// scenario as text, Run assembles it to disk and starts it, and Step then plays it one frame at a
// time. A Nop ends the script's work for a frame, so the blocks between Nops line up with the Step
// calls. Results are read from the objects, found by id in the global object manager, and from the
// script variable mark, which shows how far the script got. A Step that returns false means a
// command was refused and the script stopped.
class ObjectCommandTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The base fixture's own manager goes first, because the global one created below takes its
    // place. That one is built on the same task controller, so a single RunFrame drives both the
    // script and the objects.
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    live = GetObjectManager();
    external = live;
    GetSystemInf().SetScreenEffect(1);
    // With animation off, a parts module loads only its default frame and does not play, so the
    // parts test below depends on this switch.
    GetSystemInf().SetAnimationEnabled(2, true);
    scenarioDir = fixture::MakeTempFolder("objcommands");
    SetScenarioDataFolder(scenarioDir.c_str());
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
  }
  void TearDown() override {
    // Tasks are released before anything else, as a scenario task may still refer to the tables
    // freed below.
    controler.ReleaseAll();
    GetLabelDatabase().Free();
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    ReleaseObjectManager();
    fixture::RemoveFolder(scenarioDir);
    ClearFatalReport();
    StageTest::TearDown();
  }
  void Run(const std::string& body) {
    std::string error;
    // The lines put in front of each body declare mark, starting at 0, and open file 0, where the
    // body is placed.
    ASSERT_TRUE(scenario_data::AssembleScenario("var mark global 0\nfile 0\n" + body, &data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(data, scenarioDir));
    ASSERT_TRUE(LoadVariableInformation());
    // The notify has to be set before LoadFile, so that the name table is built when the labels
    // come in.
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    // This frame gets the task going; the tests look at the first block of their script only after
    // their own first Step.
    ASSERT_TRUE(Frame());
  }
  bool Step(u32 ms = 33) {
    // The time is set before the frame runs because motions advance by it: two calls of Step(250)
    // take a 500 ms motion to its end.
    GetFrameClock().SetFrameTime(ms);
    return controler.RunFrame();
  }
  // Run must come first, since its opening lines declare the variable that is looked up and
  // dereferenced here.
  u32 Mark() { return *FindScenarioVariable("mark"); }
  CObject* Obj(u32 id) { return live->FindObject(id); }
  static Point Pos(CObject* o) {
    Point p{};
    o->GetPosition(&p);
    return p;
  }

  CManager* live = nullptr;
  std::string scenarioDir;
  scenario_data::AssembledData data;
};

// An empty native object of 8 x 8 at (x, y) on the middle layer.
std::string Create(u32 type, u32 id, i32 x, i32 y, u32 blend = 0, u32 opacity = 256) {
  // Opacity is written as 16 bits, so an out-of-range value such as 300 reaches the command as it
  // is and the test can see it refused. The id is local to the type: type 0 with id 5 gives object
  // 5, while type 2 with id 1 gives object 11.
  return "opblock 131 0 u8:" + std::to_string(type) + " u32:" + std::to_string(id) + " u8:0 u32:7 i16:" +
         std::to_string(x) + " i16:" + std::to_string(y) + " u16:8 u16:8 u8:" + std::to_string(blend) +
         " u16:" + std::to_string(opacity) + " u8:1\n";
}
// The target operands of the commands that act on an existing object. For moving and deleting, id
// 0 stands for every object of the type.
std::string Addr(u32 type, u32 id) { return "u8:" + std::to_string(type) + " u32:" + std::to_string(id); }

// The script has four blocks, one for each Step: create, set the properties, change angle and
// opacity, then one refused value. The last operand of the position, angle and opacity commands
// chooses between setting the value (0) and adding to it (1), so 5, -5 added to position 10, 20
// gives 15, 15.
TEST_F(ObjectCommandTest, EachPropertyCommandSetsTheAddressedObject) {
  Run(Create(0, 5, 10, 20, 3, 300) + "Nop\n" +
      "opblock 136 0 " + Addr(0, 5) + " i32:5 i32:-5 u8:1\n"
      "opblock 135 0 " + Addr(0, 5) + " i32:7 i32:8 u8:0\n"
      "opblock 137 0 " + Addr(0, 5) + " i32:150 i32:50 u8:0\n"
      "opblock 138 0 " + Addr(0, 5) + " i32:3700 u8:0\n"
      "opblock 134 0 " + Addr(0, 5) + " u8:1 u8:2\n"
      "opblock 140 0 " + Addr(0, 5) + " u8:2\n"
      "opblock 142 0 " + Addr(0, 5) + " u8:4\n"
      "opblock 133 0 " + Addr(0, 5) + " u8:0\n"
      "Nop\n"
      "opblock 138 0 " + Addr(0, 5) + " i32:50 u8:0\n"
      "opblock 138 0 " + Addr(0, 5) + " i32:-100 u8:1\n"
      "opblock 139 0 " + Addr(0, 5) + " i16:100 u8:0\n"
      "opblock 139 0 " + Addr(0, 5) + " i16:-300 u8:1\n"
      "Nop\n"
      "opblock 139 0 " + Addr(0, 5) + " i16:300 u8:0\n"
      "SetVariable mark 1\n");
  ASSERT_TRUE(Step());
  CObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetOpacity(), 256);  // 300 is refused, the 256 set first stays
  EXPECT_EQ(o->GetBlend(), 3);
  EXPECT_EQ(Pos(o).x, 10);
  EXPECT_EQ(Pos(o).y, 20);
  ASSERT_TRUE(Step());
  EXPECT_EQ(Pos(o).x, 15);
  EXPECT_EQ(Pos(o).y, 15);
  Point p{};
  o->GetOffset(&p);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 8);
  o->GetScale(&p);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 50);
  // Angles wrap at 3600, so 3700 reads back as 100.
  EXPECT_EQ(o->GetAngle(), 100);
  EXPECT_EQ(o->GetAnchor(), CObject::kAnchorXCentre | CObject::kAnchorYBottom);
  EXPECT_EQ(o->GetBlend(), 2);
  EXPECT_EQ(o->GetPictureIndex(), 4u);
  EXPECT_FALSE(o->IsVisible());
  EXPECT_NE(o->GetState() & CObject::kStateGeometry, 0u);
  ASSERT_TRUE(Step());
  // Set to 50, then -100 added: the negative result keeps its sign and is not turned into 3550.
  EXPECT_EQ(o->GetAngle(), -50);
  // Set to 100, then -300 added would be -200, which is held at 0. A relative change is limited
  // here, while the absolute 300 in the next block is an error.
  EXPECT_EQ(o->GetOpacity(), 0);
  // An absolute opacity above 256 stops the script.
  EXPECT_FALSE(Step());
  EXPECT_EQ(Mark(), 0u);
}

// The wait on object 3 names a motion that it does not have, and the next two commands aim at
// object 77, which does not exist. None of them holds the script: the block ends within one Step
// and the deletes run in the following one.
TEST_F(ObjectCommandTest, LocalIdZeroReachesEveryObjectOfTheTypeAndMissingObjectsArePassedOver) {
  Run(Create(2, 1, 0, 0) + Create(2, 2, 0, 0) + Create(0, 3, 0, 0) + "Nop\n" +
      "opblock 136 0 " + Addr(2, 0) + " i32:40 i32:41 u8:0\n"
      "opblock 136 0 " + Addr(2, 9) + " i32:1 i32:1 u8:0\n"
      "opblock 145 0 " + Addr(0, 3) + " u32:1 u8:0\n"
      "opblock 148 0 " + Addr(0, 77) + " u32:4 u8:0\n"
      "opblock 147 0 " + Addr(0, 77) + " u32:0\n"
      "Nop\n"
      "opblock 132 0 " + Addr(2, 0) + "\n"
      "opblock 132 0 " + Addr(0, 44) + "\n"
      "SetVariable mark 1\n"
      "Nop\n" +
      Create(0, 0, 0, 0) + "SetVariable mark 2\n");
  ASSERT_TRUE(Step());
  ASSERT_NE(Obj(11), nullptr);  // bust-up local id 1 is object 11
  ASSERT_TRUE(Step());
  for (u32 id : {11u, 12u}) {
    EXPECT_EQ(Pos(Obj(id)).x, 40) << id;
    EXPECT_EQ(Pos(Obj(id)).y, 41) << id;
  }
  EXPECT_EQ(Pos(Obj(3)).x, 0);  // another type is left alone
  ASSERT_TRUE(Step());
  EXPECT_EQ(Obj(12), nullptr);
  EXPECT_EQ(Obj(11), nullptr);
  EXPECT_NE(Obj(3), nullptr);
  EXPECT_EQ(Mark(), 1u);
  // ObjectCreate refuses local id 0.
  EXPECT_FALSE(Step());
  // The refused create stops the script before the second SetVariable, so mark keeps its earlier
  // value.
  EXPECT_EQ(Mark(), 1u);
}

// Motion 1 on object 5: position from its own place to (x, y) at ms, linear.
std::string Motion(u32 option, u32 ms, i32 x, i32 y, u32 command = 143, u32 n = 1) {
  // The 2 after the option is the number of keys, one at time 0 and one at ms. Motion number n
  // occupies module slot 10 + n, so motion 1 is found in slot 11. Command 144 takes the same
  // operands and serves below to stop a motion.
  return "opblock " + std::to_string(command) + " 0 " + Addr(0, 5) + " u32:" + std::to_string(n) +
         " u32:" + std::to_string(option) + " u16:2 u32:0 i32:0 i32:0 u8:2 u32:" + std::to_string(ms) +
         " i32:" + std::to_string(x) + " i32:" + std::to_string(y) + " u8:2\n";
}

TEST_F(ObjectCommandTest, AMotionMovesTheObjectAndItsWaitHoldsTheScriptUntilItEnds) {
  Run(Create(0, 5, 100, 50) + Motion(0x40, 500, 300, 150) + "opblock 145 0 " + Addr(0, 5) + " u32:1 u8:0\n" +
      "SetVariable mark 1\n");
  // No time passes in this frame, so the motion is attached but still at its start. The next 250
  // ms are then exactly half of its 500: x is 100 + 200 / 2 = 200 and y is 50 + 100 / 2 = 100.
  ASSERT_TRUE(Step(0));
  CObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->FindModule(11), nullptr);
  EXPECT_EQ(o->FindModule(11)->GetType(), 119u);
  ASSERT_TRUE(Step(250));
  EXPECT_EQ(Pos(o).x, 200);  // half way
  EXPECT_EQ(Pos(o).y, 100);
  EXPECT_EQ(Mark(), 0u);
  ASSERT_TRUE(Step(250));
  EXPECT_EQ(Pos(o).x, 300);
  EXPECT_EQ(Pos(o).y, 150);
  EXPECT_EQ(o->FindModule(11), nullptr);  // a play-once motion removes itself
  // Mark is read one frame after the motion has ended, which gives the wait a frame in which to
  // find its module gone.
  ASSERT_TRUE(Step());
  EXPECT_EQ(Mark(), 1u);
}

// Motions 1 to 3 fill slots 11 to 13, and each later block changes that set. The stop removes only
// number 2, number 0 clears the rest, and number 10 is refused, which ends the script before mark
// is set.
TEST_F(ObjectCommandTest, MotionNumbersZeroAndTenAndTheStopOption) {
  Run(Create(0, 5, 0, 0) + Motion(0x42, 100, 1, 1, 143, 1) + Motion(0x42, 100, 1, 1, 143, 2) +
      Motion(0x42, 100, 1, 1, 143, 3) + "Nop\n" + Motion(0x80000001u, 0, 0, 0, 144, 2) + "Nop\n" +
      Motion(0x42, 100, 1, 1, 143, 0) + "Nop\n" + Motion(0x42, 100, 1, 1, 143, 10) + "SetVariable mark 1\n");
  ASSERT_TRUE(Step());
  CObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  for (u32 slot : {11u, 12u, 13u}) EXPECT_NE(o->FindModule(slot), nullptr) << slot;
  ASSERT_TRUE(Step());
  EXPECT_NE(o->FindModule(11), nullptr);
  EXPECT_EQ(o->FindModule(12), nullptr);  // stopped
  EXPECT_NE(o->FindModule(13), nullptr);
  ASSERT_TRUE(Step());
  EXPECT_EQ(o->FindModule(11), nullptr);  // motion 0: every motion goes
  EXPECT_EQ(o->FindModule(13), nullptr);
  EXPECT_FALSE(Step());  // motion 10 fails
  EXPECT_EQ(Mark(), 0u);
}

TEST_F(ObjectCommandTest, ASkippableWaitEndsOnTheEffectSkipRequestWithTheMotionFinished) {
  Run(Create(0, 5, 0, 0) + Motion(0x40, 1000, 80, 0) + "opblock 145 0 " + Addr(0, 5) + " u32:1 u8:1\n" +
      "SetVariable mark 1\nNop\n");
  ASSERT_TRUE(Step(0));
  CObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(Step(100));
  EXPECT_EQ(Mark(), 0u);
  SetEffectSkipRequested(true);
  // Only 110 of the 1000 ms have passed by now, which would put x near 9. The wait was started
  // with 1 as its last operand, so the request ends it in this very frame and the script goes on
  // to set mark.
  ASSERT_TRUE(Step(10));
  EXPECT_EQ(Mark(), 1u);
  EXPECT_EQ(Pos(o).x, 80);  // the wait finished the motion at its last key
  // The request is not tied to the objects of this test, so it is taken back by hand to keep it
  // from reaching a later one.
  SetEffectSkipRequested(false);
}

TEST_F(ObjectCommandTest, ModuleDeleteRemovesOneSlotOrAll) {
  // Command 147 takes a slot number and not a motion number: 11 removes motion 1 and leaves motion
  // 2 in slot 12. Slot 0 clears all the modules of the object.
  Run(Create(0, 5, 0, 0) + Motion(0x42, 100, 1, 1, 143, 1) + Motion(0x42, 100, 1, 1, 143, 2) + "Nop\n" +
      "opblock 147 0 " + Addr(0, 5) + " u32:11\n" + "Nop\n" + "opblock 147 0 " + Addr(0, 5) + " u32:0\n" + "Nop\n");
  ASSERT_TRUE(Step());
  CObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(Step());
  EXPECT_EQ(o->FindModule(11), nullptr);
  EXPECT_NE(o->FindModule(12), nullptr);
  ASSERT_TRUE(Step());
  EXPECT_TRUE(o->GetModulesBySlot().empty());
}

TEST_F(ObjectCommandTest, PartsCreatePutsAnAnimationOnTheObject) {
  DataCache cache;
  ASSERT_TRUE(InitImageCodecs(&cache));
  SetPictureKeyName(gaf::kPictureKeyName);
  char saved[kFolderBufferSize];
  // The folder buffer is shared state, so its old text is copied out here and put back at the end
  // of the test.
  std::snprintf(saved, sizeof saved, "%s", DataFolder());
  std::snprintf(DataFolder(), kFolderBufferSize, "%s/", scenarioDir.c_str());
  const std::string text =
      "Sequence {\n Image \"eye.4ag\";\n Loop enable;\n KeyFrame 2 {\n  KeyFrame 1 100 0;\n  KeyFrame 2 100 0;\n }\n}\n";
  BoundedFile f;
  ASSERT_TRUE(f.OpenMemory(text.data(), text.size()));
  std::vector<u8> def;
  ASSERT_TRUE(CompileDefinitionText(f, static_cast<u32>(text.size()), def, nullptr, nullptr));
  fixture::Gaf4Shape shape;
  shape.fileName = "eye.4ag";
  shape.typeName = gaf::kPictureKeyName;
  for (u32 i = 0; i < 2; ++i)
    shape.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(fixture::PatternPng(4, 4, 2, i + 1))}, "DSET", {}, false});
  // The definition is stored under the part's name with .ap.dta added. Its picture lies in the
  // same parts folder, although the definition names it only as eye.4ag.
  const auto arc = fixture::BuildVarc({{"parts\\eye.ap.dta", def}, {"parts\\eye.4ag", fixture::BuildGaf4(shape).bytes}});
  ASSERT_TRUE(fixture::WriteBytes(scenarioDir + "/gb.arc", arc.bytes));
  // u32 slot, u32 draw order, u32 option, 32-byte name.
  std::string name = "u8:101 u8:121 u8:101";  // "eye", then zeros to 32 bytes
  for (u32 i = 3; i < 32; ++i) name += " u8:0";
  // The second create aims at object 6, which does not exist, and is passed over without stopping
  // the script. Command 148 then waits on slot 3, where the first create put the part.
  Run(Create(0, 5, 0, 0) + "opblock 149 0 " + Addr(0, 5) + " u32:3 u32:9 u32:0 " + name + "\n" +
      "opblock 149 0 " + Addr(0, 6) + " u32:3 u32:9 u32:0 " + name + "\n" + "Nop\n" +
      "opblock 148 0 " + Addr(0, 5) + " u32:3 u8:0\n" + "SetVariable mark 1\nNop\n");
  ASSERT_TRUE(Step());
  CObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  auto* parts = dynamic_cast<CModule_Animation_Parts*>(o->FindModule(3));
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->GetDrawOrder(), 9u);
  // Cells count from 1, so this is the first frame of the picture. Each key frame lasts 100 ms, so
  // the Step of 100 below is enough to reach the second.
  EXPECT_EQ(parts->GetCell(), 1u);
  ASSERT_TRUE(Step(100));
  EXPECT_EQ(parts->GetCell(), 2u);
  ASSERT_TRUE(Step());
  EXPECT_EQ(Mark(), 1u);  // a looping parts animation ends the wait at its first step
  std::snprintf(DataFolder(), kFolderBufferSize, "%s", saved);
  ReleaseImageCodecs();
}

}  // namespace
