// The built demo game's data read back through the engine's own readers:
// every background, mask and clip definition, the animated parts on a real
// stage (Haru's blink, the bird's loop), the lip data of every voice line,
// and every sound-pack entry decoded whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "Game/AdvObject/Module/Aom_VoiceSyncParts.h"
#include "Game/AppGlobals.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/PictureById.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibDx/OV.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/AlphaSurface.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "Platform/File.h"
#include "StageFixture.h"
#include "support/TempDir.h"

namespace {

const std::string kHd = std::string(KELMAR_DEMO_DATA) + "/HD/";
const std::string kCd = std::string(KELMAR_DEMO_DATA) + "/CD/";

class DemoDataTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    std::snprintf(saved, sizeof saved, "%s", DataFolder());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", kHd.c_str());
    GetSystemInf().SetScreenEffect(1);
    GetSystemInf().SetAnimationEnabled(2, true);
  }
  void TearDown() override {
    controler.ReleaseAll();
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", saved);
    StageTest::TearDown();
    ReleaseImageCodecs();
    cache.Clear();
  }
  CModule_Animation_Parts* Parts(const char* name, u32 id) {
    CObject* on = manager->CreateObject(id, 0, LayerFlags(2, 2), "demo");
    auto* m = on ? static_cast<CModule_Animation_Parts*>(manager->CreateModule(120)) : nullptr;
    if (!m) return nullptr;
    on->AttachModule(1, m);
    PartsParam p{};
    std::snprintf(p.name, sizeof p.name, "%s", name);
    return m->SetParam(&p, sizeof p) ? m : nullptr;
  }

  DataCache cache;
  char saved[kFolderBufferSize] = {};
};

TEST_F(DemoDataTest, BackgroundsMasksAndClipDefinitionsLoad) {
  // The story's four backgrounds are pictures 64 to 67 (file 1; file 0 is the screens').
  for (u32 id = 64; id < 68; ++id) {
    CDDS bg;
    ASSERT_TRUE(LoadBgPicture(&bg, id)) << id;
    EXPECT_EQ(bg.GetWidth(), 800) << id;
    EXPECT_EQ(bg.GetHeight(), 600) << id;
  }
  // The staff roll's pictures of banks 0 and 1; bank 1 ends at the last of them (125, frame 61).
  for (u32 id : {36u, 39u, 85u, 89u, 98u, 103u, 105u, 109u, 125u}) {
    CDDS picture;
    EXPECT_TRUE(LoadBgPicture(&picture, id)) << id;
    EXPECT_GT(picture.GetWidth(), 1) << id;
  }
  CDDS none;
  EXPECT_FALSE(LoadBgPicture(&none, 126));
  const struct {
    u32 number, width, height;
  } masks[] = {{1, 800, 600}, {2, 800, 600}, {3, 256, 256}};
  for (const auto& m : masks) {
    AlphaSurface plane;
    ASSERT_TRUE(LoadMaskPlane(&plane, m.number)) << m.number;
    EXPECT_EQ(plane.GetWidth(), m.width);
    EXPECT_EQ(plane.GetHeight(), m.height);
    // A wipe needs its whole range of levels, darkest to brightest.
    u8 low = 255, high = 0;
    for (u32 y = 0; y < plane.GetHeight(); ++y)
      for (u32 x = 0; x < plane.GetWidth(); ++x) low = std::min(low, plane.GetRow(y)[x]), high = std::max(high, plane.GetRow(y)[x]);
    EXPECT_LE(low, 30) << m.number;
    EXPECT_GE(high, 220) << m.number;
  }
  ClipRecord clip{};
  ASSERT_TRUE(LoadClipDefinition(3, &clip));
  EXPECT_EQ(clip.scale, 600);
  EXPECT_EQ(clip.angle, 1800);
  EXPECT_EQ(clip.screenX, 0xFFFF);
}

TEST_F(DemoDataTest, AnimatedPartsBlinkAndLoop) {
  // Haru's eyes: open for 3 s, then half, closed, half, and open again.
  CModule_Animation_Parts* eyes = Parts("haru_eyes", 30);
  ASSERT_NE(eyes, nullptr);
  ASSERT_TRUE(eyes->Restore());
  EXPECT_EQ(eyes->GetPictures().GetCount(), 3u);
  const struct {
    u32 ms, cell;
  } blink[] = {{2999, 1}, {1, 2}, {60, 3}, {100, 2}, {60, 1}, {2990, 1}};
  for (const auto& s : blink) {
    ASSERT_TRUE(eyes->Update(s.ms));
    EXPECT_EQ(eyes->GetCell(), s.cell) << s.ms;
  }
  EXPECT_FALSE(eyes->IsActive());  // a loop never ends a wait
  // The bird flaps through its three frames every 360 ms.
  CModule_Animation_Parts* bird = Parts("bird", 31);
  ASSERT_NE(bird, nullptr);
  ASSERT_TRUE(bird->Restore());
  std::vector<u32> cells;
  for (int i = 0; i < 4; ++i) {
    cells.push_back(bird->GetCell());
    ASSERT_TRUE(bird->Update(120));
  }
  EXPECT_EQ(cells, (std::vector<u32>{1, 2, 3, 1}));
  // The body and the mouth load with their pictures.
  for (const char* name : {"haru_body", "haru_mouth"}) {
    CModule_Animation_Parts* m = Parts(name, 32);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_TRUE(m->Restore()) << name;
    manager->DeleteObjectById(32);
  }
}

