// A stage with the live display-object manager, the live scene state (and
// with it the live face), a scenario folder, and face and bust-up pictures
// in the data folder: fc0000.4ag holds four 16x16 faces of solid colours,
// bu0000.4ag two 20x30 bust-ups.
#pragma once
#include <cstdio>
#include <string>

#include "Game/AdvFace/AdvFace.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/FaceDisplay.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/ErrorReport.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/SkipText.h"
#include "StageFixture.h"
#include "support/Bytes.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/ScenarioWriter.h"

// Display pixel values (0x00RRGGBB) of the pictures.
inline constexpr u32 kFaceColour[4] = {0xC08040, 0x40C080, 0x8040C0, 0xF0F0F0};
inline constexpr u32 kBustupColour[2] = {0xE00000, 0x0000E0};

// Answers the story's waits without real input: a test sets skip to end a wait and reads stops to
// see how often auto or skip mode was told to stop.
class CharacterInput : public ScriptWaitHooks {
 public:
  void StopAutoSkipOnInput() override { ++stops; }
  bool IsWaitSkipInput() override { return skip; }
  void SetTextWindowWaitState(u32) override {}
  bool ShowWaitIcon(u32) override { return false; }
  bool skip = false;
  int stops = 0;
};

class NormalScene : public SaveKindProvider {
 public:
  i32 SaveKind() override { return 0; }
};

class CharacterStage : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The stage's own manager is dropped before the live one is created on the same task
    // controller.
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    live = GetObjectManager();
    external = live;
    GetSystemInf().SetScreenEffect(1);
    GetSystemInf().SetFaceShowFlags(0xFF);
    GetSystemInf().SetFaceEffectFlag(1, true);
    GetFaceDisplayState().saveKind.Set(&scene);
    GetScenarioState().waitHooks.Set(&input);
    folder = fixture::MakeTempFolder("characters");
    SetScenarioDataFolder(folder.c_str());
    // The data folder is a process-wide buffer, so its old text is kept here and written back in
    // TearDown. The new path ends in a slash, unlike folder itself.
    std::snprintf(savedData, sizeof savedData, "%s", DataFolder());
    std::snprintf(DataFolder(), kFolderBufferSize, "%s/", folder.c_str());
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    WritePictures("fc0000.4ag", 16, 16, kFaceColour, 4);
    WritePictures("bu0000.4ag", 20, 30, kBustupColour, 2);
    // The pictures are already on disk and the codecs ready at this point. The face controller is
    // fetched only after this call, because it comes with the live scene state.
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
    face = GetFaceController();
    ASSERT_NE(face, nullptr);
  }
  void TearDown() override {
    // Tasks go first, while the labels, variables and scene state that they may still use exist.
    // The tables and managers follow, and the temporary folder is removed last of the test's own
    // things.
    controler.ReleaseAll();
    GetLabelDatabase().Free();
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    ReleaseObjectManager();
    ReleaseImageCodecs();
    std::snprintf(DataFolder(), kFolderBufferSize, "%s", savedData);
    // Both hooks point at members of this fixture, so they are cleared before it is destroyed and
    // the next test starts without a dangling pointer.
    GetScenarioState().waitHooks.Set(nullptr);
    GetFaceDisplayState().saveKind.Set(nullptr);
    fixture::RemoveFolder(folder);
    ClearFatalReport();
    StageTest::TearDown();
  }
  // Writes one archive frame for each colour in order, so a picture's index in the file is also
  // its index in the colour array.
  void WritePictures(const char* name, u32 w, u32 h, const u32* colours, u32 count) {
    fixture::Gaf4Shape shape;
    shape.fileName = name;
    shape.typeName = gaf::kPictureKeyName;
    for (u32 i = 0; i < count; ++i) {
      fixture::PngShape png;
      png.width = w;
      png.height = h;
      png.colorType = 2;
      // Colour type 2 is plain RGB without alpha, so each pixel needs three samples, red first:
      // 0xC08040 is pushed as C0, 80, 40.
      for (u32 p = 0; p < w * h; ++p)
        for (u32 s : {16u, 8u, 0u}) png.samples.push_back(static_cast<u8>(colours[i] >> s));
      shape.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(fixture::EncodePng(png))}, "DSET", {}, false});
    }
    ASSERT_TRUE(fixture::WriteBytes(folder + "/" + name, fixture::BuildGaf4(shape).bytes));
  }
  // Puts the declarations of mark and file 0 before body, then assembles and starts it. A script
  // reports its progress by setting mark, which starts at 0.
  void Run(const std::string& body) {
    std::string error;
    ASSERT_TRUE(scenario_data::AssembleScenario("var mark global 0\nfile 0\n" + body, &data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(data, folder));
    ASSERT_TRUE(LoadVariableInformation());
    // The callback must be in place before LoadFile, since the name table is built from the labels
    // as they are loaded.
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    // The task joins the ring at the end of this frame; its first command
    // runs in the next.
    ASSERT_TRUE(Step(0));
    // Kept rather than asserted, so a test can also expect its first command to fail.
    runOk = Step(0);
  }
  bool Step(u32 ms = 33) {
    GetFrameClock().SetFrameTime(ms);
    return controler.RunFrame();
  }
  // Valid only after Run has loaded the variables, as the lookup's result is dereferenced
  // directly.
  u32 Mark() { return *FindScenarioVariable("mark"); }
  // Frames of ms until the mark is set; false after limit frames.
  bool UntilMark(u32 ms, int limit = 40) {
    // The mark is tested before each step, so one already set costs no frame. The test after the
    // loop still counts a mark set in the last permitted frame.
    for (int i = 0; i < limit && Mark() == 0; ++i)
      if (!Step(ms)) return false;
    return Mark() != 0;
  }
  void ClearMark() {
    if (u32* v = FindScenarioVariable("mark")) *v = 0;
  }
  // The top byte is masked off so that the result compares directly with the colour tables.
  u32 Pixel(i32 x, i32 y) { return PixelAt(*Picture(), x, y) & 0xFFFFFF; }

  bool runOk = false;  // the frame of the first command succeeded
  CManager* live = nullptr;
  CAdvFace* face = nullptr;
  DataCache cache;
  std::string folder;
  char savedData[kFolderBufferSize] = {};
  scenario_data::AssembledData data;
  CharacterInput input;
  NormalScene scene;
};
