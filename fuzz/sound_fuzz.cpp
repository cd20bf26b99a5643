// "AdvM" sound blocks of the save files, read into a live sound manager that
// has a sound playing; a refused block must leave that sound as it was, and
// an accepted one must resume and save again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundObject.h"
#include "Game/SoundControl/SoundSettings.h"
#include "LibApp/BoundedFile.h"
#include "support/FakeSoundOutput.h"
#include "support/TaskTestKit.h"

namespace {

class Settings : public SoundSettings {
 public:
  bool IsSoundOn(u32) override { return true; }
  void SetSoundOn(u32, bool) override {}
  i32 GetVolume(u32) override { return 200; }
  bool IsCharaVoiceOn(u32) override { return true; }
  i32 GetCharaVoiceVolume(u32) override { return 255; }
  u32 GetVoiceFadeTime() override { return 1000; }
};

i32 Idle(GameTask*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TaskSystem tasks;
  tasks.controler.GetRootTask()->SetAction(Idle, 0);
  Settings settings;
  fake::SoundOutputLog output;
  if (!CreateSoundContext(&output, &settings, 1) || !GetSoundContext()->CreateLiveManager(&tasks.controler))
    __builtin_trap();
  SoundManager* manager = GetSoundManager();
  if (!BgmCommand(1, 1, true, 0, 0)) __builtin_trap();
  SoundObject* playing = manager->FindObject(0);
  BoundedFile file;
  if (file.OpenMemory(data, size)) {
    if (manager->ReadFile(file, nullptr, nullptr)) {
      manager->ResumeAll();
      for (int i = 0; i < 3; ++i) tasks.controler.RunFrame();
      std::vector<u8> again;
      if (!manager->SaveToBuffer(&again)) __builtin_trap();
    } else if (manager->FindObject(0) != playing || manager->GetObjectCount() != 1 || !playing->IsPlaying() ||
               !playing->IsStreamRunning()) {
      __builtin_trap();
    }
  }
  ReleaseSoundContext();
  return 0;
}
