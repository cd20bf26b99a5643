// The filter and environment commands run from assembled scenarios through
// the real task controller: filter objects over a scene, filter modules on
// objects, presets applied by number, environment effects from an archive
// and their waits, and the stage saved and restored with every module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/AdvObject/AdvObjectScriptFilter.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_ActiveFilter.h"
#include "Game/AdvObject/Module/Aom_Filter.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AppGlobals.h"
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
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/SkipText.h"
#include "StageFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/RiffPaletteWriter.h"
#include "support/ScenarioWriter.h"
#include "support/VarcWriter.h"

namespace {

// The top byte is zero because Pixel masks it off before comparing.
constexpr u32 kBack = 0x00102030;

// Runs assembled scripts against a live stage. Run loads a script and starts its task, Step then
// plays it frame by frame, and the tests read objects, modules and pixels between the steps. The
// variable mark tells how far the script has come.
class FilterCommandTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The base fixture's own manager gives way to the global one, which is also handed back to the
    // base through external. Script commands and test helpers therefore work on the same stage.
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    live = GetObjectManager();
    external = live;
    GetSystemInf().SetScreenEffect(1);
    scenarioDir = fixture::MakeTempFolder("filtercommands");
    SetScenarioDataFolder(scenarioDir.c_str());
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    // The data folder is a global buffer, so its text is kept here and written back in TearDown.
    // The archives have to be written after the switch to the temporary folder is prepared and
    // before any script asks for them.
    std::snprintf(saved, sizeof saved, "%s", DataFolder());
    std::snprintf(DataFolder(), kFolderBufferSize, "%s/", scenarioDir.c_str());
    WriteArchives();
  }
  void TearDown() override {
    // The tasks go first, since they may still use the labels, variables and objects released
    // below. The codecs were set up with the cache, so they are released before it is cleared.
    controler.ReleaseAll();
    GetLabelDatabase().Free();
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    ReleaseObjectManager();
    std::snprintf(DataFolder(), kFolderBufferSize, "%s", saved);
    ReleaseImageCodecs();
    cache.Clear();
    fixture::RemoveFolder(scenarioDir);
    ClearFatalReport();
    StageTest::TearDown();
  }
  // Writes the pictures and palettes that the commands look up by number. An ASSERT that fails
  // here ends only this function, but gtest skips the test body after a fatal failure during
  // SetUp.
  void WriteArchives() {
    fixture::RiffPaletteShape palette;
    // Entry i is four bytes with i in the first and zeros in the rest, which makes 256 entries and
    // 1024 bytes.
    for (u32 i = 0; i < 256; ++i) palette.entries.insert(palette.entries.end(), {static_cast<u8>(i), 0, 0, 0});
    ASSERT_TRUE(fixture::WriteBytes(scenarioDir + "/pal.arc",
                                    fixture::BuildVarc({{"pal0001.pal", fixture::BuildRiffPalette(palette)}}).bytes));
    fixture::PngShape map;
    map.width = 800;
    map.height = 600;
    // PNG colour type 0 is greyscale, so the map needs one sample per pixel: 800 x 600 of them,
    // all with the value 7.
    map.colorType = 0;
    map.samples.assign(800 * 600, 7);
    std::vector<fixture::VarcEntry> env;
    // Makes deo-0000 and deo-0001 with three pictures each. The pattern number i + 1 + v differs
    // between the pictures of one file, and the count of three is what the strip test finds on its
    // object.
    for (u32 v = 0; v < 2; ++v) {
      fixture::Gaf4Shape shape;
      char name[32];
      std::snprintf(name, sizeof name, "deo-%04u.4ag", v);
      shape.fileName = name;
      shape.typeName = gaf::kPictureKeyName;
      for (u32 i = 0; i < 3; ++i)
        shape.frames.push_back(
            fixture::Gaf4Frame{{fixture::PictChunk(fixture::PatternPng(40, 60, 2, i + 1 + v))}, "DSET", {}, false});
      env.push_back({name, fixture::BuildGaf4(shape).bytes});
    }
    fixture::Gaf4Shape flare;
    flare.fileName = "LensFlare.4ag";
    flare.typeName = gaf::kPictureKeyName;
    // The flare file holds 14 elements of 16 x 16. Colour type 6 has four samples per pixel, so
    // the value 200 fills alpha as well as colour and each element is partly see-through.
    for (u32 i = 0; i < 14; ++i) {
      fixture::PngShape element;
      element.width = element.height = 16;
      element.colorType = 6;
      element.samples.assign(16 * 16 * 4, 200);
      flare.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(fixture::EncodePng(element))}, "DSET", {}, false});
    }
    env.push_back({"LensFlare.4ag", fixture::BuildGaf4(flare).bytes});
    ASSERT_TRUE(fixture::WriteBytes(scenarioDir + "/env.arc", fixture::BuildVarc(env).bytes));
    ASSERT_TRUE(fixture::WriteBytes(scenarioDir + "/mask.arc",
                                    fixture::BuildVarc({{"mask0001.png", fixture::EncodePng(map)}}).bytes));
  }
  // Puts the declaration of mark in front of the body, writes the compiled data, loads it and
  // starts the task at its beginning. One frame has already run on return, so the steps in a test
  // count from there. A failed ASSERT returns only from this function, not from the calling test.
  void Run(const std::string& body, const std::string& file0 = "file 0\n") {
    std::string error;
    ASSERT_TRUE(scenario_data::AssembleScenario("var mark global 0\n" + file0 + body, &data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(data, scenarioDir + "/"));
    ASSERT_TRUE(LoadVariableInformation());
    // The callback that builds the name table has to be set before the label file is loaded,
    // because it is the load that calls it.
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    ASSERT_TRUE(Frame());
  }
  // Returns false when the frame fails, which is how a refused script command becomes visible to a
  // test.
  bool Step(u32 ms = 33) {
    GetFrameClock().SetFrameTime(ms);
    return controler.RunFrame();
  }
  // Valid only after Run has loaded the variables, since the lookup's result is used without a
  // check.
  u32 Mark() { return *FindScenarioVariable("mark"); }
  CObject* Obj(u32 id) { return live->FindObject(id); }
  u32 Pixel(i32 x, i32 y) { return PixelAt(*Picture(), x, y) & 0xFFFFFF; }
  // Puts object 1 over the whole 800 x 600 screen, so that a filter on the scene has a known
  // colour to work on.
  CObject* Backdrop() {
    CObject* o = Solid(1, 1, 0, 800, 600, kBack);
    EXPECT_NE(o, nullptr);
    return o;
  }

  CManager* live = nullptr;
  DataCache cache;
  std::string scenarioDir;
  char saved[kFolderBufferSize] = {};
  scenario_data::AssembledData data;
};

