/*
 * Drives the music ducking with BGM and voice commands and hand-fed frame times, then checks the
 * fade position, the state and the resulting volume. While a voice record is registered the
 * position climbs towards the fade time; with no record left it runs back to 0, and the BGM type
 * volume is derived from it. InitVoicePlaybackFade comes first in each test, and
 * UpdateVoicePlaybackFade then advances the position. GetRawState gives the ducking's own state,
 * while GetVoicePlaybackFadeState gives 0 when there is no music to duck or a switch rules it out.
 */
#include <gtest/gtest.h>

#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "SoundFixture.h"

namespace {

class VoiceDuckingTest : public SoundFixture {
 protected:
  VoiceDuckingTest() {
    // BGM 130, ducked 100, 1000 ms: the defaults of the fake settings.
    settings.volumes[SoundSettings::kBgmVolume] = 130;
    settings.volumes[SoundSettings::kDuckedBgmVolume] = 100;
  }
  VoicePlaybackFade& Ducking() { return GetSoundContext()->Ducking(); }
  // Starts voice 34 of character 1 as the scenario does.
  void StartVoice(u32 number = 34) {
    ASSERT_TRUE(VoiceCommand(1, static_cast<i32>(number), 1, false, 0));
    AddVoicePlayback(100000 + number);
    ASSERT_TRUE(SetVoicePlaybackState(100000 + number, VoicePlaybackFade::kAutoRemove));
  }
  SoundObject* Bgm() { return manager->FindObject(MakeSoundId(kBankBgm, 1)); }
};

TEST_F(VoiceDuckingTest, MusicGoesDownWhileAVoicePlaysAndComesBackAfter) {
  ASSERT_TRUE(InitVoicePlaybackFade());
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  EXPECT_EQ(Bgm()->GetAttenuation(), -1170);
  EXPECT_EQ(GetVoicePlaybackFadeState(), VoicePlaybackFade::kIdle);
  StartVoice();
  EXPECT_EQ(GetVoicePlaybackFadeState(), VoicePlaybackFade::kFading);
  // (position, state, BGM type volume): volume + (((100 - 130) x factor) >> 10).
  struct Step {
    i32 position;
    u32 state;
    i32 volume;
  } down[] = {{100, 2, 127}, {200, 2, 124}, {300, 2, 121}, {400, 2, 118}, {500, 2, 115},
              {600, 2, 112}, {700, 2, 109}, {800, 2, 106}, {900, 2, 103}, {1000, 3, 100}};
  // At 100 of 1000 ms a factor of 102 gives -30 x 102 = -3060, and -3060 >> 10 = -3 because the
  // shift rounds down, hence 127. At 500 ms the factor 512 gives exactly -15, hence 115.
  for (const Step& s : down) {
    ASSERT_TRUE(UpdateVoicePlaybackFade(100));
    EXPECT_EQ(Ducking().GetPosition(), s.position);
    EXPECT_EQ(GetVoicePlaybackFadeState(), s.state);
    EXPECT_EQ(manager->GetTypeVolume(kBankBgm, 0), s.volume) << s.position;
  }
  EXPECT_EQ(Bgm()->GetAttenuation(), -1626);  // ApplyVolumes followed the level
  ASSERT_TRUE(UpdateVoicePlaybackFade(100));    // still lowered while the voice plays
  EXPECT_EQ(GetVoicePlaybackFadeState(), VoicePlaybackFade::kLowered);

  // The voice ends: its record goes by itself and the music comes back.
  ASSERT_TRUE(VoiceCommand(0, 34, 0, false, 0));
  // A single update drops the record of the finished voice and also moves the position back from
  // 1000 to 500, so the volume is already halfway up.
  ASSERT_TRUE(UpdateVoicePlaybackFade(500));
  EXPECT_EQ(Ducking().GetRecordCount(), 0u);
  EXPECT_EQ(GetVoicePlaybackFadeState(), VoicePlaybackFade::kFading);
  EXPECT_EQ(manager->GetTypeVolume(kBankBgm, 0), 115);
  EXPECT_EQ(Bgm()->GetAttenuation(), -1383);
  ASSERT_TRUE(UpdateVoicePlaybackFade(500));
  EXPECT_EQ(GetVoicePlaybackFadeState(), VoicePlaybackFade::kIdle);
  EXPECT_EQ(Bgm()->GetAttenuation(), -1170);
  ClearVoicePlaybackFade();
  EXPECT_EQ(Ducking().GetRawState(), 0u);
}

// Both directions share the state kFading, so the turn shows in the position: it falls from 1000
// to 700 while no record is left, then climbs from there to 800 once voice 2 is registered,
// without a jump.
TEST_F(VoiceDuckingTest, AVoiceDuringTheWayUpTurnsTheFadeAround) {
  ASSERT_TRUE(InitVoicePlaybackFade());
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  StartVoice(1);
  UpdateVoicePlaybackFade(1000);
  RemoveVoicePlayback(100001);
  EXPECT_EQ(Ducking().GetRawState(), VoicePlaybackFade::kFading);  // 3 becomes 2 at once
  UpdateVoicePlaybackFade(300);
  EXPECT_EQ(Ducking().GetPosition(), 700);
  StartVoice(2);
  UpdateVoicePlaybackFade(100);
  EXPECT_EQ(Ducking().GetPosition(), 800);
}

// The switch does not stop the fade itself. The position still runs to 500, but the volume stays
// at 130 and the reported state is 0.
TEST_F(VoiceDuckingTest, WithTheDuckSwitchOffTheMusicKeepsItsVolume) {
  settings.SetSoundOn(SoundSettings::kVoiceBgmFade, false);
  ASSERT_TRUE(InitVoicePlaybackFade());
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  StartVoice();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(UpdateVoicePlaybackFade(100));
  EXPECT_EQ(Ducking().GetRawState(), VoicePlaybackFade::kFading);
  EXPECT_EQ(Ducking().GetPosition(), 500);
  EXPECT_EQ(manager->GetTypeVolume(kBankBgm, 0), 130);
  EXPECT_EQ(Bgm()->GetAttenuation(), -1170);
  EXPECT_EQ(GetVoicePlaybackFadeState(), 0u);
}

TEST_F(VoiceDuckingTest, ANewFadeTimeRescalesThePositionSoTheLevelStays) {
  ASSERT_TRUE(InitVoicePlaybackFade());
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  StartVoice();
  UpdateVoicePlaybackFade(500);
  EXPECT_EQ(manager->GetTypeVolume(kBankBgm, 0), 115);
  settings.fadeTime = 2000;
  // A frame of 0 ms is enough to take up the new setting. 500 x 2000 / 1000 = 1000 is again half
  // of the fade, so the volume does not jump.
  UpdateVoicePlaybackFade(0);
  EXPECT_EQ(Ducking().GetPosition(), 1000);
  EXPECT_EQ(Ducking().GetFadeTime(), 2000);
  EXPECT_EQ(manager->GetTypeVolume(kBankBgm, 0), 115);
}

// A fade time of 0 leaves nothing to rescale from: the position starts at 0.
TEST_F(VoiceDuckingTest, AnOldFadeTimeOfZeroIsNotDividedBy) {
  settings.fadeTime = 0;
  ASSERT_TRUE(InitVoicePlaybackFade());
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  StartVoice();
  EXPECT_TRUE(UpdateVoicePlaybackFade(100));  // no time: nothing moves
  EXPECT_EQ(Ducking().GetPosition(), 0);
  EXPECT_EQ(manager->GetTypeVolume(kBankBgm, 0), 130);
  settings.fadeTime = 1000;
  // This update takes up the new fade time and still counts its own 100 ms, which gives the same
  // 127 as the first step of a normal fade.
  EXPECT_TRUE(UpdateVoicePlaybackFade(100));
  EXPECT_EQ(Ducking().GetFadeTime(), 1000);
  EXPECT_EQ(Ducking().GetPosition(), 100);
  EXPECT_EQ(manager->GetTypeVolume(kBankBgm, 0), 127);
}

TEST_F(VoiceDuckingTest, RecordsAreKeptOncePerVoice) {
  ASSERT_TRUE(InitVoicePlaybackFade());
  // Created after the init so that the errors counted come from the calls below: one for the
  // duplicate, then one each for removing and for setting a voice that has no record.
  TraceRecorder traces;
  AddVoicePlayback(100034);
  AddVoicePlayback(100034);
  EXPECT_EQ(Ducking().GetRecordCount(), 1u);
  EXPECT_EQ(traces.Count("error."), 1u);
  RemoveVoicePlayback(200001);
  EXPECT_FALSE(SetVoicePlaybackState(200001, 2));
  EXPECT_EQ(traces.Count("error."), 3u);
  // More voices than the pool holds still register.
  for (u32 i = 1; i <= 12; ++i) AddVoicePlayback(300000 + i);
  EXPECT_EQ(Ducking().GetRecordCount(), 13u);
  // The voice switch off registers nothing.
  settings.SetSoundOn(SoundSettings::kVoice, false);
  AddVoicePlayback(400001);
  EXPECT_EQ(Ducking().GetRecordCount(), 13u);
}

TEST_F(VoiceDuckingTest, ALongFrameCountsAsOneHundredSeconds) {
  // The fade time is longer than the cap, so the position stops at 100000 because of the cap and
  // not because the fade is over; the state is therefore still fading.
  settings.fadeTime = 200000;
  ASSERT_TRUE(InitVoicePlaybackFade());
  AddVoicePlayback(100001);
  ASSERT_TRUE(UpdateVoicePlaybackFade(250000));
  EXPECT_EQ(Ducking().GetPosition(), 100000);
  EXPECT_EQ(Ducking().GetRawState(), VoicePlaybackFade::kFading);
}

// The reported state is worked out at the time of the call. Starting the BGM turns 0 into kFading
// with no update in between, and switching the music off turns it back to 0.
TEST_F(VoiceDuckingTest, TheStateIsNoneWithoutMusicOrWithTheMusicSwitchOff) {
  ASSERT_TRUE(InitVoicePlaybackFade());
  AddVoicePlayback(100001);
  EXPECT_EQ(GetVoicePlaybackFadeState(), 0u);  // no BGM plays
  ASSERT_TRUE(BgmCommand(1, 1, true, 0, 0));
  EXPECT_EQ(GetVoicePlaybackFadeState(), VoicePlaybackFade::kFading);
  settings.SetSoundOn(SoundSettings::kBgm, false);
  EXPECT_EQ(GetVoicePlaybackFadeState(), 0u);
}

class SilentDuckingTest : public SoundFixture {
 protected:
  SilentDuckingTest() : SoundFixture(0) {}
};

// A voice is registered, yet 500 ms leave the position at 0. The BGM command still reports
// success, so callers need no special case for missing sound, but it opens nothing on the output.
TEST_F(SilentDuckingTest, WithoutSoundNothingMovesAndEveryTypeIsMuted) {
  ASSERT_TRUE(InitVoicePlaybackFade());
  AddVoicePlayback(100001);
  EXPECT_TRUE(UpdateVoicePlaybackFade(500));
  EXPECT_EQ(GetSoundContext()->Ducking().GetPosition(), 0);
  EXPECT_EQ(GetVoicePlaybackFadeState(), 0u);
  for (u32 type = 0; type < 4; ++type) EXPECT_TRUE(manager->IsTypeMuted(type)) << type;
  EXPECT_FALSE(manager->IsTypeMuted(9));  // not registered
  // Forgets earlier calls so that the count below covers just the BGM command.
  output.calls.clear();
  EXPECT_TRUE(BgmCommand(1, 1, true, 0, 0));
  EXPECT_EQ(output.Count(".open"), 0u);
}

}  // namespace
