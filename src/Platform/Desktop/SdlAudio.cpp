// Sound output through SDL 2: one device at 44100 Hz, 16-bit stereo, whose
// callback runs the software mixer. Only SDL's audio subsystem is started
// here, with its signal handlers off. The callback takes only the mixer's
// leaf lock, so it never waits on the game.
#include <SDL.h>

#include "Platform/AudioMixer.h"
#include "Platform/Desktop/DesktopDrivers.h"

namespace plat::desktop {
namespace {

class SdlAudio final : public AudioDriver {
 public:
  ~SdlAudio() override { Close(); }

  bool Open(std::shared_ptr<AudioMixer> mixer, std::string* reason) override {
    Close();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (reason) *reason = SDL_GetError();
      return false;
    }
    m_started = true;
    m_mixer = std::move(mixer);
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
      if (reason) *reason = SDL_GetError();
      Close();
      return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
  }
  void Close() override {
    if (m_device) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_mixer.reset();
    if (m_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_started = false;
  }
  bool IsOpen() const override { return m_device != 0; }

 private:
  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudio*>(user);
    self->m_mixer->Render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4u);
  }

  bool m_started = false;
  SDL_AudioDeviceID m_device = 0;
  std::shared_ptr<AudioMixer> m_mixer;
};

}  // namespace

std::unique_ptr<AudioDriver> MakeSdlAudio() { return std::make_unique<SdlAudio>(); }

}  // namespace plat::desktop