// Five bytes: one for the type of the address and four for the id. The tests here use type 0.
std::string Addr(u32 type, u32 id) { return "u8:" + std::to_string(type) + " u32:" + std::to_string(id); }
// An empty picture of 40 x 30 at (x, y) for native object id.
std::string EmptyObject(u32 id, i32 x, i32 y) {
  return "opblock 131 0 " + Addr(0, id) + " u8:2 u32:7 i16:" + std::to_string(x) + " i16:" + std::to_string(y) +
         " u16:40 u16:30 u8:0 u16:256 u8:1\n" + "opblock 141 0 " + Addr(0, id) + " u8:6 u32:1 u8:0\n";
}

// Each batch of commands is followed by a quiet frame, so the frame after it
// shows its effect whatever the order of the tasks.
TEST_F(FilterCommandTest, FilterObjectsFilterTheSceneAndAreRefilledReplacedAndRemoved) {
  Backdrop();
  // A block gives the filter number, an order word, the kind, the blend and the opacity, followed
  // by the kind's operands. Filter n lives in object 110 + n, so number 2 is object 112 and is
  // named filter-2.
  Run("opblock 120 0 u32:2 u32:2 u32:2 u16:0 u16:256\nNop\nNop\n"          // Negative
      "opblock 120 0 u32:2 u32:2 u32:2 u16:0 u16:256\nNop\nNop\n"          // the same kind again
      "opblock 120 0 u32:2 u32:770 u32:4 u16:0 u16:256 i16:16\nNop\nNop\n"  // Brightness +16, priority 3
      "opblock 120 0 u32:2 u32:0 u32:0 u16:0 u16:0\nNop\nNop\n"            // kind 0: removed
      "opblock 120 0 u32:1 u32:0 u32:5 u16:0 u16:256\n"
      "opblock 120 0 u32:3 u32:0 u32:6 u16:0 u16:128 u32:1\nNop\nNop\n"     // grey; monotone of palette 1
      "opblock 120 0 u32:0 u32:0 u32:0 u16:0 u16:0\nNop\nNop\n");          // number 0: all removed
  // Each pair of steps carries the script over one batch and its two Nops. There are six batches
  // and six pairs, so a command or Nop added to one side alone shifts all the later checks.
  ASSERT_TRUE(Step() && Step());
  CObject* f = Obj(112);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->GetName(), "filter-2");
  CModule* first = f->FindModule(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetType(), 101u);
  // A negative subtracts each colour byte from 255: 0x102030 becomes 0xEFDFCF.
  EXPECT_EQ(Pixel(400, 300), 0xFFFFFF - kBack);
  ASSERT_TRUE(Step() && Step());
  EXPECT_EQ(f->FindModule(0), first) << "the same kind refills the module";
  ASSERT_TRUE(Step() && Step());
  // The module type is the kind plus 99: kind 2 gives 101, kind 4 gives 103 and kind 6 gives 105.
  // A different kind therefore needs a different module, while the object itself stays.
  ASSERT_EQ(f->FindModule(0)->GetType(), 103u);
  // The priority is the upper part of the order word: 770 is 0x302, and 0x302 >> 8 = 3.
  EXPECT_EQ(f->GetPriority(), 3u);
  // Sixteen is 0x10, added to each colour byte: 0x102030 becomes 0x203040 with no byte reaching
  // its limit.
  EXPECT_EQ(Pixel(400, 300), kBack + 0x101010);
  ASSERT_TRUE(Step() && Step());
  EXPECT_EQ(Obj(112), nullptr);
  EXPECT_EQ(Pixel(400, 300), kBack);
  ASSERT_TRUE(Step() && Step());
  ASSERT_NE(Obj(111), nullptr);
  ASSERT_NE(Obj(113), nullptr);
  EXPECT_EQ(Obj(113)->FindModule(0)->GetType(), 105u);
  ASSERT_TRUE(Step() && Step());
  EXPECT_EQ(Obj(111), nullptr);
  EXPECT_EQ(Obj(113), nullptr);
  EXPECT_EQ(Pixel(400, 300), kBack);
}

