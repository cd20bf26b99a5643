// Background objects and planes, snapshots and the freeze, and the three
// background commands run from an assembled scenario.
#include <gtest/gtest.h>

#include <cstring>

#include "Game/AdvObject/AdvObjectScriptBg.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_Filter.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/BgControl/BG.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "LibApp/BufferIo.h"
#include "LibApp/ErrorReport.h"
#include "LibCompile/LabelDatabase.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/SkipText.h"
#include "StageFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "LibCompile/ScenarioAssembler.h"
#include "support/ScenarioWriter.h"
#include "support/TempDir.h"

using namespace fixture;

namespace {

// The fixture gives the tests a global object manager, because the Bg calls that take no manager
// argument work on that one; the tests then read the result back through live. It also writes two
// small picture files into a temporary folder and makes that the data folder. SetUp changes
// process-wide state (manager, codecs, data folder), so TearDown has to undo all of it or the next
// test would start from leftovers.
class BgTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    live = GetObjectManager();
    external = live;
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    // DataFolder() is a shared buffer, so its text is saved before it is overwritten and written
    // back in TearDown.
    std::snprintf(savedFolder, sizeof savedFolder, "%s", DataFolder());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", dir.Path().c_str());
    // bg0000.4ag: nine 8x8 frames; bg0001.4ag: two frames.
    for (u32 file : {0u, 1u}) {
      Gaf4Shape shape;
      shape.fileName = file ? "bg0001.4ag" : "bg0000.4ag";
      shape.typeName = gaf::kPictureKeyName;
      // Frame i is 8 + i pixels wide, so a plane's width tells which frame was loaded: 9 means
      // frame 1. The widths repeat in both files, so only the image id tells the files apart.
      for (u32 i = 0; i < (file ? 2u : 9u); ++i)
        shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(8 + i, 8, 2, i + 1))}, "DSET", {}, false});
      ASSERT_TRUE(WriteBytes(dir / shape.fileName, BuildGaf4(shape).bytes));
    }
  }
  void TearDown() override {
    // The order matters: freeze and tasks go while the object manager still exists, and the cache
    // is cleared last because the codecs were given its address.
    BgUnfreezeScreen();
    controler.ReleaseAll();
    ReleaseObjectManager();
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", savedFolder);
    StageTest::TearDown();
    ReleaseImageCodecs();
    cache.Clear();
  }
  u32 Width(u32 plane) {
    // A plane that is missing or has no picture gives 0, so a failed set shows up as a wrong width
    // instead of a crash.
    CObject* o = live->FindObject(plane);
    return o && o->GetPictureFrame(0) ? static_cast<u32>(o->GetPictureFrame(0)->GetWidth()) : 0;
  }

  CManager* live = nullptr;
  DataCache cache;
  testsupport::TempDir dir;
  char savedFolder[kFolderBufferSize] = {};
};

TEST_F(BgTest, ObjectsTakeAPictureAnEmptySizeOrAColour) {
  // For an empty plane the value packs the size, height in the high 16 bits and width in the low
  // ones: here 640 by 480.
  ASSERT_TRUE(SetBgObject(live, 3, 0, 0, kBgModeEmpty, (480u << 16) | 640));
  CObject* o = live->FindObject(3);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->GetName(), "bg-3");
  EXPECT_EQ(o->GetPictureFrame(0)->GetWidth(), 640);
  EXPECT_EQ(o->GetPictureFrame(0)->GetHeight(), 480);
  EXPECT_EQ(o->GetPictureFrame(0)->GetAlpha(), nullptr);
  EXPECT_EQ(o->GetTask()->GetDrawPriority() >> 24, 0u);
  // Reused: its modules go and the new mode applies.
  ASSERT_NE(o->AttachModule(5, live->CreateModule(0)), nullptr);
  // For a picture the value is file * 64 + frame, so 65 is frame 1 of bg0001.4ag, and the image id
  // is 10000000 + 65. The layer 2 ends up as 4 in the top byte of the draw priority and the 4
  // after it in the low bits, giving 0x04000004.
  ASSERT_TRUE(SetBgObject(live, 3, 2, 4, kBgModePicture, 64 + 1));
  EXPECT_EQ(live->FindObject(3), o);
  EXPECT_TRUE(o->GetModulesBySlot().empty());
  EXPECT_EQ(o->GetImageId(), 10000065u);
  EXPECT_EQ(Width(3), 9u);  // file 1, frame 1
  EXPECT_EQ(o->GetTask()->GetDrawPriority(), 0x04000004u);
  // A picture that does not exist removes the object.
  EXPECT_FALSE(SetBgObject(live, 3, 0, 0, kBgModePicture, 5 * 64));
  EXPECT_EQ(live->FindObject(3), nullptr);
  // Refusals.
  EXPECT_FALSE(SetBgObject(live, 0, 0, 0, kBgModeEmpty, 0));
  EXPECT_FALSE(SetBgObject(live, 11, 0, 0, kBgModeEmpty, 0));
  EXPECT_FALSE(SetBgObject(live, 1, 0, 0, 3, 0));
  EXPECT_FALSE(SetBgObject(nullptr, 1, 0, 0, kBgModeEmpty, 0));
  EXPECT_FALSE(DeleteBgObject(live, 11));
}

