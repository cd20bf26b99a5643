// A stage with the full live save state over it: the live display-object
// manager, named local and global variables, both read-flag tables, the
// scene history with its live node, the chapter history, the loaded entry
// and the rollback ring; a data folder with background file 1 of two frames.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/SoundControl/SoundObject.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/SkipText.h"
#include "StageFixture.h"
#include "support/Bytes.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/TempDir.h"

class SaveWorld : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    external = GetObjectManager();
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    std::snprintf(savedFolder, sizeof savedFolder, "%s", DataFolder());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", dir.Path().c_str());
    fixture::Gaf4Shape shape;
    shape.fileName = "bg0001.4ag";
    shape.typeName = gaf::kPictureKeyName;
    shape.frames.push_back(
        fixture::Gaf4Frame{{fixture::PictChunk(fixture::PatternPng(200, 150, 2, 1))}, "DSET", {}, false});
    shape.frames.push_back(
        fixture::Gaf4Frame{{fixture::PictChunk(fixture::PatternPng(120, 100, 6, 2))}, "DSET", {}, false});
    ASSERT_TRUE(fixture::WriteBytes(dir / "bg0001.4ag", fixture::BuildGaf4(shape).bytes));
    ScenarioState& s = GetScenarioState();
    ASSERT_TRUE(s.localVariables.Create(kLocalVariableCount));
    ASSERT_TRUE(s.localVariables.SetName("score", 0));
    ASSERT_TRUE(s.localVariables.SetName("route", 1));
    ASSERT_TRUE(s.localVariables.SetName("last", 149));
    ASSERT_TRUE(s.globalVariables.Create(8));
    ASSERT_TRUE(s.globalVariables.SetName("clear", 0));
    ASSERT_TRUE(s.globalVariables.SetName("endings", 7));
    ASSERT_TRUE(CreateSkipTextTables());
    ASSERT_TRUE(LocalSaveUtilityInit(800, 600, &controler, 10));
    ASSERT_TRUE(CreateLocalSaveStack());
    ASSERT_TRUE(ResetLiveSaveState());
  }
  void TearDown() override {
    PendingRootWork() = nullptr;
    ReleaseLocalSaveStack();
    LocalSaveUtilityRelease();
    controler.ReleaseAll();
    ReleaseObjectManager();
    external = nullptr;
    ReleaseSkipTextTables();
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", savedFolder);
    ReleaseImageCodecs();
    cache.Clear();
    StageTest::TearDown();
  }

  static u32& Local(const char* name) { return *GetScenarioState().localVariables.Find(name); }

  // Background 1 frame 0 at (10, 20) on the bg layer, frame 1 turned and
  // half transparent on the mid layer; made inside a frame.
  void BuildStage() {
    CManager* m = GetObjectManager();
    CObject* bg = m->CreateObject(1, 0, LayerFlags(1, 1), "bg-1");
    ASSERT_NE(bg, nullptr);
    bg->SetImageId(10000000 + 64);
    bg->SetPosition(10, 20);
    ASSERT_TRUE(bg->UpdateImage());
    CObject* bu = m->CreateObject(11, 3, LayerFlags(2, 2), "bustup-1");
    ASSERT_NE(bu, nullptr);
    bu->SetImageId(10000000 + 65);
    bu->SetPosition(300, 200);
    bu->SetAngle(300);
    bu->SetOpacity(200);
    ASSERT_TRUE(bu->UpdateImage());
  }

  // Two looping sounds on the live node's sound manager.
  void BuildSounds() {
    SoundManager* sounds = GetCurrentSaveNode()->Sounds();
    ASSERT_NE(sounds, nullptr);
    SoundObject* bgm = sounds->CreateObject(0x00000002, SoundObject::kLoop, "BGM-3");
    ASSERT_NE(bgm, nullptr);
    bgm->SetVolume(200);
    ASSERT_NE(sounds->CreateObject(0x01000004, SoundObject::kLoop, "SE-5"), nullptr);
  }

  std::vector<u8> StageImage() {
    std::vector<u8> image;
    EXPECT_TRUE(GetObjectManager()->Serialize(image));
    return image;
  }
  std::vector<u8> SoundImage() {
    std::vector<u8> image;
    EXPECT_TRUE(GetCurrentSaveNode()->Sounds()->SaveToBuffer(&image));
    return image;
  }

  DataCache cache;
  fixture::TempDir dir;
  char savedFolder[kFolderBufferSize] = {};
};