TEST_F(FilterCommandTest, ObjectFilterModulesPaintTheObjectAndKindZeroFails) {
  // The two filters depend on their order. Painting red first and negating it afterwards gives
  // 0x00FFFF, while the other way round the object would end up red. The block that fails is put
  // last, behind the Nops, so the earlier results can be checked before the script stops.
  Run(EmptyObject(5, 100, 100) +
      "opblock 150 0 " + Addr(0, 5) + " u32:1 u32:0 u32:8 u16:0 u16:256 u8:255 u8:0 u8:0\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:2 u32:1 u32:2 u16:0 u16:256\n"
      "opblock 150 0 " + Addr(0, 9) + " u32:1 u32:0 u32:2 u16:0 u16:256\n"  // missing object: passed over
      "SetVariable mark 1\nNop\nNop\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:3 u32:0 u32:0 u16:0 u16:256\n");
  ASSERT_TRUE(Step());
  EXPECT_EQ(Mark(), 1u);
  CObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  // On an object the script's slot number is the module's key as it stands, unlike the preset
  // commands, which count slots from 1.
  EXPECT_EQ(o->FindModule(1)->GetType(), 107u);
  EXPECT_EQ(o->FindModule(2)->GetType(), 101u);
  ASSERT_TRUE(Step());
  // Red painted, then negated: cyan.
  EXPECT_EQ(PixelAt(*o->GetWorkSurface(), 3, 3) & 0xFFFFFF, 0x00FFFFu);
  EXPECT_FALSE(Step());  // type 99 is no module
}

