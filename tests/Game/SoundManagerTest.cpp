/*
 * Checks what a sound manager accepts, how it finds its objects and how it lets them go. A manager
 * initialised with false is a holder that needs no task controller and cannot make objects; a live
 * one needs a controller, because each object it creates gets a task there. The fixture supplies
 * the live manager, and the tests add further managers where a refusal or an empty registry is
 * wanted.
 */
#include <gtest/gtest.h>

#include <string>

#include "Game/SoundControl/SoundObjectScript.h"
#include "SoundFixture.h"

namespace {

class SoundManagerTest : public SoundFixture {};

// These two only give the registrations a function that is not null; their results play no part in
// the checks.
bool OpenNothing(u32, StreamPlayer*, char*) { return false; }
i32 NoVolume(u32, i32) { return 0; }

TEST_F(SoundManagerTest, RegistrationsAreRefusedForBadIdsNamesAndRepeats) {
  SoundManager m;
  ASSERT_TRUE(m.Init(nullptr, false));
  TraceRecorder traces;
  // The rows run in order, so the second 5 fails because the first took the id. Ids must fit in 0
  // to 255 and names in 15 characters; a null name is accepted and replaced by a made-up one such
  // as "Bank6".
  struct Case {
    u32 id;
    const char* name;
    bool withFunction;
    bool ok;
  } cases[] = {{5, "Music", true, true},   {5, "Again", true, false},        {256, "Big", true, false},
               {6, nullptr, true, true},   {7, "SixteenCharsLong", true, false}, {8, "FifteenCharsLng", true, true},
               {9, "NoFunction", false, false}};
  for (const Case& c : cases) {
    // Banks and volume types are registered separately under the same rules, so one id can be used
    // once in each.
    EXPECT_EQ(m.RegisterBank(c.id, c.name, c.withFunction ? OpenNothing : nullptr), c.ok) << c.id;
    EXPECT_EQ(m.RegisterVolumeType(c.id, c.name, c.withFunction ? NoVolume : nullptr), c.ok) << c.id;
  }
  EXPECT_STREQ(m.GetBankName(5), "Music");
  EXPECT_STREQ(m.GetBankName(6), "Bank6");
  EXPECT_STREQ(m.GetVolumeTypeName(6), "Type6");
  EXPECT_STREQ(m.GetBankName(8), "FifteenCharsLng");
  // A refused registration leaves nothing behind: 7 failed for its long name and reads like an id
  // never used.
  EXPECT_STREQ(m.GetBankName(7), "not registered");
  EXPECT_STREQ(m.GetVolumeTypeName(200), "not registered");
  EXPECT_FALSE(m.RegisterModuleType(3, nullptr));
  EXPECT_TRUE(traces.Contains("error."));
}

TEST_F(SoundManagerTest, TheLiveManagerKnowsTheFourBanksAndTypes) {
  const char* names[] = {"BGM", "SE", "Voice", "CgVoice"};
  for (u32 id = 0; id < 4; ++id) {
    EXPECT_STREQ(manager->GetBankName(id), names[id]);
    EXPECT_STREQ(manager->GetVolumeTypeName(id), names[id]);
  }
  // Voices: 0 when the character's voice is off, else voice x character / 255.
  settings.charaVolumes[2] = 100;
  // 24000 / 255 gives 94 in integer division.
  EXPECT_EQ(manager->GetTypeVolume(kBankVoice, 2), 240 * 100 / 255);
  settings.charaOn &= ~(1u << 2);
  EXPECT_EQ(manager->GetTypeVolume(kBankVoice, 2), 0);
  // The CgVoice type ignores both the character's switch and its volume, so it still gives the
  // full 240.
  EXPECT_EQ(manager->GetTypeVolume(kBankCgVoice, 2), 240);
  EXPECT_EQ(manager->GetTypeVolume(kBankSe, 0), 140);
  // Muting through a type switches its setting.
  EXPECT_TRUE(manager->SetTypeMuted(kBankCgVoice, true));
  // Voice and CgVoice share one switch, so muting either mutes both, and unmuting works the same
  // way.
  EXPECT_FALSE(settings.IsSoundOn(SoundSettings::kVoice));
  EXPECT_TRUE(manager->IsTypeMuted(kBankVoice));
  EXPECT_TRUE(manager->SetTypeMuted(kBankVoice, false));
  EXPECT_FALSE(manager->IsTypeMuted(kBankCgVoice));
  // Type 9 is not registered: muting it fails and its volume reads as 0.
  EXPECT_FALSE(manager->SetTypeMuted(9, true));
  EXPECT_EQ(manager->GetTypeVolume(9, 0), 0);
}

TEST_F(SoundManagerTest, ObjectsAreFoundByIdAndAnIdIsTakenOnce) {
  // Created out of id order, so the lookups below cannot succeed by creation order alone.
  SoundObject* a = manager->CreateObject(0x01000003, 0, "SE-3");
  SoundObject* b = manager->CreateObject(0x00000001, 0, nullptr);
  SoundObject* c = manager->CreateObject(0x02000007, 0, "Voice-7");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b->GetLabel(), "unknown");
  EXPECT_EQ(manager->FindObject(0x02000007), c);
  EXPECT_EQ(manager->FindObject(0x01000003), a);
  EXPECT_EQ(manager->FindObject(0x00000001), b);
  EXPECT_EQ(manager->FindObject(0x00000002), nullptr);
  // The task name shows the id in decimal: 0x01000003 is 16777219.
  EXPECT_STREQ(a->task->GetName(), "AdvSound-16777219[\"SE-3\"]");
  EXPECT_TRUE(a->task->GetFlags() & GameTask::kSurvivePush);
  EXPECT_FALSE(a->task->IsVisible());

