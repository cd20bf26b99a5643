// A live sound context over the recording output, fake settings and the
// recording task system, released again at the end of each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/FrameClock.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundObject.h"
#include "Game/SoundControl/SoundSettings.h"
#include "support/FakeSoundOutput.h"
#include "support/TaskTestKit.h"

class FakeSoundSettings : public SoundSettings {
 public:
  bool IsSoundOn(u32 bit) override { return (switches >> bit) & 1; }
  void SetSoundOn(u32 bit, bool on) override {
    if (on)
      switches |= 1u << bit;
    else
      switches &= ~(1u << bit);
  }
  i32 GetVolume(u32 index) override { return volumes[index % 5]; }
  bool IsCharaVoiceOn(u32 category) override { return category < 32 && ((charaOn >> category) & 1); }
  i32 GetCharaVoiceVolume(u32 category) override { return category < 7 ? charaVolumes[category] : 0; }
  u32 GetVoiceFadeTime() override { return fadeTime; }

  u32 switches = 0x1F;
  i32 volumes[5] = {130, 140, 240, 100, 100};
  u32 charaOn = 0xFFFFFFFF;
  i32 charaVolumes[7] = {255, 255, 255, 255, 255, 255, 255};
  u32 fadeTime = 1000;
};

class SoundFixture : public ::testing::Test {
 protected:
  explicit SoundFixture(u32 available = 1) : savedClock(GetFrameClock()) {
    Reports().clear();
    std::memcpy(savedData, DataFolder(), sizeof savedData);
    std::memcpy(savedDisc, DiscFolder(), sizeof savedDisc);
    std::snprintf(DataFolder(), sizeof DataFolder(), "HD\\");
    std::snprintf(DiscFolder(), sizeof DiscFolder(), "CD\\");
    if (GameTask* root = tasks.controler.GetRootTask()) root->SetAction([](GameTask*) -> i32 { return 0; }, 0);
    created = CreateSoundContext(&output, &settings, available);
    if (created) GetSoundContext()->CreateLiveManager(&tasks.controler);
    manager = GetSoundManager();
  }
  ~SoundFixture() override {
    ReleaseSoundContext();
    std::memcpy(DataFolder(), savedData, sizeof savedData);
    std::memcpy(DiscFolder(), savedDisc, sizeof savedDisc);
    GetFrameClock() = savedClock;
  }

  // One frame of the task controller with this clamped elapsed time.
  void Frame(u32 ms) {
    GetFrameClock().clampedElapsed = ms;
    ASSERT_TRUE(tasks.controler.RunFrame());
  }

  // The end of the frame in which sounds were created: their tasks join the
  // ring and run from the next frame on.
  void Adopt() { Frame(0); }

  // Failures the object would show in a box go to Reports() instead.
  static void SilenceReports(SoundObject* object) { object->SetErrorReporter(RecordReport, 0); }
  static void RecordReport(const char* message, u32) { Reports().push_back(message); }
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }

  TaskSystem tasks;
  FakeSoundSettings settings;
  fake::SoundOutputLog output;
  SoundManager* manager = nullptr;
  bool created = false;

 private:
  FrameClock savedClock;
  char savedData[kFolderBufferSize];
  char savedDisc[kFolderBufferSize];
};
