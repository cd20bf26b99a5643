/*
 * Drives the system sounds and the sound helpers against a fake output that logs each call as
 * text, so most checks compare log lines and their order. Loading decodes six entries into slots
 * of three buffer copies each. A request only notes a slot number, and the flush at the end of the
 * frame plays it and clears it, whereas PlayStaticSe and StopStaticSe act at once. The later tests
 * cover volume conversion, the volume slider, error texts and playing an entry from a pack file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/SoundControl/StaticSe.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Platform/DialogWindow.h"
#include "SoundFixture.h"
#include "support/TraceCapture.h"

namespace {

class SystemSoundTest : public SoundFixture {
 protected:
  StaticSe& Se() { return GetSoundContext()->SystemSe(); }
  // The copies of slot n by name.
  std::vector<std::string> CopyNames(u32 n) {
    std::vector<std::string> names;
    // The cast holds because the buffers here come from the fake output. The names let a test tell
    // which copy of a slot was used.
    for (auto& copy : Se().GetSlot(n)->copies) names.push_back(static_cast<fake::Buffer&>(*copy).name);
    return names;
  }
  // One frame's worth: requests, then the flush after the tasks.
  void FrameWith(std::vector<i32> requests) {
    for (i32 n : requests) RequestSystemSe(n);
    FlushSystemSe();
  }
};

// Six slots of three copies make 18 duplicates, and releasing must give back the same 18 buffers
// and close the six players.
TEST_F(SystemSoundTest, LoadingDecodesSixEntriesIntoThreeCopiesEach) {
  ASSERT_TRUE(LoadStaticSe());
  EXPECT_EQ(output.Matching(".open"),
            (std::vector<std::string>{"p1.open HD\\k0000.bin:0", "p2.open HD\\k0000.bin:1", "p3.open HD\\k0000.bin:2",
                                      "p4.open HD\\k0000.bin:3", "p5.open HD\\k0000.bin:4", "p6.open HD\\k0000.bin:5"}));
  // Copy 0 from the player, copies 1 and 2 from copy 0.
  EXPECT_EQ(output.Matching(".duplicate").size(), 18u);
  // Buffers b1 to b3 are the first slot: the first copy is made from the player and the other two
  // from that copy.
  EXPECT_EQ(output.Count("b1.duplicate p1"), 1u);
  EXPECT_EQ(output.Count("b2.duplicate b1"), 1u);
  EXPECT_EQ(output.Count("b3.duplicate b1"), 1u);
  EXPECT_EQ(output.Count(".play"), 0u);  // the players themselves never play
  ReleaseStaticSe();
  EXPECT_EQ(output.Matching(".release").size(), 18u);
  EXPECT_EQ(output.Matching(".close").size(), 6u);
  EXPECT_FALSE(Se().IsLoaded());
}

TEST_F(SystemSoundTest, TheFirstRequestOfAFrameWinsAndCopiesTakeTurns) {
  ASSERT_TRUE(LoadStaticSe());
  // Names are taken before the log is cleared, so that only calls made by the frames below are
  // counted.
  std::vector<std::string> slot2 = CopyNames(2);
  output.calls.clear();
  // -1626 is volume 100, the system sound setting.
  FrameWith({2, 4});
  // The request for slot 4 is dropped and not queued: only slot 2 sounds, and nothing is pending
  // after the flush.
  EXPECT_EQ(output.Matching(".playonce"), (std::vector<std::string>{slot2[0] + ".playonce"}));
  EXPECT_EQ(output.Count(slot2[0] + ".volume -1626"), 1u);
  EXPECT_EQ(Se().GetPending(), -1);
  FrameWith({2});
  FrameWith({2});
  // The log was not cleared between the frames, so it lists all three plays, one on each copy in
  // turn.
  EXPECT_EQ(output.Matching(".playonce"),
            (std::vector<std::string>{slot2[0] + ".playonce", slot2[1] + ".playonce", slot2[2] + ".playonce"}));
  EXPECT_EQ(output.Count(".rewind"), 0u);
  // A fourth while all three still play restarts the first from its start.
  FrameWith({2});
  // The last three calls show the order for a copy that is still busy: rewind, set the volume,
  // then play. Playing before the rewind would not start the sound from its beginning.
  std::vector<std::string> last(output.calls.end() - 3, output.calls.end());
  EXPECT_EQ(last, (std::vector<std::string>{slot2[0] + ".rewind", slot2[0] + ".volume -1626", slot2[0] + ".playonce"}));
}

TEST_F(SystemSoundTest, BadNumbersAndTheSwitchOff) {
  ASSERT_TRUE(LoadStaticSe());
  TraceRecorder traces;
  // A valid request is left pending first, to show that the refused numbers after it don't
  // overwrite it.
  RequestSystemSe(1);
  EXPECT_FALSE(RequestSystemSe(6));
  EXPECT_FALSE(RequestSystemSe(-1));
  EXPECT_EQ(Se().GetPending(), 1);
  EXPECT_FALSE(PlayStaticSe(6, 0));
  StopStaticSe(7);
  // One error for each bad number: two requests, one play and one stop.
  EXPECT_EQ(traces.Count("error."), 4u);
  output.calls.clear();
  settings.SetSoundOn(SoundSettings::kSystemSe, false);
  // With the sound switched off the flush still succeeds and drops the request, so it can't sound
  // later when the switch is turned on again.
  EXPECT_TRUE(FlushSystemSe());
  EXPECT_EQ(Se().GetPending(), -1);
  EXPECT_EQ(output.Count(".playonce"), 0u);
}

TEST_F(SystemSoundTest, PlayingWithFlagOneStopsTheOthersAndStopAllStopsThem) {
  ASSERT_TRUE(LoadStaticSe());
  ASSERT_TRUE(PlayStaticSe(0, 0));
  ASSERT_TRUE(PlayStaticSe(1, 0));
  output.calls.clear();
  ASSERT_TRUE(PlayStaticSe(3, 1));
  std::vector<std::string> slot0 = CopyNames(0), slot1 = CopyNames(1);
  // All three copies of slot 0 are rewound although only the first was started, so flag 1 also
  // reaches idle copies.
  for (const std::string& name : {slot0[0], slot0[1], slot0[2], slot1[0]})
    EXPECT_EQ(output.Count(name + ".rewind"), 1u) << name;
  output.calls.clear();
  // -1 stops every slot, unlike other numbers out of range, which are errors.
  StopStaticSe(-1);
  std::vector<std::string> slot3 = CopyNames(3);
  EXPECT_EQ(output.Count(slot3[0] + ".rewind"), 1u);
  EXPECT_EQ(output.Count(slot0[0] + ".rewind"), 0u);  // no longer playing
}

TEST_F(SystemSoundTest, AFailedDuplicateLeavesNoSlots) {
  output.failDuplicate = true;
  TraceRecorder traces;
  EXPECT_FALSE(LoadStaticSe());
  EXPECT_FALSE(Se().IsLoaded());
  EXPECT_TRUE(traces.Contains("error."));
  // The game runs on without system sounds.
  EXPECT_TRUE(RequestSystemSe(0));
  // With no slots loaded, a valid number is still accepted and the flush has nothing to play, so
  // callers need not check whether loading worked.
  EXPECT_TRUE(FlushSystemSe());
}

class SilentSystemSoundTest : public SoundFixture {
 protected:
  // Passing 0 gives the fixture without sound. Calls then report success and leave the log empty,
  // so silence is not treated as a failure.
  SilentSystemSoundTest() : SoundFixture(0) {}
};

TEST_F(SilentSystemSoundTest, WithoutSoundLoadAndPlaySucceedSilently) {
  EXPECT_TRUE(LoadStaticSe());
  EXPECT_TRUE(output.calls.empty());
  EXPECT_TRUE(RequestSystemSe(3));
  EXPECT_TRUE(FlushSystemSe());
  EXPECT_TRUE(PlayStaticSe(2, 1));
  EXPECT_TRUE(output.calls.empty());
  fake::Player player(&output, "x");
  EXPECT_EQ(PlayPackEntry(&player, "HD\\a.bin", 0, 255, 0), 0);
  EXPECT_TRUE(output.calls.empty());
}

class SoundUtilityTest : public SoundFixture {};

// The result is 4000 * log10(v / 255), cut toward zero: 254 gives about -6.8 and so -6, where
// rounding down would give -7. Values of 0 and below give -10000, and values above 255 give 0.
TEST_F(SoundUtilityTest, VolumeToAttenuationTruncatesTowardZero) {
  struct Case {
    i32 v, db;
  } cases[] = {{255, 0}, {1000, 0}, {0, -10000}, {-3, -10000}, {254, -6}, {128, -1197}, {1, -9626}, {64, -2401}};
  for (const Case& c : cases) EXPECT_EQ(VolumeToAttenuation(c.v), c.db) << c.v;
}

TEST_F(SoundUtilityTest, VolumeTrackbarTakesTheWholeVolumeRange) {
  plat::DialogWindowDesc desc;
  desc.rect = plat::PixelRect{0, 0, 400, 300};
  // The dialog has to exist before the slider, which takes its handle as parent. The same
  // description is then reused for the slider.
  plat::WindowHandle dialog = plat::CreateDialogWindow(desc);
  desc.kind = plat::DialogKind::Trackbar;
  desc.parent = dialog;
  desc.rect = plat::PixelRect{10, 10, 210, 40};
  plat::WindowHandle slider = plat::CreateDialogWindow(desc);
  ASSERT_NE(slider, nullptr);
  // A slider left at the far end of the old range stays inside the new one.
  plat::SetTrackbarPosition(slider, 100);
  InitVolumeTrackbar(slider);
  const plat::TrackbarState& t = plat::GetDialogWindow(slider)->trackbar;
  EXPECT_EQ(t.rangeMin, 0);
  EXPECT_EQ(t.rangeMax, 255);
  EXPECT_EQ(t.pageSize, 51);
  EXPECT_EQ(t.tickFrequency, 43);
  EXPECT_EQ(t.position, 100);
  plat::SetTrackbarPosition(slider, 300);
  // 300 is held at the new upper end, 255.
  EXPECT_EQ(plat::GetDialogWindow(slider)->trackbar.position, 255);
  // Not a trackbar: nothing changes, nothing breaks.
  InitVolumeTrackbar(nullptr);
  InitVolumeTrackbar(dialog);
  // The dialog's own trackbar values stay at their initial maximum of 100, so the helper checks
  // the kind of window before it changes anything.
  EXPECT_EQ(plat::GetDialogWindow(dialog)->trackbar.rangeMax, 100);
}

// Action 1 is opening and 2 is playing, 0 gives dashes and 7 gives "unknown". The last argument
// adds the second line, which says that the named channel is muted.
TEST_F(SoundUtilityTest, TheSoundErrorTextNamesTheActionAndTheChannel) {
  char text[512];
  FormatSoundError(text, sizeof text, 1, "a.bin", 3, "BGM", false);
  EXPECT_STREQ(text, "\"a.bin\" (3) を開く事ができません。");
  FormatSoundError(text, sizeof text, 2, "a.bin", 3, "BGM", true);
  EXPECT_STREQ(text, "\"a.bin\" (3) を再生することができません。\n「BGM」をミュートにします。");
  FormatSoundError(text, sizeof text, 7, "a.bin", -1, "SE", false);
  EXPECT_STREQ(text, "\"a.bin\" (-1) をunknownできません。");
  FormatSoundError(text, sizeof text, 0, "a.bin", 0, "SE", false);
  EXPECT_STREQ(text, "\"a.bin\" (0) を--できません。");
}

TEST_F(SoundUtilityTest, PlayPackEntryRestartsAPlayingPlayerWithTheNewEntry) {
  fake::Player player(&output, "q");
  EXPECT_EQ(PlayPackEntry(&player, "HD\\bgm.bin", 3, 128, 1), 0);
  EXPECT_TRUE(player.IsStreamRunning());
  output.calls.clear();
  EXPECT_EQ(PlayPackEntry(&player, "HD\\bgm.bin", 5, 255, 0), 0);
  // The old entry is stopped and closed before the new one is opened, and the volume is set before
  // playing so that the sound doesn't start at the previous level. Volume 255 becomes an
  // attenuation of 0.
  EXPECT_EQ(output.calls, (std::vector<std::string>{"q.stop", "q.close", "q.open HD\\bgm.bin:5", "q.volume 0",
                                                    "q.play"}));
  output.failOpen.insert("bad.bin");
  TraceRecorder traces;
  // The return value tells which step failed: 1 for opening and 2 for playing, with 0 for success.
  // After a failed play the player is closed again, and each failure traces one error.
  EXPECT_EQ(PlayPackEntry(&player, "HD\\bad.bin", 0, 255, 0), 1);
  output.failPlay = true;
  EXPECT_EQ(PlayPackEntry(&player, "HD\\bgm.bin", 0, 255, 0), 2);
  EXPECT_FALSE(player.open);
  EXPECT_EQ(traces.Count("error."), 2u);
}

}  // namespace

namespace {

TEST_F(SoundUtilityTest, FailuresAreShownInBoxesOverTheMainWindow) {
  {
    // The inner block ends this capture before the second one starts, so each holds only the text
    // of its own failure.
    fixture::TraceCapture capture;
    ShowSoundError(7, "x.bin", 2, "SE", true);
    EXPECT_TRUE(capture.Contains(u8"[message box]"));
    EXPECT_TRUE(capture.Contains(u8"\"x.bin\" (2) をunknownできません。\n「SE」をミュートにします。"));
  }
  // An object's own reporter shows the file and the mute message.
  output.failOpen.insert("BM0000.bin");
  SoundObject* object = manager->CreateObject(0, 0, "BGM-0");
  ASSERT_TRUE(object);
  object->SetFile(0);
  fixture::TraceCapture capture;
  // Play returns true although the file can't be opened. The failure is told through the message
  // text alone, so the return value must not be read as proof that sound started.
  EXPECT_TRUE(object->Play());
  std::string text = capture.Text();
  // The cast lets a u8 literal be searched for in a std::string even where its characters are of
  // type char8_t, as in C++20.
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8" : adv sound: ファイル \"HD\\BM0000.bin(0)\" を開けませんでした。")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"BGM をミュートにします。")), std::string::npos);
}

}  // namespace