  TraceRecorder traces;
  // A taken id gives null and leaves the existing label alone. With kReplaceName the existing
  // object comes back renamed, and the count stays at 3.
  EXPECT_EQ(manager->CreateObject(0x01000003, 0, "again"), nullptr);
  EXPECT_STREQ(a->task->GetName(), "AdvSound-16777219[\"SE-3\"]");
  EXPECT_EQ(manager->CreateObject(0x01000003, SoundManager::kReplaceName, "again"), a);
  EXPECT_STREQ(a->task->GetName(), "AdvSound-16777219[\"again\"]");
  EXPECT_EQ(manager->GetObjectCount(), 3u);

  // Creating an object ends an iteration in progress.
  EXPECT_NE(manager->FirstObject(), nullptr);
  ASSERT_TRUE(manager->CreateObject(0x01000009, 0, "SE-9"));
  // Code that creates objects inside such a loop has to start over with FirstObject(), as done
  // next.
  EXPECT_EQ(manager->NextObject(), nullptr);
  u32 seen = 0;
  for (SoundObject* o = manager->FirstObject(); o; o = manager->NextObject()) ++seen;
  EXPECT_EQ(seen, 4u);

  // Another manager's object is not deleted here.
  SoundObject stranger;
  EXPECT_FALSE(manager->DeleteObject(&stranger));
  EXPECT_TRUE(manager->DeleteObject(a));
  EXPECT_EQ(manager->FindObject(0x01000003), nullptr);
  Adopt();  // the killed task is released without coming back to the manager
  // Still three, so the object removed by DeleteObject() is not counted off a second time when its
  // task goes.
  EXPECT_EQ(manager->GetObjectCount(), 3u);
}

TEST_F(SoundManagerTest, AHolderCannotMakeObjectsAndNeedsNoController) {
  SoundManager holder;
  ASSERT_TRUE(holder.Init(nullptr, false));
  SoundManager live;
  TraceRecorder traces;
  // A live manager without a controller is refused at Init().
  EXPECT_FALSE(live.Init(nullptr, true));
  EXPECT_EQ(holder.CreateObject(1, 0, "x"), nullptr);
  EXPECT_TRUE(traces.Contains("error."));
  EXPECT_FALSE(CreateSoundContext(&output, &settings, 1));  // one context at a time
}

TEST_F(SoundManagerTest, ReleasingTheControllerFirstDeletesTheObjectsThroughTheirTasks) {
  ASSERT_TRUE(manager->CreateObject(0x01000001, 0, "SE-1"));
  ASSERT_TRUE(manager->CreateObject(0x01000002, 0, "SE-2"));
  Adopt();
  // The reverse of the usual order: the controller goes first, and the manager must drop its
  // objects as their tasks are released, or it would keep pointers to them.
  tasks.controler.ReleaseAll();
  EXPECT_EQ(manager->GetObjectCount(), 0u);
}

}  // namespace
