#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/Module/Asm_FX_Fade.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Platform/File.h"
#include "SoundFixture.h"
#include "support/SoundStateWriter.h"
#include "support/TempDir.h"

namespace {

using fixture::Bytes;
using fixture::SoundModuleRecord;
using fixture::SoundObjectRecord;

class SoundStateTest : public SoundFixture {
 protected:
  SoundStateTest() { holder.Init(nullptr, false); }

  SoundObject* Find(u32 bank, u32 number) { return manager->FindObject(MakeSoundId(bank, number)); }

  // Writes bytes to a file and reads them as an "AdvM" block into the manager.
  bool ReadBlock(SoundManager* into, const Bytes& bytes, SoundMergeFilter filter = nullptr, void* user = nullptr) {
    std::string path = dir.File("sound.bin");
    if (!fixture::WriteBytes(path, bytes)) return false;
    BoundedFile file;
    if (!file.Open(path.c_str(), plat::OpenMode::Read)) return false;
    return into->ReadFile(file, filter, user);
  }
  Bytes WriteBlock(SoundManager* from) {
    std::string path = dir.File("written.bin");
    plat::File file;
    if (!file.Open(path.c_str(), plat::OpenMode::CreateAlways) || !from->WriteFile(file)) return {};
    file.Close();
    return fixture::ReadBytes(path);
  }