TEST_F(FilterCommandTest, OperandsCutShortAreRefused) {
  // Brightness takes 2 operand bytes; the data area ends after 1.
  Run(EmptyObject(5, 0, 0) + "SetVariable mark 1\nNop\n" + "opblock 150 0 " + Addr(0, 5) +
      " u32:1 u32:0 u32:4 u16:0 u16:256 u8:9\n");
  ASSERT_TRUE(Step());
  // The short block is the last of the script, so no later data can pass for the second operand
  // byte. The command has to notice the end itself, and the frame fails.
  EXPECT_FALSE(Step());
}

TEST_F(FilterCommandTest, PresetsAreAppliedByNumber) {
  Backdrop();
  CObject* o = Solid(5, 2, 0, 20, 20, 0x00404040);
  ASSERT_NE(o, nullptr);
  // An object takes part in a preset through a module of type 1, whose four-byte parameter is the
  // preset's number counted from 0. The object is linked here before the preset exists.
  CModule* preset = live->CreateModule(1);
  const u32 number = 0;  // the script's preset 1
  ASSERT_TRUE(preset->SetParam(&number, 4));
  ASSERT_TRUE(o->AttachModule(1, preset));
  // The block gives preset, slot, draw order, kind, blend and opacity. Preset and slot count from
  // 1 in the script and from 0 in the manager, so preset 1, slot 1 is FindPreset(0) and
  // FindModule(0). Slot 0 means the whole preset, and preset 0 means all of them.
  Run("opblock 146 0 u32:5 u32:0 u32:0 u32:0 u16:0 u16:256\n"  // slot 0 of a missing preset: nothing
      "SetVariable mark 1\nNop\nNop\n"
      "opblock 146 0 u32:1 u32:1 u32:4 u32:2 u16:0 u16:256\nNop\nNop\n"  // preset 1, slot 1: negative
      "opblock 146 0 u32:1 u32:1 u32:0 u32:0 u16:0 u16:256\nNop\nNop\n"  // kind 0: the slot is emptied
      "opblock 146 0 u32:1 u32:1 u32:4 u32:2 u16:0 u16:256\nNop\nNop\n"
      "opblock 146 0 u32:1 u32:0 u32:0 u32:0 u16:0 u16:256\nNop\nNop\n"  // slot 0: the preset goes
      "opblock 146 0 u32:2 u32:1 u32:0 u32:5 u16:0 u16:256\n"
      "opblock 146 0 u32:3 u32:1 u32:0 u32:5 u16:0 u16:256\nNop\n"
      "opblock 146 0 u32:0 u32:0 u32:0 u32:0 u16:0 u16:0\nNop\n"    // number 0: every preset goes
      "opblock 146 0 u32:1 u32:1 u32:0 u32:2 u16:21 u16:256\n");    // blend 21 is refused
  ASSERT_TRUE(Step() && Step());
  EXPECT_EQ(Mark(), 1u);
  // Removing a preset that does not exist must not create it: script number 5 would be index 4.
  EXPECT_EQ(live->FindPreset(4), nullptr);
  ASSERT_TRUE(Step() && Step());
  PresetModuleSet* set = live->FindPreset(0);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->FindModule(0), nullptr);
  EXPECT_EQ(set->FindModule(0)->GetType(), 101u);
  // The draw order is used as written here, 4 for 4, not taken from the upper part of a word as
  // for filter objects.
  EXPECT_EQ(set->FindModule(0)->GetDrawOrder(), 4u);
  // The negative of 0x404040 is 0xBFBFBF. It appears on the object although the filter was given
  // to the preset alone.
  EXPECT_EQ(PixelAt(*o->GetWorkSurface(), 5, 5) & 0xFFFFFF, 0xBFBFBFu);
  ASSERT_TRUE(Step() && Step());
  // Kind 0 empties the slot but keeps the preset, so the same set is still found, now without a
  // module.
  EXPECT_EQ(live->FindPreset(0), set);
  EXPECT_EQ(set->FindModule(0), nullptr);
  EXPECT_EQ(PixelAt(*o->GetWorkSurface(), 5, 5) & 0xFFFFFF, 0x404040u);
  ASSERT_TRUE(Step() && Step());
  EXPECT_EQ(PixelAt(*o->GetWorkSurface(), 5, 5) & 0xFFFFFF, 0xBFBFBFu);
  ASSERT_TRUE(Step() && Step());
  // This time the preset itself goes. The object keeps its link, and it draws as if unfiltered
  // when the link leads nowhere.
  EXPECT_EQ(live->FindPreset(0), nullptr);
  EXPECT_EQ(PixelAt(*o->GetWorkSurface(), 5, 5) & 0xFFFFFF, 0x404040u);
  ASSERT_TRUE(Step());
  // Only presets 2 and 3 are left, as preset 1 was removed in the batch before. These batches end
  // in a single Nop, hence the single steps.
  EXPECT_EQ(live->GetPresets().size(), 2u);
  ASSERT_TRUE(Step());
  EXPECT_TRUE(live->GetPresets().empty());
  EXPECT_FALSE(Step());
}