// The pack's table, read from its layout: {length, offset, loop start, total samples} per entry.
struct PackTable {
  std::vector<std::array<u32, 4>> entries;
};
PackTable ReadTable(const std::string& path) {
  std::vector<uint8_t> bytes;
  PackTable t;
  if (!plat::ReadWholeFile(path.c_str(), bytes) || bytes.size() < 4) return t;
  auto u32at = [&](size_t at) {
    return static_cast<u32>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24));
  };
  for (size_t at = 4; at + 16 <= bytes.size() && (t.entries.empty() || at < t.entries[0][1]); at += 16)
    t.entries.push_back({u32at(at), u32at(at + 4), u32at(at + 8), u32at(at + 12)});
  return t;
}

// The peak sample of a WAV file written by ExportWave, and its sample frames.
bool WavPeak(const std::string& path, u32* frames, int* peak) {
  std::vector<uint8_t> bytes;
  if (!plat::ReadWholeFile(path.c_str(), bytes) || bytes.size() < 46) return false;
  *frames = static_cast<u32>((bytes.size() - 46) / 4);
  *peak = 0;
  for (size_t at = 46; at + 1 < bytes.size(); at += 2)
    *peak = std::max(*peak, std::abs(static_cast<int>(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)))));
  return true;
}

TEST_F(DemoDataTest, EverySoundPackEntryDecodesWholeAndTheVoicesHaveLipData) {
  testsupport::TempDir dir;
  const struct {
    std::string path;
    size_t entries;
    bool silent, loops;
  } packs[] = {{kHd + "BM0000.bin", 16, false, true}, {kHd + "K0000.bin", 3, false, false},
               {kHd + "k0000.bin", 6, false, false}, {kHd + "title_call.bin", 2, false, false},
               {kHd + "cgv.bin", 32, false, false},  {kHd + "extra_comment.bin", 65, false, false},   {kHd + "silent.bin", 1, true, false},
               {kCd + "BV0000.bin", 6, false, false}, {kCd + "BV0001.bin", 6, false, false}};
  for (const auto& pack : packs) {
    const PackTable table = ReadTable(pack.path);
    ASSERT_EQ(table.entries.size(), pack.entries) << pack.path;
    for (u32 e = 0; e < table.entries.size(); ++e) {
      COV player;
      const std::string wav = dir / "entry.wav";
      ASSERT_EQ(player.ExportWave(wav.c_str(), pack.path.c_str(), e), 0) << pack.path << " " << e;
      u32 frames = 0;
      int peak = 0;
      ASSERT_TRUE(WavPeak(wav, &frames, &peak));
      EXPECT_EQ(frames, table.entries[e][3]) << pack.path << " " << e;  // the table's total is the decoded length
      if (pack.silent) EXPECT_LT(peak, 8) << pack.path;
      else EXPECT_GT(peak, 3000) << pack.path << " " << e;
      if (pack.loops) EXPECT_GT(table.entries[e][2], 0u) << pack.path;
      EXPECT_LT(table.entries[e][2], table.entries[e][3]) << pack.path;
      if (pack.path.find("BV") == std::string::npos) continue;
      // Each voice line has lip data as long as the line, opening the mouth wide at least once.
      char name[32];
      std::snprintf(name, sizeof name, "bv%04d_%03u", pack.path.find("BV0001") != std::string::npos ? 1 : 0, e);
      EasyLipSequence lip;
      ASSERT_TRUE(LoadLipData(&lip, name)) << name;
      EXPECT_NEAR(static_cast<double>(lip.GetCount()) / lip.GetRate(), frames / 44100.0, 0.05) << name;
      u8 high = 0;
      for (u32 i = 0; i < lip.GetCount(); ++i) high = std::max<u8>(high, static_cast<u8>(lip.GetValue(i)));
      EXPECT_GE(high, 160) << name;  // the mouth's open band
    }
  }
}

}  // namespace