  // Each object's (id, flags, file, volume, label, fade state or "-").
  std::vector<std::string> Describe(SoundManager* m) {
    std::vector<std::string> out;
    for (KeyedListNode* n = KeyedList::First(m->GetObjectList()); n; n = KeyedList::Next(n)) {
      auto* o = static_cast<SoundObject*>(n->payload);
      std::string fade = "-";
      if (auto* f = static_cast<FX_Fade*>(o->FindModule(kFadeModuleKey)))
        fade = std::to_string(f->begin) + ">" + std::to_string(f->end) + "/" + std::to_string(f->time) + "/" +
               std::to_string(f->fadeFlags);
      out.push_back(std::to_string(o->GetId()) + " " + std::to_string(o->flags) + " " + std::to_string(o->GetFile()) +
                    " " + std::to_string(o->GetVolume()) + " " + o->GetLabel() + " " + fade);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  SoundManager holder;
  fixture::TempDir dir;
};

TEST_F(SoundStateTest, ASavedStateResumesTheSameSoundsAtTheSameVolumes) {
  ASSERT_TRUE(BgmCommand(1, 3, true, 0, 0));
  ASSERT_TRUE(BgmCommand(2, 3, false, 0, 200));
  ASSERT_TRUE(SeCommand(1, 5, true, 2000, 0));  // fading in: saved with its fade
  ASSERT_TRUE(SeCommand(1, 6, false, 0, 0));    // a one-shot is not saved
  Adopt();
  Frame(100);
  const std::vector<std::string> before = Describe(manager);
  ASSERT_EQ(before.size(), 3u);

  ASSERT_TRUE(holder.CopyState(manager, nullptr, nullptr));
  Bytes block = WriteBlock(manager);
  ASSERT_FALSE(block.empty());

  // A new game, then the save is loaded from the file into a holder and back.
  manager->Reset();
  SoundManager loaded;
  loaded.Init(nullptr, false);
  ASSERT_TRUE(ReadBlock(&loaded, block));
  EXPECT_EQ(loaded.GetSnapshot(), holder.GetSnapshot());
  output.calls.clear();
  ASSERT_TRUE(manager->CopyState(&loaded, nullptr, nullptr));
  ASSERT_EQ(manager->GetObjectCount(), 2u);
  // Loaded objects wait, suspended, for ResumeAll.
  EXPECT_TRUE(Find(kBankBgm, 3)->task->IsSuspended());
  EXPECT_EQ(output.Count(".play"), 0u);
  ASSERT_TRUE(manager->ResumeAll());
  EXPECT_FALSE(Find(kBankBgm, 3)->task->IsSuspended());
  EXPECT_EQ(output.Matching(".open").size(), 2u);
  EXPECT_EQ(output.Count("open HD\\BM0000.bin:2 loop"), 1u);
  EXPECT_EQ(output.Count("open HD\\K0000.bin:4 loop"), 1u);
  EXPECT_EQ(Find(kBankBgm, 3)->GetVolume(), 200);
  // The fade restarts from its Begin, the volume it had when it started.
  EXPECT_EQ(Find(kBankSe, 5)->GetVolume(), 0);
  // The BGM is as it was; the effect lost only the 100 ms its fade had run.
  std::vector<std::string> after = Describe(manager);
  const std::string bgm = std::to_string(MakeSoundId(kBankBgm, 3)) + " 5 " +
                          std::to_string(MakeSoundId(kBankBgm, 3)) + " 200 BGM-2 -";
  const std::string se = std::to_string(MakeSoundId(kBankSe, 5)) + " 5 " + std::to_string(MakeSoundId(kBankSe, 5)) +
                         " 0 SE-4 0>256/2000/0";
  EXPECT_NE(std::find(before.begin(), before.end(), bgm), before.end());
  EXPECT_EQ(after, (std::vector<std::string>{se, bgm}));  // sorted
}

TEST_F(SoundStateTest, TheWrittenBytesFollowTheLayout) {
  ASSERT_TRUE(BgmCommand(1, 3, true, 0, 0));
  ASSERT_TRUE(BgmCommand(2, 3, false, 500, 100));
  SoundObject* bgm = Find(kBankBgm, 3);
  ASSERT_TRUE(bgm);
  // A label longer than 32 bytes is cut to its first 32.
  bgm->label = std::string(40, 'x');
  Bytes block = WriteBlock(manager);
  SoundObjectRecord r;
  r.id = MakeSoundId(kBankBgm, 3);
  r.flags = SoundObject::kLoop | SoundObject::kPlaying;
  r.file = r.id;
  r.volume = 256;
  r.label = std::string(32, 'x');
  r.modules.push_back(SoundModuleRecord{100, 1, 0, fixture::FadeState(256, 100, 500, 0)});
  EXPECT_EQ(block, fixture::SoundBlock(fixture::SoundPayload({}, {r})));

  // Read back, the label is the 32-character string.
  manager->Reset();
  ASSERT_TRUE(ReadBlock(manager, block));
  ASSERT_TRUE(Find(kBankBgm, 3));
  EXPECT_EQ(Find(kBankBgm, 3)->GetLabel(), std::string(32, 'x'));
}

TEST_F(SoundStateTest, TheEmptyStateIsTwentyBytes) {
  ASSERT_TRUE(holder.ResetSnapshot());
  EXPECT_EQ(holder.GetSnapshot(), fixture::SoundPayload({}, {}));
  EXPECT_EQ(holder.GetSnapshot().size(), 20u);
  EXPECT_FALSE(manager->ResetSnapshot());

  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  auto keepAll = [](SoundManager*, u32, SoundObject* existing, SoundObject* loaded, void*) {
    return existing ? existing : loaded;
  };
  ASSERT_TRUE(manager->CopyState(&holder, keepAll, nullptr));
  EXPECT_EQ(manager->GetObjectCount(), 1u);
  ASSERT_TRUE(manager->CopyState(&holder, nullptr, nullptr));
  EXPECT_EQ(manager->GetObjectCount(), 0u);

  TraceRecorder traces;
  Bytes nine(holder.GetSnapshot().begin(), holder.GetSnapshot().begin() + 9);
  EXPECT_FALSE(manager->LoadFromBuffer(nine, nullptr, nullptr));
  // Refused: a holder given a filter, a live source for a live manager, itself.
  EXPECT_FALSE(holder.CopyState(manager, keepAll, nullptr));
  SoundManager otherLive;
  otherLive.Init(&tasks.controler, true);
  EXPECT_FALSE(manager->CopyState(&otherLive, nullptr, nullptr));
  EXPECT_FALSE(manager->CopyState(manager, nullptr, nullptr));
  EXPECT_FALSE(ReadBlock(&holder, fixture::SoundBlock(fixture::SoundPayload({}, {})), keepAll, nullptr));
  EXPECT_GE(traces.Count("error."), 5u);
}

// Mask 4 over 1000 ms, as a rollback with sound fading restores it.
TEST_F(SoundStateTest, TheRestoreFilterKeepsFadesInAndFadesOut) {
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));  // plays now and in the saved state
  ASSERT_TRUE(BgmCommand(1, 2, true, 0, 0));  // only in the saved state
  ASSERT_TRUE(holder.CopyState(manager, nullptr, nullptr));
  manager->DeleteAllObjects();
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  SoundObject* bgm1 = Find(kBankBgm, 1);
  ASSERT_TRUE(SeCommand(1, 4, true, 0, 0));    // only now
  ASSERT_TRUE(VoiceCommand(1, 9, 0, true, 0));  // a voice only now
  const std::string voicePlayer = static_cast<fake::Player*>(Find(kBankVoice, 9)->GetPlayer())->name;
  output.calls.clear();