TEST_F(FilterCommandTest, EnvironmentsAreAddedReplacedAndRemoved) {
  // The block gives the environment's number, its layer, its type and then the type's own data.
  // Environment n lives in object 120 + n, so number 3 is object 123.
  Run("opblock 151 0 u32:3 u32:0 u32:2 u8:0 u8:1 u16:64 u16:0 u32:1000 u32:100\nNop\n"
      "opblock 151 0 u32:3 u32:0 u32:5 u32:0 u32:1000 u32:30 u32:100 u32:100 i32:2 i32:2 i32:0 i32:0\n"
      "opblock 151 0 u32:2 u32:4 u32:1 u32:1\nNop\n"  // strip variant 1 on the top-most layer
      "opblock 151 0 u32:3 u32:0 u32:0\nNop\n"       // type 0 removes this one
      "opblock 151 0 u32:0 u32:9 u32:7\nNop\n");     // number 0 removes all, whatever follows
  ASSERT_TRUE(Step());
  CObject* e = Obj(123);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->GetName(), "environment-3");
  EXPECT_EQ(e->GetModulesBySlot().size(), 1u);
  EXPECT_EQ(e->FindModule(0)->GetType(), 113u);
  // The script gave layer 0, which leaves the choice to the type: (3, 3) for this one, but (2, 2)
  // for the lens flare in the next test.
  EXPECT_EQ(e->GetFlags() & CObject::kLayerMask, LayerFlags(3, 3));
  ASSERT_TRUE(Step());
  EXPECT_EQ(Obj(123), e) << "the object is reused";
  // A new type replaces the module in slot 0 instead of adding a second one.
  EXPECT_EQ(e->GetModulesBySlot().size(), 1u);
  EXPECT_EQ(e->FindModule(0)->GetType(), 115u);
  CObject* strip = Obj(122);
  ASSERT_NE(strip, nullptr);
  // The picture id is 50000000 plus the variant, so variant 1 takes deo-0001 from the archive.
  EXPECT_EQ(strip->GetImageId(), 50000001u);
  EXPECT_EQ(strip->GetBlend(), 1);
  EXPECT_EQ(strip->GetAnchor(), CObject::kAnchorXRight);
  EXPECT_EQ(strip->GetPictureCount(), 3u);
  EXPECT_EQ(strip->FindModule(0)->GetType(), 118u);
  EXPECT_EQ(strip->GetFlags() & CObject::kLayerMask, LayerFlags(4, 3));
  ASSERT_TRUE(Step());
  // Type 0 with number 3 takes away that environment alone; the strip in object 122 must survive
  // until number 0 clears them all.
  EXPECT_EQ(Obj(123), nullptr);
  EXPECT_NE(Obj(122), nullptr);
  ASSERT_TRUE(Step());
  EXPECT_EQ(Obj(122), nullptr);
}