TEST_F(BgTest, ColourPlanesCarryTheColourModule) {
  // BgSetColor makes plane 1 as large as the screen and puts a filter module into its slot 0; the
  // colour lives in the module's value 0, not in the plane's picture.
  ASSERT_TRUE(BgSetColor(0x00336699));
  CObject* o = live->FindObject(1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetImageId(), 60000000u);
  EXPECT_EQ(o->GetPictureFrame(0)->GetWidth(), 800);
  auto* m = static_cast<CModule_FilterBase*>(o->FindModule(0));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetType(), kColorFilterModuleType);
  EXPECT_EQ(m->GetOpacity(), 256);
  EXPECT_EQ(m->GetBlend(), 0);
  EXPECT_EQ(static_cast<u32>(m->GetValue(0)), 0x00336699u);
  // The plane shows the colour (a COLORREF: red 0x99, green 0x66, blue 0x33).
  ASSERT_TRUE(Frame() && Frame());
  EXPECT_EQ(PixelAt(*Picture(), 400, 300) & 0xFFFFFF, 0x996633u);
}

TEST_F(BgTest, PlanesAndScreenCopies) {
  // 64 is frame 0 of file 1. Plane 10 is added to show that the object range and the range of
  // BgGetPlaneObject differ, and it is still there for BgDeleteAllPlanes at the end.
  ASSERT_TRUE(BgSetPicture(64));
  ASSERT_TRUE(SetBgObject(live, 10, 0, 0, kBgModeEmpty, (8u << 16) | 8));
  EXPECT_NE(BgGetPlaneObject(1), nullptr);
  EXPECT_EQ(BgGetPlaneObject(10), nullptr);  // plane 10 exists but is out of reach
  EXPECT_EQ(BgGetPlaneSurface(1, 1), nullptr);
  EXPECT_NE(BgGetPlaneSurface(1, 0), nullptr);
  EXPECT_FALSE(BgInvalidatePlane(2));
  EXPECT_TRUE(BgInvalidatePlane(1));
  CDDS surface;
  ASSERT_TRUE(surface.CreateSurface(30, 20, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  surface.Cls(0x00445566, nullptr);
  // The plane takes the size of the surface, 30 by 20; checking the corner pixel (29, 19) shows
  // that the copy reaches the last row and column.
  ASSERT_TRUE(BgSetSurface(&surface));
  ASSERT_EQ(Width(1), 30u);
  EXPECT_EQ(PixelAt(*BgGetPlaneSurface(1, 0), 29, 19), 0x00445566u);
  EXPECT_FALSE(BgSetSurface(nullptr));
  ASSERT_TRUE(Settle());
  // The capture runs inside a frame and replaces plane 1 by a picture of the whole screen, so its
  // width goes from 30 to 800. The pixel (10, 10) lay within the old 30 by 20 plane, so its colour
  // must survive in the copy.
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(BgCaptureScreen()); }));
  EXPECT_EQ(Width(1), 800u);
  EXPECT_EQ(PixelAt(*BgGetPlaneSurface(1, 0), 10, 10), 0x00445566u);
  EXPECT_TRUE(BgDeleteAllPlanes());
  EXPECT_TRUE(live->GetObjects().empty());
}

// The pushed root draws nothing itself, so what is on the screen after the push can only come from
// the freeze.
i32 PushedRoot(GameTask*) { return 0; }