  RestoreFilterParam param{4, 1000};
  TraceRecorder traces;
  ASSERT_TRUE(manager->CopyState(&holder, RestoreSoundObjectFilter, &param));
  EXPECT_EQ(Find(kBankBgm, 1), bgm1);  // the playing object, not the saved copy
  EXPECT_EQ(bgm1->GetVolume(), 256);
  EXPECT_EQ(bgm1->FindModule(kFadeModuleKey), nullptr);
  SoundObject* bgm2 = Find(kBankBgm, 2);
  ASSERT_TRUE(bgm2);
  auto* fadeIn = static_cast<FX_Fade*>(bgm2->FindModule(kFadeModuleKey));
  ASSERT_TRUE(fadeIn);
  EXPECT_EQ(fadeIn->begin, 0);
  EXPECT_EQ(fadeIn->end, 256);
  EXPECT_EQ(fadeIn->time, 1000u);
  auto* fadeOut = static_cast<FX_Fade*>(Find(kBankSe, 4)->FindModule(kFadeModuleKey));
  ASSERT_TRUE(fadeOut);
  EXPECT_EQ(fadeOut->end, 0);
  EXPECT_EQ(fadeOut->fadeFlags, FX_Fade::kStopAtEnd);
  EXPECT_EQ(Find(kBankVoice, 9), nullptr);
  EXPECT_TRUE(traces.Contains("error."));
  EXPECT_EQ(output.Count(voicePlayer + ".close"), 1u);  // the voice, as it was deleted

