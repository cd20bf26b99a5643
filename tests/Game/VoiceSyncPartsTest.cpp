// Voice-synchronised parts over the sound context's recording output: a
// playing voice with known lip data drives the mouth cells frame by frame;
// lip data fixtures built from the layout, valid and each defect refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/Module/Aom_VoiceSyncParts.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibCompile/DefFileCompiler.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "Platform/System.h"
#include "SoundFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/TempDir.h"
#include "support/VarcWriter.h"

using namespace fixture;

namespace {

// The "LQ00" layout: tag, u16 rate, u32 count, levels, CRC high byte first.
std::vector<u8> Lip(u16 rate, const std::vector<u8>& levels, u32 count = 0xFFFFFFFF) {
  // Rate and count are stored low byte first. The default count of 0xFFFFFFFF stands for the real
  // number of levels; another value is written as it is. The CRC is taken over everything before
  // it, after the fields are in place, so data with a wrong rate or count still carries a matching
  // CRC and is refused for that field.
  std::vector<u8> b = {'L', 'Q', '0', '0', static_cast<u8>(rate), static_cast<u8>(rate >> 8)};
  const u32 n = count == 0xFFFFFFFF ? static_cast<u32>(levels.size()) : count;
  for (u32 i = 0; i < 4; ++i) b.push_back(static_cast<u8>(n >> (8 * i)));
  b.insert(b.end(), levels.begin(), levels.end());
  const u16 crc = Crc16(b.data(), b.size(), nullptr);
  b.push_back(static_cast<u8>(crc >> 8));
  b.push_back(static_cast<u8>(crc));
  return b;
}

// Uses EXPECT because a gtest ASSERT returns without a value and cannot stand in a function that
// returns bool.
bool ReadLip(EasyLipSequence& lip, const std::vector<u8>& bytes) {
  BoundedFile f;
  EXPECT_TRUE(f.OpenMemory(bytes.data(), bytes.size()));
  return lip.Read(&f, static_cast<u32>(bytes.size()));
}

TEST(LipDataTest, ValidDataAndEachDefect) {
  EasyLipSequence lip;
  ASSERT_TRUE(ReadLip(lip, Lip(30, {0, 128, 255})));
  EXPECT_EQ(lip.GetCount(), 3u);
  EXPECT_EQ(lip.GetRate(), 30u);
  EXPECT_EQ(lip.GetValue(2), 255);
  EXPECT_EQ(lip.GetValue(3), 0);  // past the last level
  // A rate of 1000 is still accepted, while 1001 is refused below. A sequence without levels is
  // valid too.
  ASSERT_TRUE(ReadLip(lip, Lip(1000, {})));
  std::vector<u8> flipped = Lip(30, {1, 2, 3});
  // Changes the stored CRC alone, so the data no longer matches it.
  flipped.back() ^= 1;
  std::vector<u8> tag = Lip(30, {1});
  tag[3] = '1';
  std::vector<u8> shortData = Lip(30, {1, 2, 3});
  // Cuts off both CRC bytes and the last level, so the count promises more than the data holds.
  shortData.resize(shortData.size() - 3);
  const std::vector<std::vector<u8>> bad = {
      Lip(0, {1, 2}),                  // rate 0
      Lip(1001, {1, 2}),               // rate too high
      Lip(30, std::vector<u8>(10001)), // count above the limit
      Lip(30, {1, 2}, 0x7FFFFFFF),     // a count far beyond the data
      flipped, tag, shortData, {'L', 'Q'},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_FALSE(ReadLip(lip, bad[i])) << i;
    // Refused data must leave the sequence without levels, so a caller cannot go on with part of
    // it.
    EXPECT_EQ(lip.GetCount(), 0u) << i;
  }
}

class VoiceSyncTest : public SoundFixture {
 protected:
  // The pixel layout is chosen before the device starts, and the display format is set up once the
  // primary surface exists. The data folder then points to the temporary directory, where the two
  // archives are written for Restore to find: gb.arc with the mouth definition and picture, lq.arc
  // with the lip data.
  void SetUp() override {
    ASSERT_TRUE(created);
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(screen.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    std::snprintf(DataFolder(), kFolderBufferSize, "%s/", dir.Path().c_str());
    GetSystemInf().SetScreenEffect(1);
    GetSystemInf().SetAnimationEnabled(2, true);
    // Mouth: cells 1..3 over 100 ms each, total 300.
    const std::string text =
        "Sequence {\n Image \"mouth.4ag\";\n KeyFrame 3 {\n  KeyFrame 1 100 0;\n  KeyFrame 2 100 0;\n"
        "  KeyFrame 3 100 0;\n }\n}\n";
    BoundedFile f;
    ASSERT_TRUE(f.OpenMemory(text.data(), text.size()));
    std::vector<u8> def;
    ASSERT_TRUE(CompileDefinitionText(f, static_cast<u32>(text.size()), def, nullptr, nullptr));
    Gaf4Shape shape;
    shape.fileName = "mouth.4ag";
    // Must be the same name as the one given to SetPictureKeyName above, so that the picture's
    // type matches.
    shape.typeName = gaf::kPictureKeyName;
    for (u32 i = 0; i < 3; ++i)
      shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(4, 4, 2, i + 1))}, "DSET", {}, false});
    ASSERT_TRUE(WriteBytes(dir / "gb.arc", BuildVarc({{"parts\\mouth.ap.dta", def},
                                                      {"parts\\mouth.4ag", BuildGaf4(shape).bytes}})
                                               .bytes));
    // 10 levels a second: closed, half, wide, then closed.
    ASSERT_TRUE(WriteBytes(dir / "lq.arc", BuildVarc({{"line1.lq", Lip(10, {0, 128, 255, 0})},
                                                      {"bad.lq", Lip(0, {1})}})
                                               .bytes));
  }
  // The module goes first, while the codecs, cache and device it was restored with still exist.
  // The screen surface is released before the device, and the display format is reset so that the
  // next test does not inherit it.
  void TearDown() override {
    if (module) host.DestroyModule(module);
    ReleaseImageCodecs();
    cache.Clear();
    screen.Release();
    CDD::ReleaseDevice();
    DisplayFormat() = {};
  }
  // Attaches a new module to the host and sets its parameters, but leaves Restore to the test,
  // since some tests expect it to fail. The module is destroyed through the host. Only the latest
  // one is remembered, so an earlier one has to be destroyed before the next call.
  CModule_Animation_VoiceSyncParts* Make(u32 voice, const char* lipName) {
    module = new CModule_Animation_VoiceSyncParts();
    module->SetFactory(MakeModuleFactory<CModule_Animation_VoiceSyncParts>);
    host.AttachModule(1, module);
    VoiceSyncParam p{};
    std::snprintf(p.name, sizeof p.name, "mouth");
    p.voice = voice;
    std::snprintf(p.lip, sizeof p.lip, "%s", lipName);
    EXPECT_TRUE(module->SetParam(&p, sizeof p));
    return module;
  }

  CDDS screen;
  DataCache cache;
  testsupport::TempDir dir;
  CObject host;
  // Null means there is nothing for TearDown to destroy; a test that destroys the module itself
  // must reset this.
  CModule_Animation_VoiceSyncParts* module = nullptr;
};

