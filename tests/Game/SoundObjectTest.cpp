/*
 * Follows single sound objects from creation through play, mute, failure and fade to their
 * removal. Play() opens the object's file through its bank and hands the attenuation to the
 * player, unless the sound type is muted. The object's task then checks it in each frame and
 * removes it once it has nothing left to play. That can happen inside Frame(), so the tests look
 * objects up again by id where one may be gone. Modules such as the fade are attached to an object
 * under a key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/SoundControl/Module/Asm_FX_Fade.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "LibApp/Crc16.h"
#include "SoundFixture.h"

namespace {

class SoundObjectTest : public SoundFixture {
 protected:
  // A BGM object of `number`, playing its own id as file.
  SoundObject* MakeBgm(u32 number, bool loop) {
    // Null if the id is already taken, so two live objects in one test need different numbers.
    SoundObject* object = manager->CreateObject(MakeSoundId(kBankBgm, number), 0, "BGM-test");
    if (!object) return nullptr;
    // Set before the first Play(), so that open and start failures land in Reports().
    SilenceReports(object);
    // With its own id as file, music 4 opens entry 3 of the bank file.
    object->SetFile(object->GetId());
    object->SetLoop(loop);
    object->SetVolume(256);
    return object;
  }
  fake::Player* PlayerOf(SoundObject* object) { return static_cast<fake::Player*>(object->GetPlayer()); }
};

TEST_F(SoundObjectTest, VolumeIsClampedAndBecomesTheBufferAttenuation) {
  ASSERT_TRUE(manager);
  SoundObject* object = MakeBgm(1, true);
  ASSERT_TRUE(object);
  struct Case {
    i32 given;
    i32 stored;
  } cases[] = {{300, 256}, {-5, 0}, {100, 100}, {256, 256}};
  // Stored volumes stay within 0 to 256, where 256 is full.
  for (const Case& c : cases) {
    object->SetVolume(c.given);
    EXPECT_EQ(object->GetVolume(), c.stored) << c.given;
  }
  // (256 x 128) >> 8 = 128 gives -1197; (128 x 255) >> 8 = 127 gives -1210.
  settings.volumes[0] = 128;
  // The object volume is scaled by the type volume first, and the result v agrees with 4000 x
  // log10(v / 255), cut towards zero: 128 gives -1197.3 and 127 gives -1210.9.
  object->SetVolume(256);
  EXPECT_EQ(object->GetAttenuation(), -1197);
  settings.volumes[0] = 255;
  object->SetVolume(128);
  EXPECT_EQ(object->GetAttenuation(), -1210);
  // A playing object hands a new volume to its buffer at once.
  ASSERT_TRUE(object->Play());
  output.calls.clear();
  object->SetVolume(256);
  // Both volumes are full here: (256 x 255) >> 8 = 255, which is attenuation 0.
  EXPECT_EQ(output.Matching(".volume"), (std::vector<std::string>{"p1.volume 0"}));
}

TEST_F(SoundObjectTest, PlayOpensTheBankEntryOnceAndDoesNotRestartAPlayingSound) {
  SoundObject* object = MakeBgm(4, true);
  ASSERT_TRUE(object);
  output.calls.clear();
  ASSERT_TRUE(object->Play());
  // The second call succeeds but must neither open nor start the player again.
  ASSERT_TRUE(object->Play());
  EXPECT_EQ(output.Matching(".open"), (std::vector<std::string>{"p1.open HD\\BM0000.bin:3 loop"}));
  EXPECT_EQ(output.Count(".play"), 1u);
  // The number in brackets is the entry within the bank file.
  EXPECT_EQ(object->GetOpenedLabel(), "HD\\BM0000.bin(3)");
  EXPECT_TRUE(object->IsPlaying());
  EXPECT_TRUE(object->IsStreamRunning());
}

TEST_F(SoundObjectTest, AMutedOneShotPlaysNothingAndIsGoneAfterTheNextFrame) {
  settings.SetSoundOn(SoundSettings::kBgm, false);
  SoundObject* object = MakeBgm(2, false);
  ASSERT_TRUE(object);
  output.calls.clear();
  // Being muted is not a failure: Play() returns true and opens nothing.
  EXPECT_TRUE(object->Play());
  EXPECT_EQ(output.Count(".open"), 0u);
  EXPECT_EQ(manager->GetObjectCount(), 1u);
  // The task only joins the ring in this frame. It first runs in the next one, where a silent
  // sound that does not loop is removed.
  Adopt();
  EXPECT_EQ(manager->GetObjectCount(), 1u);
  Frame(16);
  EXPECT_EQ(manager->GetObjectCount(), 0u);
  EXPECT_EQ(manager->FindObject(MakeSoundId(kBankBgm, 2)), nullptr);
}

TEST_F(SoundObjectTest, AFileThatCannotBeOpenedMutesItsWholeType) {
  // Both objects below read from this bank file, so either one would fail to open.
  output.failOpen.insert("BM0000.bin");
  SoundObject* looping = MakeBgm(1, true);
  SoundObject* oneShot = MakeBgm(2, false);
  ASSERT_TRUE(looping && oneShot);
  // Kept apart because the object is gone by the time its id is needed.
  const u32 oneShotId = oneShot->GetId();
  // A failed open does not fail Play(). It is reported in two messages, and the switch of the
  // whole type goes off.
  EXPECT_TRUE(looping->Play());
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0], "ファイル \"HD\\BM0000.bin(0)\" を開けませんでした。");
  EXPECT_EQ(Reports()[1], "BGM をミュートにします。");
  EXPECT_FALSE(settings.IsSoundOn(SoundSettings::kBgm));
  // The type is muted now: the second object does not even try.
  output.calls.clear();
  EXPECT_TRUE(oneShot->Play());
  EXPECT_EQ(output.Count(".open"), 0u);
  Adopt();
  Frame(16);
  // The one-shot is removed; the looping one waits silently for the type.
  EXPECT_EQ(manager->FindObject(oneShotId), nullptr);
  ASSERT_EQ(manager->FindObject(looping->GetId()), looping);
  // Both steps come before the refresh: if the file still failed to open, the retry would mute the
  // type again.
  output.failOpen.clear();
  settings.SetSoundOn(SoundSettings::kBgm, true);
  EXPECT_TRUE(manager->RefreshPlayback());
  // The log was cleared after the failed attempt, so this start comes from the refresh.
  EXPECT_EQ(output.Count("p1.play"), 1u);
  EXPECT_TRUE(looping->IsStreamRunning());
}

TEST_F(SoundObjectTest, APlayerThatCannotStartReportsAndMutes) {
  output.failPlay = true;
  SoundObject* object = MakeBgm(1, true);
  ASSERT_TRUE(object);
  // Here the file opens but the player does not start. The outcome is the same as for a failed
  // open, with another first message.
  EXPECT_TRUE(object->Play());
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0], "ファイル \"HD\\BM0000.bin(0)\" の再生を開始できませんでした。");
  EXPECT_EQ(Reports()[1], "BGM をミュートにします。");
  EXPECT_FALSE(settings.IsSoundOn(SoundSettings::kBgm));
  // Only the type that failed is muted; effects stay on.
  EXPECT_TRUE(settings.IsSoundOn(SoundSettings::kSe));
}

TEST_F(SoundObjectTest, RefreshPlaybackStopsAMutedTypeAndRestartsItWhenUnmuted) {
  SoundObject* object = MakeBgm(1, true);
  ASSERT_TRUE(object && object->Play());
  settings.SetSoundOn(SoundSettings::kBgm, false);
  output.calls.clear();
  EXPECT_TRUE(manager->RefreshPlayback());
  EXPECT_EQ(output.Count("p1.stop"), 1u);
  // IsStreamRunning() tells whether the player runs now, IsPlaying() whether the sound is meant
  // to. A mute changes only the first, and the refresh uses the second to know what to restart.
  EXPECT_FALSE(object->IsStreamRunning());
  EXPECT_TRUE(object->IsPlaying());  // still meant to play
  settings.SetSoundOn(SoundSettings::kBgm, true);
  EXPECT_TRUE(manager->RefreshPlayback());
  EXPECT_TRUE(object->IsStreamRunning());
}

TEST_F(SoundObjectTest, AnObjectEndsTheFrameAfterItsStreamEnds) {
  SoundObject* object = MakeBgm(3, false);
  ASSERT_TRUE(object && object->Play());
  Adopt();
  // An ordinary frame with the stream still running must leave the object in place.
  Frame(16);
  ASSERT_EQ(manager->GetObjectCount(), 1u);
  output.EndStreams();
  Frame(16);
  EXPECT_EQ(manager->GetObjectCount(), 0u);
  // A kept looping object stays after a stop.
  SoundObject* kept = MakeBgm(4, true);
  ASSERT_TRUE(kept);
  // The flag lets the object stay through frames in which it no longer plays.
  kept->flags |= SoundObject::kKeep;
  ASSERT_TRUE(kept->Play());
  kept->Stop(true);
  Adopt();
  Frame(16);
  EXPECT_EQ(manager->GetObjectCount(), 1u);
}

TEST_F(SoundObjectTest, AttachingUnderATakenKeyChangesNothing) {
  SoundObject* object = MakeBgm(1, true);
  ASSERT_TRUE(object);
  SoundModule* first = manager->CreateModule(FX_Fade::kTypeId);
  SoundModule* second = manager->CreateModule(0);
  ASSERT_TRUE(first && second);
  ASSERT_NE(object->AttachModule(1, first), nullptr);
  EXPECT_EQ(object->AttachModule(1, second), nullptr);
  EXPECT_EQ(object->AttachModule(2, first), nullptr);  // already attached
  EXPECT_EQ(object->GetModuleCount(), 1u);
  // Modules sit in two lists, by key and by order. A refused attach must not leave an entry in
  // either.
  EXPECT_EQ(KeyedList::Count(&object->modulesByOrder), 1u);
  EXPECT_EQ(object->FindModule(1), first);
  // The refused module got no owner, so it is still free.
  EXPECT_EQ(second->owner, nullptr);
  EXPECT_TRUE(object->DetachModule(first));
  // Detaching a module that is no longer attached is refused and does no harm.
  EXPECT_FALSE(object->DetachModule(first));
  EXPECT_EQ(KeyedList::Count(&object->modulesByOrder), 0u);
  // Neither module belongs to an object now, so the test destroys them itself.
  first->Destroy();
  second->Destroy();
}

// The fade by frames of 100 ms: Begin + ((((Progress x 256) / Time) x (End - Begin)) >> 8).
TEST_F(SoundObjectTest, AFadeOutStepsByTheExactIntegerRuleAndEndsTheSound) {
  // Taken now, since the object is gone by the last check.
  const u32 id = MakeSoundId(kBankBgm, 1);
  SoundObject* object = MakeBgm(1, false);
  ASSERT_TRUE(object && object->Play());
  // The last argument asks for a stop when the fade arrives at 0.
  ASSERT_TRUE(StartFade(manager, object, 1000, 0, true));
  // Starting a fade leaves the volume as it is, and so does the 0 ms frame below; only elapsed
  // time moves it.
  EXPECT_EQ(object->GetVolume(), 256);
  Adopt();
  EXPECT_EQ(object->GetVolume(), 256);
  // At 300 ms: 300 x 256 / 1000 = 76, times -256, >> 8 = -76, so 256 - 76 = 180. The division
  // drops its remainder, which is why the steps are 25 or 26.
  const i32 expected[] = {231, 205, 180, 154, 128, 103, 77, 52, 26};
  for (i32 v : expected) {
    Frame(100);
    EXPECT_EQ(object->GetVolume(), v);
    EXPECT_NE(object->FindModule(kFadeModuleKey), nullptr);
  }
  Frame(100);  // 1000 ms reached: End, stopped, the module destroyed
  EXPECT_EQ(object->GetVolume(), 0);
  EXPECT_FALSE(object->IsPlaying());
  EXPECT_EQ(object->FindModule(kFadeModuleKey), nullptr);
  // The object outlives the frame that stopped it, so its volume and state could still be read
  // above.
  EXPECT_EQ(manager->FindObject(id), object);
  Frame(100);  // no longer playing: the object ends
  EXPECT_EQ(manager->FindObject(id), nullptr);
}

}  // namespace