  // The kept BGM goes on without a restart; the others follow their fades.
  ASSERT_TRUE(manager->ResumeAll());
  EXPECT_EQ(output.Count(".open"), 1u);  // only the BGM of the saved state
  Adopt();
  for (int i = 0; i < 10; ++i) Frame(100);
  EXPECT_EQ(bgm2->GetVolume(), 256);
  ASSERT_TRUE(Find(kBankSe, 4));
  EXPECT_FALSE(Find(kBankSe, 4)->IsPlaying());
  Frame(100);
  EXPECT_EQ(Find(kBankSe, 4), nullptr);
  EXPECT_TRUE(bgm1->IsPlaying());
}

TEST_F(SoundStateTest, MaskBitsChooseTheBanksAndWhetherLoneSoundsStay) {
  ASSERT_TRUE(SeCommand(1, 1, true, 0, 0));
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  holder.ResetSnapshot();
  // Mask 0x1 | 0x10: BGM kept as it is, effects dropped.
  RestoreFilterParam param{0x11, 1000};
  ASSERT_TRUE(manager->CopyState(&holder, RestoreSoundObjectFilter, &param));
  ASSERT_TRUE(Find(kBankBgm, 1));
  EXPECT_EQ(Find(kBankBgm, 1)->FindModule(kFadeModuleKey), nullptr);
  EXPECT_EQ(Find(kBankSe, 1), nullptr);
  // Mask 0x1 alone: the lone BGM fades out.
  param.mask = 0x1;
  ASSERT_TRUE(manager->CopyState(&holder, RestoreSoundObjectFilter, &param));
  ASSERT_TRUE(Find(kBankBgm, 1));
  EXPECT_NE(Find(kBankBgm, 1)->FindModule(kFadeModuleKey), nullptr);
}

TEST_F(SoundStateTest, PresetsAreMergedByTheFilterAndDroppedByTheRestoreFilter) {
  SoundObjectRecord preset;
  preset.id = MakeSoundId(kBankBgm, 8);
  preset.label = "preset";
  Bytes payload = fixture::SoundPayload({preset}, {});
  ASSERT_TRUE(manager->LoadFromBuffer(payload, nullptr, nullptr));
  ASSERT_NE(manager->FindPreset(preset.id), nullptr);
  EXPECT_EQ(manager->FindPreset(preset.id)->task, nullptr);
  // Without a filter a second copy of the same preset is one too many.
  Bytes twice = fixture::SoundPayload({preset, preset}, {});
  TraceRecorder traces;
  EXPECT_FALSE(manager->LoadFromBuffer(twice, nullptr, nullptr));
  EXPECT_EQ(manager->GetPresetCount(), 1u);
  RestoreFilterParam param{4, 1000};
  ASSERT_TRUE(manager->LoadFromBuffer(payload, RestoreSoundObjectFilter, &param));
  EXPECT_EQ(manager->GetPresetCount(), 0u);
}

// Every defect is refused and the sounds that play now go on untouched.
TEST_F(SoundStateTest, ADamagedStateIsRefusedAndTheLiveSoundsStay) {
  SoundObjectRecord good;
  good.id = MakeSoundId(kBankBgm, 2);
  good.flags = SoundObject::kLoop | SoundObject::kPlaying;
  good.file = good.id;
  good.label = "BGM-1";
  good.modules.push_back(SoundModuleRecord{100, 1, 0, fixture::FadeState(0, 256, 1000, 0)});
  const Bytes payload = fixture::SoundPayload({}, {good});
  const Bytes block = fixture::SoundBlock(payload);
  auto flip = [](Bytes b, size_t at) {
    b[at] ^= 0x01;
    return b;
  };
  auto withObject = [](SoundObjectRecord r) { return fixture::SoundBlock(fixture::SoundPayload({}, {r})); };
  SoundObjectRecord badType = good;
  badType.modules[0].type = 101;
  SoundObjectRecord hugeModules = good;
  hugeModules.overrideCount = true;
  hugeModules.moduleCount = 0x40000000;
  SoundObjectRecord shortState = good;
  shortState.modules[0].state.resize(12);
  SoundObjectRecord unknownType = good;
  unknownType.modules[0].type = 50;
  const size_t objc = 10 + 10 + 10;  // block header, "AdPr" header, "AdvO" header
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"block tag", [&] {
         Bytes b = block;
         b[0] = 'X';
         return b;
       }()},
      {"block header CRC", flip(block, 8)},
      {"length past the end", [&] {
         Bytes b = block;
         b[4] = 0xFF;
         b[5] = 0xFF;
         return b;
       }()},
      {"payload byte", flip(block, objc + 8)},
      {"trailer CRC", flip(block, block.size() - 1)},
      {"truncated", Bytes(block.begin(), block.end() - 3)},
      {"OBJC record CRC", fixture::SoundBlock(flip(payload, 20 + 30))},
      {"object count beyond the bytes", fixture::SoundBlock(fixture::SoundPayload({}, {good}, -1, 0x7FFFFFFF))},
      {"preset count beyond the bytes", fixture::SoundBlock(fixture::SoundPayload({}, {good}, 1000, -1))},
      {"module type 101", withObject(badType)},
      {"module type not registered", withObject(unknownType)},
      {"module count beyond the bytes", withObject(hugeModules)},
      {"module state short", withObject(shortState)},
      {"two objects of one id", fixture::SoundBlock(fixture::SoundPayload({}, {good, good}))},
  };
  // A valid block is read first, so the defects are known to be the cause.
  ASSERT_TRUE(ReadBlock(&holder, block));
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  ASSERT_TRUE(SeCommand(1, 3, true, 0, 0));
  SoundObject* bgm = Find(kBankBgm, 1);
  const std::vector<std::string> live = Describe(manager);
  const std::string bgmPlayer = static_cast<fake::Player*>(bgm->GetPlayer())->name + ".";
  const std::string sePlayer = static_cast<fake::Player*>(Find(kBankSe, 3)->GetPlayer())->name + ".";
  for (const Case& c : cases) {
    output.calls.clear();
    TraceRecorder traces;
    EXPECT_FALSE(ReadBlock(manager, c.bytes)) << c.what;
    EXPECT_TRUE(traces.Contains("error.")) << c.what;
    EXPECT_EQ(Describe(manager), live) << c.what;
    EXPECT_EQ(Find(kBankBgm, 1), bgm) << c.what;
    EXPECT_EQ(output.Count(bgmPlayer), 0u) << c.what;
    EXPECT_EQ(output.Count(sePlayer), 0u) << c.what;
    EXPECT_TRUE(bgm->IsStreamRunning()) << c.what;
    EXPECT_FALSE(bgm->task->IsSuspended()) << c.what;
  }
  // The same payload defects through a holder and CopyState.
  for (const Case& c : cases) {
    if (!ReadBlock(&holder, c.bytes)) continue;  // the block itself is bad
    EXPECT_FALSE(manager->CopyState(&holder, nullptr, nullptr)) << c.what;
    EXPECT_EQ(Describe(manager), live) << c.what;
  }
}

}  // namespace
