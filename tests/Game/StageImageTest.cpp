/*
 * Builds a small stage from a two-frame picture file, turns it into the saved image and back, and
 * checks objects, bytes and pixels. An image travels from a live manager through Serialize,
 * CopyState or a file into another manager's stored bytes, and RestoreAll makes objects from them.
 * Layouts written by the support writers serve as a second opinion on the program's own reader and
 * writer. Damaged images must be refused without touching the objects that are already there.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LibApp/BoundedFile.h"
#include "LibDx/BlendBlt.h"

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/PictureLoad.h"
#include "Platform/File.h"
#include "StageFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/StageImageWriter.h"
#include "support/TempDir.h"

using namespace fixture;

namespace {

// A stage with a data folder that holds background file 1 (bg0001.4ag) of
// two frames.
class StageImageTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    std::snprintf(savedFolder, sizeof savedFolder, "%s", DataFolder());
    // The data folder is a buffer shared by the whole program, so its old text is kept first and
    // put back in TearDown; otherwise later tests would look in a deleted temporary folder.
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", dir.Path().c_str());
    Gaf4Shape shape;
    shape.fileName = "bg0001.4ag";
    shape.typeName = gaf::kPictureKeyName;
    shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(200, 150, 2, 1))}, "DSET", {}, false});
    shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(120, 100, 6, 2))}, "DSET", {}, false});
    ASSERT_TRUE(WriteBytes(dir / "bg0001.4ag", BuildGaf4(shape).bytes));
  }
  // The stage goes before the codecs and the cache, because its objects hold pictures loaded
  // through them.
  void TearDown() override {
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", savedFolder);
    StageTest::TearDown();
    ReleaseImageCodecs();
    cache.Clear();
  }

  // Background 1 frame 0 at (10, 20) on layer 1, frame 1 turned on layer 2.
  void BuildStage() {
    CObject* bg = manager->CreateObject(1, 0, LayerFlags(1, 1), "bg-1");
    ASSERT_NE(bg, nullptr);
    // The last part of the id picks the frame: 64 is frame 0 of background 1, and 65 below is
    // frame 1.
    bg->SetImageId(10000000 + 64);
    bg->SetPosition(10, 20);
    ASSERT_TRUE(bg->UpdateImage());
    CObject* bu = manager->CreateObject(11, 3, LayerFlags(2, 2), "bustup-1");
    ASSERT_NE(bu, nullptr);
    bu->SetImageId(10000000 + 65);
    bu->SetPosition(300, 200);
    bu->SetAngle(300);
    bu->SetOpacity(200);
    ASSERT_TRUE(bu->UpdateImage());
    // Module type 1 refers to a preset set by number, passed as a four-byte parameter. It is
    // attached in slot 4 before preset 7 exists, so attaching does not depend on the set being
    // there.
    CModule* preset = manager->CreateModule(1);
    ASSERT_NE(preset, nullptr);
    const u32 number = 7;
    ASSERT_TRUE(preset->SetParam(&number, 4));
    ASSERT_NE(bu->AttachModule(4, preset), nullptr);
    ASSERT_NE(manager->AddPreset(7), nullptr);
    // Flag 0x400 keeps this object out of the saved image: the stage has three live objects, but
    // only two are written and restored.
    CObject* unsaved = manager->CreateObject(20, 0, 0x400, "unsaved");
    ASSERT_NE(unsaved, nullptr);
  }

  DataCache cache;
  testsupport::TempDir dir;
  char savedFolder[kFolderBufferSize] = {};
};

TEST_F(StageImageTest, StoredAndRestoredStageDrawsTheSamePixels) {
  BuildStage();
  ASSERT_TRUE(Settle());
  // The stage's surface is drawn over by later frames, so the first picture is copied for the
  // comparison at the end.
  CDDS before;
  ASSERT_TRUE(before.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(BlendBlt(&before, nullptr, 0, nullptr, 0, 0, Picture(), 0, 0, nullptr, 0, nullptr, 256, 5, nullptr));

  std::vector<u8> image;
  ASSERT_TRUE(manager->Serialize(image));
  // One preset set (115 + 0) and two saved objects (115 and 115 + 7 + 22).
  EXPECT_EQ(image.size(), 20u + 115 + 115 + 115 + 7 + 22);
  // This manager has no controller and no size; it only carries the stored bytes between the two
  // states of the stage.
  CManager stored;
  ASSERT_TRUE(stored.Initialize(0, 0, nullptr, false, 0));
  ASSERT_TRUE(stored.CopyState(manager.get()));
  EXPECT_EQ(stored.GetStoredImage(), image);

  // The stage is emptied in a frame of its own, so whatever the next frame shows must come from
  // the stored image.
  ASSERT_TRUE(FrameWith([&] {
    manager->DeleteAllObjects();
    manager->DeleteAllPresets();
  }));
  ASSERT_TRUE(FrameWith([&] {
    // CopyState only brings in the bytes; RestoreAll then makes the objects, so the order matters.
    ASSERT_TRUE(manager->CopyState(&stored));
    ASSERT_TRUE(manager->RestoreAll());
  }));
  ASSERT_TRUE(Frame());
  ASSERT_EQ(manager->GetObjects().size(), 2u);
  ASSERT_NE(manager->FindPreset(7), nullptr);
  CObject* bu = manager->FindObject(11);
  ASSERT_NE(bu, nullptr);
  EXPECT_STREQ(bu->GetName(), "bustup-1");
  EXPECT_EQ(bu->GetAngle(), 300);
  ASSERT_NE(bu->FindModule(4), nullptr);
  EXPECT_EQ(static_cast<CModule_Preset*>(bu->FindModule(4))->GetPresetNumber(), 7u);
  EXPECT_EQ(bu->GetTask()->GetDrawPriority(), 0x04000003u);
  // At 32 bits the comparison skips the fourth byte of each pixel, so only colour differences
  // count.
  EXPECT_EQ(CountDifferences(*Picture(), before), 0u);
}

TEST_F(StageImageTest, SaveBlockRoundTripsThroughAFile) {
  BuildStage();
  const std::string path = dir / "stage.bin";
  {
    // The inner scope closes the file before it is read back.
    plat::File f;
    ASSERT_TRUE(f.Open(path.c_str(), plat::OpenMode::CreateAlways));
    ASSERT_TRUE(manager->WriteFile(f));
  }
  std::vector<u8> image;
  ASSERT_TRUE(manager->Serialize(image));
  EXPECT_EQ(ReadBytes(path), BuildManagerSaveBlock(image));  // the layout, written independently
  // No Initialize here: reading a save block into stored bytes works without a set-up stage.
  CManager stored;
  BoundedFile f;
  ASSERT_TRUE(f.Open(path.c_str(), plat::OpenMode::Read));
  ASSERT_TRUE(stored.ReadFile(f));
  EXPECT_EQ(stored.GetStoredImage(), image);
}

TEST_F(StageImageTest, ImagesFromTheLayoutAreRebuilt) {
  ObjcShape bg;
  bg.id = 2;
  bg.flags = 0x100 | 0x5;
  bg.x = 40;
  bg.y = 30;
  bg.imageId = 10000000 + 64;
  bg.width = 200;
  bg.height = 150;
  bg.name = "a-name-that-is-longer-than-32-bytes";
  // The fields are type, slot, draw order, update order and data, as the checks on slots 3 and 9
  // below show.
  bg.modules.push_back({1, 3, 0, 0, {7, 0, 0, 0}});  // in slot order, as the writer puts them
  bg.modules.push_back({0, 9, 1, 2, {}});
  ObjcShape preset;
  preset.id = 7;
  preset.flags = 0;
  const Bytes image = BuildManagerImage({preset}, {bg});
  ASSERT_TRUE(manager->Deserialize(image));
  ASSERT_TRUE(manager->RestoreAll());
  CObject* o = manager->FindObject(2);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::string(o->GetName()), bg.name.substr(0, 32));
  EXPECT_EQ(o->GetAnchor(), 0x5u);
  EXPECT_EQ(o->GetPictureFrame(0)->GetWidth(), 200);
  ASSERT_NE(o->FindModule(9), nullptr);
  EXPECT_EQ(o->FindModule(9)->GetDrawOrder(), 1u);
  EXPECT_EQ(o->FindModule(9)->GetUpdateOrder(), 2u);
  EXPECT_EQ(o->FindModule(3)->GetType(), 1u);
  EXPECT_NE(manager->FindPreset(7), nullptr);
  std::vector<u8> again;
  ASSERT_TRUE(manager->Serialize(again));
  // The first 125 bytes (10 + 115) are left out; everything after them must come back byte for
  // byte.
  EXPECT_EQ(Bytes(again.begin() + 10 + 115, again.end()), Bytes(image.begin() + 10 + 115, image.end()) );
}

TEST_F(StageImageTest, ABadImageIsRefusedWholeAndLeavesTheStage) {
  BuildStage();
  ObjcShape a, b;
  a.id = 2;
  a.imageId = 10000000 + 64;
  b.id = 3;
  b.imageId = 10000000 + 64;
  b.modules.push_back({1, 0, 0, 0, {7, 0, 0, 0}});
  const Bytes good = BuildManagerImage({}, {a, b});
  const size_t second = 20 + 115;  // the second object's record
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes flipped = good;
  // The damage sits in the second record, at 135 + 20 = 155, so a reader that made objects as it
  // went would already have added object 2.
  flipped[second + 20] ^= 0x01;
  cases.push_back({"flipped byte in a record", flipped});
  cases.push_back({"short image", Bytes(good.begin(), good.end() - 3)});
  cases.push_back({"under 20 bytes", Bytes(good.begin(), good.begin() + 12)});
  ObjcShape unknown = b;
  // Rebuilt by the writer instead of patched, so the type itself is at fault and not a stale
  // checksum.
  unknown.modules[0].type = 99;
  cases.push_back({"unknown module type", BuildManagerImage({}, {a, unknown})});
  unknown.modules[0].type = 125;
  cases.push_back({"module type above 124", BuildManagerImage({}, {a, unknown})});
  ObjcShape wrongSize = b;
  wrongSize.modules[0].data = {7, 0, 0};
  cases.push_back({"module data of the wrong size", BuildManagerImage({}, {a, wrongSize})});
  cases.push_back({"duplicate id", BuildManagerImage({}, {a, a})});
  ObjcShape selfPreset;
  selfPreset.id = 7;
  selfPreset.modules.push_back({1, 0, 0, 0, {7, 0, 0, 0}});  // a preset set drawing itself
  cases.push_back({"preset module in a preset set", BuildManagerImage({selfPreset}, {a})});
  Bytes badModl = good;
  badModl[badModl.size() - 1] ^= 0x40;
  cases.push_back({"Modl CRC", badModl});
  // All cases run against one stage, so each refusal must leave its three objects and preset 7 for
  // the next.
  for (const Case& c : cases) {
    EXPECT_FALSE(manager->Deserialize(c.bytes)) << c.what;
    EXPECT_EQ(manager->GetObjects().size(), 3u) << c.what;
    EXPECT_NE(manager->FindObject(11), nullptr) << c.what;
    EXPECT_EQ(manager->FindObject(2), nullptr) << c.what;
    EXPECT_NE(manager->FindPreset(7), nullptr) << c.what;
  }
  // A save block whose image CRC fails leaves a stored manager's bytes alone.
  CManager stored;
  // An empty snapshot is 20 bytes long, the size checked after the failed read.
  ASSERT_TRUE(stored.ResetSnapshot());
  Bytes block = BuildManagerSaveBlock(good);
  block[30] ^= 0x10;
  const std::string path = dir / "bad.bin";
  ASSERT_TRUE(WriteBytes(path, block));
  BoundedFile f;
  ASSERT_TRUE(f.Open(path.c_str(), plat::OpenMode::Read));
  EXPECT_FALSE(stored.ReadFile(f));
  EXPECT_EQ(stored.GetStoredImage().size(), 20u);
  // A length beyond the end of the file, under a header CRC that checks out.
  Bytes longer = BuildManagerSaveBlock(good);
  const u32 claimed = 0x7FFFFFF0u;
  std::memcpy(longer.data() + 4, &claimed, 4);
  // The header's CRC covers its first eight bytes and is stored high byte first. Recomputing it
  // lets the false length pass that check, so the length itself has to be refused.
  const u16 crc = CrcOf(longer.data(), 8);
  longer[8] = static_cast<u8>(crc >> 8);
  longer[9] = static_cast<u8>(crc);
  ASSERT_TRUE(WriteBytes(path, longer));
  BoundedFile g;
  ASSERT_TRUE(g.Open(path.c_str(), plat::OpenMode::Read));
  EXPECT_FALSE(manager->ReadFile(g));
  EXPECT_EQ(manager->GetObjects().size(), 3u);
}

TEST_F(StageImageTest, ObjcWriterChecksTheRoomOfTheWholeBlock) {
  CObject* o = manager->CreateObject(5, 0, 0, "x");
  ASSERT_NE(o, nullptr);
  std::vector<u8> buffer(200, 0xEE);
  // Each room is short of the 115 bytes needed, 114 by just one. A writer that checked piece by
  // piece would have moved the cursor or written a part before failing.
  for (u32 room : {0u, 4u, 105u, 110u, 114u}) {
    u8* cursor = buffer.data();
    u32 left = room;
    EXPECT_FALSE(o->WriteObjc(&cursor, &left)) << room;
    EXPECT_EQ(cursor, buffer.data()) << room;
    EXPECT_EQ(buffer[0], 0xEE) << room;
  }
  u8* cursor = buffer.data();
  u32 left = 115;
  EXPECT_TRUE(o->WriteObjc(&cursor, &left));
  EXPECT_EQ(left, 0u);
  // A CRC taken over a block including its own stored CRC comes to zero, which checks the block
  // without knowing the value.
  EXPECT_EQ(CrcOf(buffer.data(), 115), 0u);
}

}  // namespace