TEST_F(VoiceSyncTest, APlayingVoiceDrivesTheMouthCellFrameByFrame) {
  const u32 id = MakeSoundId(kBankVoice, 7);
  CModule_Animation_VoiceSyncParts* m = Make(id, "line1");
  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(m->GetCell(), 1u);
  ASSERT_TRUE(m->Update(100));  // no sound object: nothing changes
  EXPECT_EQ(m->GetCell(), 1u);
  SoundObject* voice = manager->CreateObject(id, 0, "voice");
  ASSERT_NE(voice, nullptr);
  SilenceReports(voice);
  voice->SetFile(id);
  ASSERT_TRUE(voice->Play());
  ASSERT_TRUE(voice->IsStreamRunning());
  // At 10 levels a second the index is time / 100, so 100 ms reads level 128. The value scales the
  // level to the 300 ms of the animation: 128 x 300 / 255 = 150, which falls in cell 2. Level 255
  // gives 300, the very end, and still shows cell 3. In the last step 300 + 500 is cut to 400, the
  // length of four levels.
  struct Step {
    u32 ms, time, level, value, cell;
  } steps[] = {
      {100, 0, 0, 0, 1},      // the first update of a voice counts from 0
      {100, 100, 128, 150, 2},
      {100, 200, 255, 300, 3},
      {100, 300, 0, 0, 1},
      {500, 400, 0, 0, 1},  // the length of the lip data caps the time; index 4 is past the end
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(m->Update(s.ms));
    EXPECT_EQ(m->GetVoiceTime(), s.time) << s.time;
    EXPECT_EQ(m->GetLevel(), s.level) << s.time;
    EXPECT_EQ(m->GetValue(), s.value) << s.time;
    EXPECT_EQ(m->GetCell(), s.cell) << s.time;
  }
  // A stopped voice shows the cell of value 0 and starts its time again.
  voice->Stop(false);
  ASSERT_FALSE(voice->IsStreamRunning());
  // One update after the stop is enough to clear the time, so a voice played again would not go on
  // from 400.
  ASSERT_TRUE(m->Update(100));
  EXPECT_EQ(m->GetVoiceTime(), 0u);
  EXPECT_EQ(m->GetCell(), 1u);
}

TEST_F(VoiceSyncTest, VoiceZeroNeedsNoLipDataAndBadLipDataFailsRestore) {
  CModule_Animation_VoiceSyncParts* m = Make(0, "");
  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(m->GetLip().GetCount(), 0u);
  EXPECT_EQ(m->GetCell(), 1u);
  host.DestroyModule(module);
  module = nullptr;
  // The data in bad.lq has rate 0, so it is found but refused, and Restore passes the failure on.
  EXPECT_FALSE(Make(MakeSoundId(kBankVoice, 1), "bad")->Restore());
  host.DestroyModule(module);
  module = nullptr;
  // No such entry is in lq.arc, which fails Restore as well. This last module is left for TearDown
  // to destroy.
  EXPECT_FALSE(Make(MakeSoundId(kBankVoice, 1), "missing")->Restore());
}

}  // namespace