TEST_F(FilterCommandTest, ALensFlareEnvironmentDrawsItsElementsFromTheArchive) {
  Backdrop();
  // The operands set the light at (100, 100) and a second point at (400, 300). The line through
  // both has reached y = 553 at x = 780, so the pixel at (780, 20) checked below lies well away
  // from every element.
  Run("opblock 151 0 u32:1 u32:0 u32:3 u16:256 u8:0 i32:100 i32:100 i32:400 i32:300 u32:100\nNop\nNop\n");
  ASSERT_TRUE(Step() && Step());
  ASSERT_NE(Obj(121), nullptr);
  EXPECT_EQ(Obj(121)->FindModule(0)->GetType(), 109u);
  EXPECT_EQ(Obj(121)->GetFlags() & CObject::kLayerMask, LayerFlags(2, 2));
  EXPECT_NE(Pixel(100, 100), kBack) << "the glow sits on the light";
  EXPECT_EQ(Pixel(780, 20), kBack) << "nothing far from the line";
}

TEST_F(FilterCommandTest, EnvironmentWaitsForItsModule) {
  // Screen effects off: the environment wait still waits.
  GetSystemInf().SetScreenEffect(0);
  Run("opblock 152 0 u32:4 u8:0\n"  // no such environment: on at once
      "SetVariable mark 1\n"
      "opblock 151 0 u32:4 u32:0 u32:7 u32:0 u32:100 u32:10 u8:0 u16:256 u16:256 i32:2 i32:2 i32:20 i32:20 i32:0\n"
      "opblock 152 0 u32:4 u8:0\n"
      "SetVariable mark 2\n"
      "opblock 152 0 u32:4 u8:0\n"  // the module is over: on at the next frame
      "SetVariable mark 3\nNop\n");
  // A step of 0 ms lets the script reach the wait without using up any of the module's 100 ms, so
  // the loop below measures the full time.
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Mark(), 1u);
  int frames = 0;
  // The limit of ten frames makes a wait that never ends fail the test instead of hanging it. Two
  // frames of 50 ms are the least that can cover 100 ms.
  while (Mark() == 1 && frames < 10) {
    ASSERT_TRUE(Step(50));
    ++frames;
  }
  EXPECT_GE(frames, 2) << "100 ms of the module at 50 ms a frame";
  EXPECT_EQ(Mark(), 2u);
  // The second wait finds the module over: the cursor moves at the next
  // frame and the command after it runs in the one after that.
  ASSERT_TRUE(Step(10));
  EXPECT_EQ(Mark(), 2u);
  ASSERT_TRUE(Step(10));
  EXPECT_EQ(Mark(), 3u);
}

TEST_F(FilterCommandTest, ASkippableEnvironmentWaitEndsInSkipMode) {
  // The last byte of the wait is 1 here and 0 in the test before, and it allows skipping. The
  // environment runs for 5000 ms, far more than the few frames of 33 ms played here, so only skip
  // mode can end the wait.
  Run("opblock 151 0 u32:1 u32:0 u32:6 u32:5000 u16:100 u16:100\n"
      "opblock 152 0 u32:1 u8:1\n"
      "SetVariable mark 1\nNop\n");
  ASSERT_TRUE(Step());
  ASSERT_TRUE(Step());
  EXPECT_EQ(Mark(), 0u);
  SetSkipMode(true);
  ASSERT_TRUE(Step());
  ASSERT_TRUE(Step());  // the command after the wait runs in the next frame
  EXPECT_EQ(Mark(), 1u);
  // Skip mode is global and would otherwise carry over into the next test.
  SetSkipMode(false);
}