TEST_F(BgTest, FreezeKeepsThePictureAboveEverythingAndAcrossARootPush) {
  CObject* bg = Solid(1, 1, 0, 800, 600, 0x00102030);
  ASSERT_NE(bg, nullptr);
  ASSERT_TRUE(Settle());
  GameTask* freeze = nullptr;
  ASSERT_TRUE(FrameWith([&] { freeze = BgFreezeScreen(); }));
  ASSERT_NE(freeze, nullptr);
  EXPECT_EQ(BgGetFreezeTask(), freeze);
  // The background is repainted under the freeze; if the freeze drew the live scene instead of a
  // copy, the new colour would show in the next check.
  ASSERT_TRUE(FrameWith([&] {
    bg->GetPictureFrame(0)->Cls(0x00708090, nullptr);
    bg->Invalidate(nullptr);
  }));
  ASSERT_TRUE(Frame());
  EXPECT_EQ(PixelAt(*Picture(), 400, 300), 0x00102030u);
  // A pushed root: the frozen picture is still drawn on top.
  auto* pushed = new GameTask;
  pushed->SetAction(PushedRoot, 0);
  ASSERT_TRUE(FrameWith([&] { PushRootTask(pushed); }));
  ASSERT_TRUE(Frame());
  EXPECT_EQ(GetRootDepth(), 1u);
  EXPECT_EQ(PixelAt(*Picture(), 400, 300), 0x00102030u);
  BgUnfreezeScreen();
  EXPECT_EQ(BgGetFreezeTask(), nullptr);
}

TEST_F(BgTest, SnapshotTaskShowsTheScreenOfItsMaking) {
  CObject* bg = Solid(1, 1, 0, 800, 600, 0x00203040);
  ASSERT_NE(bg, nullptr);
  ASSERT_NE(Solid(11, 2, 0, 50, 50, 0x00FFFFFF), nullptr);
  ASSERT_TRUE(Settle());
  GameTask* slot = nullptr;
  // The new task is also stored in slot, which KillTaskAndSlot later sets back to null.
  ASSERT_TRUE(FrameWith([&] { ASSERT_NE(BgCreateSnapshotTask(&slot), nullptr); }));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetDrawPriority(), 0u);
  // With the square deleted, only the copy can still show white at (10, 10), inside its 50 by 50
  // area; (60, 60) lies outside it and shows the background either way.
  ASSERT_TRUE(FrameWith([&] { live->DeleteObjectById(11); }));
  ASSERT_TRUE(Frame());
  // Drawn after the background of its layer, the copy still shows the square.
  EXPECT_EQ(PixelAt(*Picture(), 10, 10), 0x00FFFFFFu);
  EXPECT_EQ(PixelAt(*Picture(), 60, 60), 0x00203040u);
  ASSERT_TRUE(FrameWith([&] { KillTaskAndSlot(slot); }));
  EXPECT_EQ(slot, nullptr);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(PixelAt(*Picture(), 10, 10), 0x00203040u);
}

// ---- the commands ----

