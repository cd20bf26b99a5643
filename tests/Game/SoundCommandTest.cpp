/*
 * Runs the script-level sound commands against a live manager with a recording player, and checks
 * their result, the lines the player logged and the objects left behind. The first argument of a
 * command picks the operation: 1 plays, 2 sets the volume, 0 stops. Fades move only while frames
 * run, so tests that step time call Adopt() first to let the new tasks join. The last test does
 * without the fixture because it needs a program with no sound manager.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "SoundFixture.h"

namespace {

class SoundCommandTest : public SoundFixture {
 protected:
  // Script numbers count from 1 and ids from 0, with the bank in the top byte: voice 34 is looked
  // up as 0x02000021. The result is null when no such object exists.
  SoundObject* Find(u32 bank, u32 number) { return manager->FindObject(MakeSoundId(bank, number)); }
};

// One command on a fresh manager: its result, what the player was asked,
// and the state of the object it names.
TEST_F(SoundCommandTest, CommandsOpenTheirBankEntryAtTheirTypeVolume) {
  // Play hands the volume to the buffer twice before it opens (once with the
  // new volume, once with pan), then once more before it starts the player.
  struct Case {
    const char* what;
    // Runs later, inside the loop, once the objects of the row before are gone.
    std::function<bool()> run;
    bool result;
    std::vector<std::string> calls;  // open, volume and play lines, in order
    u32 bank, number;
    i32 volume;   // object volume, -1: no object
    // GetSoundStatus afterwards: 0 no such object, 1 not playing, 2 playing, 3 playing with a fade
    // attached.
    i32 status;
  };
  // Only the voice row names character 3, so this lowers that row alone.
  settings.charaVolumes[3] = 128;
  // The last three rows log nothing. A volume for a missing sound is ignored and still succeeds,
  // while playing number 0 or an unknown operation fails.
  const std::vector<Case> cases = {
      {"bgm 3 looping", [] { return BgmCommand(1, 3, true, 0, 0); }, true,
       {"p1.volume -1170", "p1.volume -1170", "p1.open HD\\BM0000.bin:2 loop", "p1.volume -1170", "p1.play"}, kBankBgm, 3, 256, 2},
      // Effect 261: file (260 >> 8) = 1, entry 260 & 255 = 4; the SE volume 140.
      {"se 261 once", [] { return SeCommand(1, 261, false, 0, 0); }, true,
       {"p1.volume -1041", "p1.volume -1041", "p1.open HD\\K0001.bin:4", "p1.volume -1041", "p1.play"}, kBankSe, 261, 256, 2},
      // Voice of character 3: 240 x 128 / 255 = 120.
      {"voice 34 of character 3", [] { return VoiceCommand(1, 34, 3, false, 0); }, true,
       {"p1.volume -1309", "p1.volume -1309", "p1.open CD\\BV0000.bin:33", "p1.volume -1309", "p1.play"}, kBankVoice, 34, 256, 2},
      // A fade-in starts a new object from volume 0: silent at first.
      {"bgm 1 fading in", [] { return BgmCommand(1, 1, true, 500, 0); }, true,
       {"p1.volume -10000", "p1.volume -10000", "p1.open HD\\BM0000.bin:0 loop", "p1.volume -10000", "p1.play"}, kBankBgm, 1, 0, 3},
      {"volume of a missing bgm", [] { return SoundCommand(2, 5, 0, false, 0, 100, kBankBgm); }, true, {}, kBankBgm,
       5, -1, 0},
      {"play number 0", [] { return SoundCommand(1, 0, 0, false, 0, 256, kBankSe); }, false, {}, kBankSe, 0, -1, 1},
      {"unknown op", [] { return SoundCommand(3, 1, 0, false, 0, 256, kBankSe); }, false, {}, kBankSe, 1, -1, 0},
  };
  for (const Case& c : cases) {
    // Deleting objects can log lines too, as their players close, so the log is cleared after this
    // and not before. Each row then starts with a new object at its starting volume.
    manager->DeleteAllObjects();
    output.calls.clear();
    EXPECT_EQ(c.run(), c.result) << c.what;
    // Player names depend on how many were made before: compare from the dot.
    std::vector<std::string> got, want;
    // Stop and close lines are left out here; their order has a test of its own below.
    for (const std::string& line : output.calls)
      if (line.find(".open") != std::string::npos || line.find(".volume") != std::string::npos ||
          line.find(".play") != std::string::npos)
        got.push_back(line.substr(line.find('.')));
    for (const std::string& l : c.calls) want.push_back(l.substr(l.find('.')));
    EXPECT_EQ(got, want) << c.what;
    // Number 0 means the whole bank and has no id of its own, so it is not looked up.
    SoundObject* object = c.number ? Find(c.bank, c.number) : nullptr;
    if (c.volume < 0) {
      EXPECT_EQ(object, nullptr) << c.what;
    } else {
      ASSERT_NE(object, nullptr) << c.what;
      EXPECT_EQ(object->GetVolume(), c.volume) << c.what;
    }
    // For number 0 this asks about the whole bank, which is why that row expects 1 (nothing
    // playing) although no object exists.
    EXPECT_EQ(GetSoundStatus(static_cast<i32>(c.number), c.bank), c.status) << c.what;
  }
}

TEST_F(SoundCommandTest, TheMissingObjectTextNamesTheId) {
  TraceRecorder traces;
  EXPECT_TRUE(SoundCommand(2, 5, 0, false, 0, 100, kBankBgm));
  // The text carries the id, not the script number: bgm 5 is id 4 in bank 0.
  EXPECT_TRUE(traces.Contains("SoundObject 4 は存在していません。コマンドを無視します。"));
}

TEST_F(SoundCommandTest, PlayingTheSameSoundAgainOnlyResetsItsVolume) {
  ASSERT_TRUE(BgmCommand(1, 2, true, 0, 0));
  ASSERT_TRUE(BgmCommand(2, 2, false, 400, 64));  // a fade towards 64
  SoundObject* object = Find(kBankBgm, 2);
  // The attached fade is what turns the status from 2 to 3.
  ASSERT_TRUE(object && object->FindModule(kFadeModuleKey));
  EXPECT_EQ(GetSoundStatus(2, kBankBgm), 3);
  output.calls.clear();
  ASSERT_TRUE(BgmCommand(1, 2, true, 0, 0));
  EXPECT_EQ(output.Count(".open"), 0u);
  EXPECT_EQ(output.Count(".stop"), 0u);
  // No frame has run, so the volume had not yet left 256. The missing fade module and the status
  // back at 2 are what show that the fade towards 64 was dropped.
  EXPECT_EQ(object->GetVolume(), 256);
  EXPECT_EQ(object->FindModule(kFadeModuleKey), nullptr);
  EXPECT_EQ(GetSoundStatus(2, kBankBgm), 2);
  // Asked with another loop flag, it starts again from the beginning
  // (its own loop flag stays).
  ASSERT_TRUE(BgmCommand(1, 2, false, 0, 0));
  // The log was last cleared before the previous play, which opened nothing, so this one open
  // belongs to the changed loop flag.
  EXPECT_EQ(output.Count(".open"), 1u);
  EXPECT_TRUE(object->IsLoop());
}

TEST_F(SoundCommandTest, AForcedPlayStopsTheStreamBeforeItOpensAgain) {
  ASSERT_TRUE(BgmCommand(1, 2, true, 0, 0));
  SoundObject* object = Find(kBankBgm, 2);
  ASSERT_TRUE(object);
  // The player's name begins each of its log lines and serves as the filter below.
  const std::string name = static_cast<fake::Player*>(object->GetPlayer())->name;
  output.calls.clear();
  // The last argument forces the restart. Without it, the same file with the same loop flag would
  // only have its volume reset.
  ASSERT_TRUE(PlaySound(manager, object->GetId(), object->GetId(), 0, 0, true, true));
  std::vector<std::string> order;
  for (const std::string& line : output.Matching(name + "."))
    if (line.find(".volume") == std::string::npos) order.push_back(line.substr(name.size()));
  EXPECT_EQ(order, (std::vector<std::string>{".stop", ".close", ".open HD\\BM0000.bin:1 loop", ".play"}));
  // Another file for the same object also starts it afresh.
  output.calls.clear();
  // Not forced this time: the different file is reason enough. The object keeps its id for music 2
  // and now holds the file of music 6, which is entry 5.
  ASSERT_TRUE(PlaySound(manager, object->GetId(), MakeSoundId(kBankBgm, 6), 0, 0, true, false));
  EXPECT_EQ(output.Count(name + ".open HD\\BM0000.bin:5 loop"), 1u);
  EXPECT_EQ(object->GetFile(), MakeSoundId(kBankBgm, 6));
}

TEST_F(SoundCommandTest, SetVolumeAtOnceOrByAFade) {
  ASSERT_TRUE(SeCommand(1, 7, true, 0, 0));
  ASSERT_TRUE(SeCommand(2, 7, false, 0, 300));
  SoundObject* object = Find(kBankSe, 7);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->GetVolume(), 256);  // clamped
  ASSERT_TRUE(SeCommand(2, 7, false, 0, 100));
  EXPECT_EQ(object->GetVolume(), 100);
  ASSERT_TRUE(SeCommand(2, 7, false, 1000, 200));
  // This frame lasts 0 ms, so the fade has run exactly 300 ms after the three frames below.
  Adopt();
  Frame(100);
  Frame(100);
  Frame(100);
  // 300 x 256 / 1000 = 76; 76 x 100 >> 8 = 29.
  EXPECT_EQ(object->GetVolume(), 129);
  // A fade begun by a volume command does not stop the sound when it runs, unlike one begun by a
  // stop command.
  EXPECT_TRUE(object->IsPlaying());
}

TEST_F(SoundCommandTest, StopBankStopsEveryEffectAtOnceAndLeavesTheMusic) {
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  ASSERT_TRUE(SeCommand(1, 1, true, 0, 0));
  ASSERT_TRUE(SeCommand(1, 2, false, 0, 0));
  Adopt();
  EXPECT_EQ(GetSoundStatus(0, kBankSe), 2);
  // Operation 0 with number 0 and no fade time stops the whole bank at once.
  ASSERT_TRUE(SoundCommand(0, 0, 0, false, 0, 0, kBankSe));
  // The stopped objects stay in the manager until the next frame, so they can still be looked up
  // and read here.
  EXPECT_FALSE(Find(kBankSe, 1)->IsPlaying());
  EXPECT_FALSE(Find(kBankSe, 2)->IsPlaying());
  EXPECT_TRUE(Find(kBankBgm, 1)->IsPlaying());
  EXPECT_EQ(GetSoundStatus(0, kBankSe), 1);
  Frame(16);
  EXPECT_EQ(Find(kBankSe, 1), nullptr);
  EXPECT_EQ(Find(kBankSe, 2), nullptr);
  EXPECT_TRUE(IsBgmPlaying(0));
  EXPECT_FALSE(IsSePlaying(0));
}

TEST_F(SoundCommandTest, StopWithAFadeEndsTheSoundWhenTheFadeArrives) {
  ASSERT_TRUE(BgmCommand(1, 5, true, 0, 0));
  ASSERT_TRUE(BgmCommand(0, 5, false, 300, 0));
  // While it fades out the music still counts as playing; only the status tells the difference.
  EXPECT_EQ(GetSoundStatus(5, kBankBgm), 3);
  EXPECT_TRUE(IsBgmPlaying(5));
  Adopt();
  Frame(100);
  Frame(100);
  EXPECT_TRUE(Find(kBankBgm, 5)->IsPlaying());
  Frame(100);  // the fade arrives and stops it
  // The frame that completes the fade stops the sound but keeps the object, giving status 1. The
  // frame after it removes the object, giving 0.
  ASSERT_NE(Find(kBankBgm, 5), nullptr);
  EXPECT_EQ(GetSoundStatus(5, kBankBgm), 1);
  Frame(100);
  EXPECT_EQ(GetSoundStatus(5, kBankBgm), 0);
}

TEST_F(SoundCommandTest, StatusOfABankWithoutAPlayingObjectIsStopped) {
  // Created but never started, so the bank holds an object that does not play.
  SoundObject* object = manager->CreateObject(MakeSoundId(kBankBgm, 9), 0, "kept");
  ASSERT_TRUE(object);
  EXPECT_EQ(GetSoundStatus(0, kBankBgm), 1);
  EXPECT_EQ(GetSoundStatus(9, kBankBgm), 1);
  // A negative number gives 0, like a missing sound. Asked as a whole, even an empty bank gives 1,
  // as the voice bank does below.
  EXPECT_EQ(GetSoundStatus(-1, kBankBgm), 0);
  EXPECT_EQ(GetSoundStatus(0, kBankVoice), 1);
}

TEST_F(SoundCommandTest, StopOtherVoicesFadesEveryVoiceButTheKeptOne) {
  ASSERT_TRUE(VoiceCommand(1, 10, 0, false, 0));
  ASSERT_TRUE(VoiceCommand(1, 11, 0, false, 0));
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  ASSERT_TRUE(StopOtherVoices(11, 400));
  EXPECT_EQ(GetSoundStatus(10, kBankVoice), 3);
  EXPECT_EQ(GetSoundStatus(11, kBankVoice), 2);
  EXPECT_EQ(GetSoundStatus(1, kBankBgm), 2);
  // No voice has number 0, so keeping 0 spares none of them. The music is in another bank and
  // stays at 2 both times.
  ASSERT_TRUE(StopOtherVoices(0, 400));
  EXPECT_EQ(GetSoundStatus(11, kBankVoice), 3);
  EXPECT_EQ(GetSoundStatus(1, kBankBgm), 2);
}

TEST(SoundIdTest, VoiceIdsSplitIntoCharacterAndNumber) {
  // The character is the id divided by 100000 and the number is the remainder: 1200034 gives 12
  // and 34, and 99999 still belongs to character 0.
  EXPECT_EQ(GetVoiceCharacter(1200034), 12u);
  EXPECT_EQ(GetVoiceNumber(1200034), 34u);
  EXPECT_EQ(GetVoiceCharacter(99999), 0u);
  EXPECT_EQ(MakeSoundId(kBankVoice, 34), 0x02000021u);
  EXPECT_EQ(MakeSoundId(kBankSe, 1), 0x01000000u);
}

TEST(SoundCommandWithoutManagerTest, EveryCommandFailsAndStatusIsNone) {
  // The test means something only with no context alive, so a fixture that failed to release its
  // own would show up here.
  ASSERT_EQ(GetSoundManager(), nullptr);
  TraceRecorder traces;
  EXPECT_FALSE(BgmCommand(1, 1, true, 0, 0));
  EXPECT_FALSE(StopOtherVoices(0, 400));
  EXPECT_EQ(GetSoundStatus(1, kBankBgm), 0);
  EXPECT_TRUE(traces.Contains("error."));
}

}  // namespace