// Every module type on the stage goes through a save image and back.
TEST_F(FilterCommandTest, EveryModuleIsSavedAndRestored) {
  // The object takes filter kinds 1 to 13 except 5 and 9, which go to the preset and the filter
  // object. The environments add the remaining types, so one image holds modules on all four kinds
  // of holder.
  Run(EmptyObject(5, 0, 0) +
      "opblock 150 0 " + Addr(0, 5) + " u32:1 u32:0 u32:1 u16:0 u16:256 u8:1 u8:1\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:2 u32:0 u32:3 u16:0 u16:200 i16:20 i16:-20\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:3 u32:0 u32:6 u16:2 u16:256 u32:1\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:4 u32:0 u32:7 u16:0 u16:256\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:5 u32:0 u32:10 u16:0 u16:256 i32:1 i32:2 i32:3 i32:4 u32:50\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:6 u32:0 u32:11 u16:0 u16:256 u16:3 u16:4\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:7 u32:0 u32:12 u16:0 u16:256 i32:1 i32:2 i32:900 i32:3 i32:100 i32:5 i32:6 u32:0\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:8 u32:0 u32:13 u16:0 u16:256 u32:1 i32:0 i32:2 i32:0\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:9 u32:0 u32:2 u16:0 u16:256\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:10 u32:0 u32:4 u16:0 u16:256 i16:-5\n"
      "opblock 150 0 " + Addr(0, 5) + " u32:11 u32:0 u32:8 u16:3 u16:100 u8:1 u8:2 u8:3\n"
      "opblock 120 0 u32:1 u32:0 u32:9 u16:0 u16:256\n"
      "opblock 146 0 u32:1 u32:1 u32:0 u32:5 u16:0 u16:256\n"
      "opblock 151 0 u32:1 u32:0 u32:2 u8:0 u8:1 u16:64 u16:0 u32:1000 u32:100\n"
      "opblock 151 0 u32:2 u32:0 u32:4 u32:0 u32:900 u32:30 u8:0 u16:0 u16:256 u32:1 i32:1 i32:5 i32:0 i32:10 i32:7\n"
      "opblock 151 0 u32:3 u32:0 u32:5 u32:0 u32:1000 u32:30 u32:10 u32:20 i32:2 i32:2 i32:0 i32:0\n"
      "opblock 151 0 u32:4 u32:0 u32:6 u32:1000 u16:64 u16:200\n"
      "opblock 151 0 u32:5 u32:0 u32:7 u32:0 u32:100 u32:10 u8:0 u16:256 u16:0 i32:2 i32:3 i32:20 i32:10 i32:9\n"
      "opblock 151 0 u32:6 u32:0 u32:3 u16:256 u8:0 i32:100 i32:100 i32:400 i32:300 u32:80\n"
      "SetVariable mark 1\nNop\n");
  ASSERT_TRUE(Step());
  ASSERT_EQ(Mark(), 1u);
  // Moves the time-driven modules on before saving, so that their restart at 0 can be told from
  // never having run.
  ASSERT_TRUE(Step(200));
  // The parameter blocks of every module, by object and slot.
  auto blocks = [&] {
    std::vector<std::pair<u32, std::vector<u8>>> out;
    std::vector<CObject*> holders(live->GetObjects().begin(), live->GetObjects().end());
    // Presets are kept apart from the objects, so they are added by hand or their modules would
    // not be compared.
    for (PresetModuleSet* p : live->GetPresets()) holders.push_back(p);
    for (CObject* o : holders)
      for (CModule* m : o->GetModulesBySlot()) {
        // The buffer has exactly the size the module reports. WriteData is given the write
        // position and the room left by address, and it must succeed within that size.
        std::vector<u8> b(m->GetDataSize());
        u8* w = b.data();
        u32 room = static_cast<u32>(b.size());
        EXPECT_TRUE(m->WriteData(&w, &room, nullptr));
        // The key joins holder and type: type 113 on object 121 gives 121113. Types are below
        // 1000, so the remainder by 1000 gives the type back.
        out.push_back({o->GetId() * 1000 + m->GetType(), b});
      }
    return out;
  };
  const auto before = blocks();
  u32 types = 0;
  // Type 100 sets bit 0 and type 117 sets bit 17, so eighteen types together make 0x3FFFF. A type
  // left out of the script shows up as a missing bit.
  for (auto& [key, b] : before) types |= 1u << (key % 1000 - 100);
  EXPECT_EQ(types, (1u << 18) - 1) << "types 100 to 117 are all on the stage";
  std::vector<u8> image;
  ASSERT_TRUE(live->Serialize(image));
  // Objects and presets are deleted and a frame is run before the image is read, so what is
  // compared afterwards can come only from the image.
  live->DeleteAllObjects();
  live->DeleteAllPresets();
  ASSERT_TRUE(Step());
  ASSERT_TRUE(live->Deserialize(image));
  ASSERT_TRUE(live->RestoreAll());
  // The lists are compared in order, so the holders and their modules must come back in the same
  // sequence as well as with the same bytes.
  EXPECT_EQ(blocks(), before);
  // Time-driven modules start again from their beginning.
  auto* noise = static_cast<CModule_ActiveFilter*>(Obj(121)->FindModule(0));
  EXPECT_EQ(noise->GetElapsed(), 0u);
  ASSERT_TRUE(Step());
  ASSERT_TRUE(Step());
}