class BgCommandTest : public BgTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because the picture files copied below are the ones it has
    // written.
    BgTest::SetUp();
    scenarioDir = fixture::MakeTempFolder("bgcommands");
    SetScenarioDataFolder(scenarioDir.c_str());
    // The scenario's data folder is the pictures' folder as well.
    const std::string sep = scenarioDir.back() == '/' ? "" : "/";
    for (const char* name : {"bg0000.4ag", "bg0001.4ag"})
      ASSERT_TRUE(WriteBytes(scenarioDir + sep + name, ReadBytes(dir / name)));
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
  }
  void TearDown() override {
    // The scenario task is released before the name table, variables and cursor it works with, and
    // the base fixture is torn down last because it owns the object manager.
    controler.ReleaseAll();
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    fixture::RemoveFolder(scenarioDir);
    ClearFatalReport();
    BgTest::TearDown();
  }
  void Run(const std::string& body) {
    std::string error;
    // Each script gets the global variable mark and file 0 in front, so a test can set mark to
    // show how far the script came.
    ASSERT_TRUE(scenario_data::AssembleScenario("var mark global 0\nfile 0\n" + body, &data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(data, scenarioDir));
    ASSERT_TRUE(LoadVariableInformation());
    // The callback has to be set before LoadFile, since the name table is built from the labels
    // during the load.
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    // This frame only starts the task: the first command of the script runs in the first Step,
    // which is why a failing first command still passes here.
    ASSERT_TRUE(Frame());
  }
  bool Step() {
    // The frame time is fixed at 33 ms so that runs do not depend on the real clock. The result is
    // false once a command has failed.
    GetFrameClock().SetFrameTime(33);
    return controler.RunFrame();
  }
  std::vector<u32> Planes() {
    std::vector<u32> ids;
    for (CObject* o : live->GetObjects()) ids.push_back(o->GetId());
    // Sorting makes the comparison independent of the order in which the planes were created.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::string scenarioDir;
  scenario_data::AssembledData data;
};

TEST_F(BgCommandTest, TheThreeCommandsSetAndClearPlanes) {
  // A Nop after each command ends the frame, so each Step below shows the effect of exactly one
  // command.
  Run("op 90 2 65\n"
      "Nop\n"
      "op 90 4 66\n"
      "Nop\n"
      "opblock 91 0 u8:3 u8:2 u32:5 u32:2 u8:1\n"
      "Nop\n"
      "opblock 92 0 u8:3 u8:1 u32:0 u32:65280\n"
      "Nop\n"
      "opblock 91 0 u8:3 u8:0 u32:0 u32:0 u8:0\n"
      "Nop\n"
      "op 90 0 0\n"
      "Nop\n"
      "opblock 92 0 u8:0 u8:0 u32:0 u32:0\n"
      "Nop\n");
  ASSERT_TRUE(Step());
  EXPECT_EQ(Planes(), (std::vector<u32>{1, 2}));
  EXPECT_EQ(live->FindObject(1)->GetImageId(), 10000064u);  // picture N - 1
  // Variant 2 + 5 is picture 7, which is file 0, frame 7; this is why bg0000.4ag needs more than
  // the two frames of the other file.
  EXPECT_EQ(live->FindObject(2)->GetImageId(), 10000007u);  // variant + 5
  EXPECT_EQ(live->FindObject(2)->GetPriority(), 1u);
  ASSERT_TRUE(Step());
  EXPECT_EQ(Planes(), (std::vector<u32>{1}));  // variant 4: plane 1 only
  EXPECT_EQ(live->FindObject(1)->GetImageId(), 10000065u);
  ASSERT_TRUE(Step());
  EXPECT_EQ(Planes(), (std::vector<u32>{1, 3}));
  // The command counts pictures from 1, so its 2 becomes picture 1, frame 1 of file 0.
  EXPECT_EQ(live->FindObject(3)->GetImageId(), 10000001u);
  EXPECT_EQ(live->FindObject(3)->GetTask()->GetDrawPriority(), 0x04000005u);
  ASSERT_TRUE(Step());
  // The colour command reuses the plane that held a picture a frame before; the image id changes
  // from 10000001 to the one of colour planes.
  ASSERT_NE(live->FindObject(3), nullptr);
  EXPECT_EQ(live->FindObject(3)->GetImageId(), 60000000u);
  EXPECT_EQ(live->FindObject(3)->FindModule(0)->GetType(), kColorFilterModuleType);
  ASSERT_TRUE(Step());
  EXPECT_EQ(Planes(), (std::vector<u32>{1}));  // number 0 removes the plane
  ASSERT_TRUE(Step());
  EXPECT_TRUE(Planes().empty());  // N = 0: no background at all
  // The step before left no plane, so one is made by hand to give the last command something to
  // remove.
  ASSERT_TRUE(SetBgObject(live, 4, 0, 0, kBgModeEmpty, (8u << 16) | 8));
  ASSERT_TRUE(Step());
  EXPECT_TRUE(Planes().empty());  // plane 0 of 92 removes every plane
}

TEST_F(BgCommandTest, AMissingPictureStopsTheScript) {
  // Picture 999 - 1 = 998 is frame 38 of file 15, which does not exist. The command fails, Step
  // returns false and the script never reaches SetVariable, so mark stays 0.
  Run("opblock 91 0 u8:2 u8:1 u32:0 u32:999 u8:0\n"
      "SetVariable mark 1\n");
  EXPECT_FALSE(Step());
  EXPECT_EQ(*FindScenarioVariable("mark"), 0u);
  EXPECT_EQ(live->FindObject(2), nullptr);
}

}  // namespace