// The demo game's filter scene runs to its end from the story's call, with
// every family of the scene's effects on the stage at some frame.
TEST_F(FilterCommandTest, TheDemoSceneRunsToItsEnd) {
  const auto source = std::filesystem::path(KELMAR_SOURCE_DIR) / "demo" / "scenario" / "15-filters.txt";
  std::ifstream in(source);
  ASSERT_TRUE(in) << source;
  std::stringstream scene;
  scene << in.rdbuf();
  // The scene's commands in the first file, in place of the call.
  std::string body, line;
  while (std::getline(scene, line)) {
    const size_t at = line.find_first_not_of(' ');
    // Blank lines and those starting with '#', '*', "file" or "Return" are left out, since the
    // rest is pasted into the first file of the test's own scenario. There is no call to return
    // from, and the mark set behind the scene must be reached.
    if (at == std::string::npos || line[at] == '#' || line[at] == '*' || line.compare(at, 4, "file") == 0 ||
        line.compare(at, 6, "Return") == 0)
      continue;
    body += line + "\n";
  }
  // The story's background plane 1 under the scene: the scene's own object
  // must not take its id, or the page behind loses its picture.
  Backdrop();
  Run(body + "SetVariable mark 1\nNop\n");
  // One bit for each effect, kept once seen, because the effects come and go at different frames.
  // The first four bits are 1, 2, 4 and 8, and objects 121 to 126 add 16 to 512, which makes 1023
  // or 0x3FF.
  u32 seen = 0;
  int frames = 0;
  // A thousand frames of 33 ms are 33 seconds of scene time; a scene that hangs in a wait ends
  // here with the mark still at 0.
  while (Mark() == 0 && frames < 1000) {
    ASSERT_TRUE(Step(33)) << "frame " << frames;
    ++frames;
    if (Obj(111)) seen |= 1;                                        // the filter object
    if (Obj(2) && Obj(2)->FindModule(0)) seen |= 2;                // the colour plane
    if (Obj(200) && Obj(200)->FindModule(2)) seen |= 4;            // a filter module on the object
    if (live->FindPreset(0)) seen |= 8;                            // the preset
    for (u32 id = 121; id <= 126; ++id)
      if (CObject* e = Obj(id); e && e->FindModule(0)) seen |= 16u << (id - 121);
  }
  EXPECT_EQ(Mark(), 1u);
  EXPECT_EQ(seen, 0x3FFu) << std::hex << seen;
  EXPECT_TRUE(live->GetPresets().empty());
  // The scene has to clean up after itself, because whatever it left on the stage would stay in
  // the story that called it.
  for (u32 id : {200u, 2u, 111u, 121u, 122u, 123u, 124u, 125u, 126u}) EXPECT_EQ(Obj(id), nullptr) << id;
  ASSERT_NE(Obj(1), nullptr) << "the scene deleted the background plane";
}

}  // namespace
