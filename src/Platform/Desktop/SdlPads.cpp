// Game pads over SDL 2's joystick API. Only the joystick and game-controller
// subsystems are started, with SDL's signal handlers off; raw joystick button
// numbers are used (no controller mapping), so a stored pad code keeps naming
// the same physical button.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "Platform/Desktop/DesktopDrivers.h"
#include "Platform/GamePad.h"
#include "Platform/PadEventBuffer.h"

namespace plat {
namespace {

class SdlPadDevice;

// The joystick subsystem as the open handles see it; they share it with the
// pad system, so a handle held by an engine object may outlive its System.
struct SdlHub {
  bool started = false;
  std::vector<SdlPadDevice*> devices;
  // Moves queued joystick events into the buffers of the open handles.
  void Pump();
};

class SdlPadSystem final : public PadSystem {
 public:
  bool Init() override {
    Shutdown();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // There is no SDL window; whether the game window is in front is checked
    // by the caller, so SDL must not filter events by its own focus idea.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    SDL_JoystickEventState(SDL_ENABLE);
    m_hub->started = true;
    return true;
  }
  void Shutdown() override;
  int GetCount() override { return m_hub->started ? std::max(SDL_NumJoysticks(), 0) : 0; }
  bool GetInfo(int rawIndex, PadInfo* info) override {
    if (!m_hub->started || rawIndex < 0 || rawIndex >= SDL_NumJoysticks()) return false;
    const char* name = SDL_JoystickNameForIndex(rawIndex);
    info->instanceName = name ? name : "";
    info->productName = info->instanceName;
    // Joystick class in the low byte, SDL's kind of joystick above it.
    info->deviceType = 0x04u | (static_cast<uint32_t>(SDL_JoystickGetDeviceType(rawIndex)) << 8);
    return true;
  }
  std::unique_ptr<PadDevice> Open(int rawIndex) override;

 private:
  std::shared_ptr<SdlHub> m_hub = std::make_shared<SdlHub>();
};

class SdlPadDevice final : public PadDevice {
 public:
  SdlPadDevice(std::shared_ptr<SdlHub> hub, SDL_Joystick* joystick)
      : m_hub(std::move(hub)), m_joystick(joystick), m_id(SDL_JoystickInstanceID(joystick)) {
    m_hub->devices.push_back(this);
  }
  ~SdlPadDevice() override {
    std::erase(m_hub->devices, this);
    Close();
  }
  // The joystick subsystem stops: handles still open read as lost from then on.
  void Close() {
    if (m_joystick) SDL_JoystickClose(m_joystick);
    m_joystick = nullptr;
    m_input.Lose();
  }
  PadResult Acquire() override {
    if (!m_joystick || !SDL_JoystickGetAttached(m_joystick)) return PadResult::Failed;
    m_input.Acquire();
    return PadResult::Ok;
  }
  void Unacquire() override { m_input.Unacquire(); }
  PadResult ReadState(PadImmediate* out) override {
    if (!m_input.IsAcquired() || !m_joystick) return PadResult::InputLost;
    m_hub->Pump();
    if (!SDL_JoystickGetAttached(m_joystick)) {
      m_input.Lose();
      return PadResult::InputLost;
    }
    *out = PadImmediate{};
    const int axes = SDL_JoystickNumAxes(m_joystick);
    if (axes > 0) out->x = ScalePadAxis(SDL_JoystickGetAxis(m_joystick, 0));
    if (axes > 1) out->y = ScalePadAxis(SDL_JoystickGetAxis(m_joystick, 1));
    const int buttons = std::min(SDL_JoystickNumButtons(m_joystick), kPadButtons);
    for (int b = 0; b < buttons; ++b) out->buttons[b] = SDL_JoystickGetButton(m_joystick, b) ? 0x80 : 0;
    return PadResult::Ok;
  }
  PadResult ReadEvent(PadEvent* out, bool* got) override { return m_input.Read(out, got); }
  void Offer(const SDL_Event& e) {
    if (!m_input.IsAcquired()) return;
    PadEvent pe;
    if (e.type == SDL_JOYAXISMOTION) {
      if (e.jaxis.which != m_id || e.jaxis.axis > 1) return;
      pe.kind = e.jaxis.axis == 0 ? PadEvent::AxisX : PadEvent::AxisY;
      pe.value = ScalePadAxis(e.jaxis.value);
    } else if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) {
      if (e.jbutton.which != m_id || e.jbutton.button >= kPadButtons) return;
      pe.kind = PadEvent::Button;
      pe.button = e.jbutton.button;
      pe.value = e.jbutton.state == SDL_PRESSED ? 0x80 : 0;
    } else {
      return;
    }
    m_input.Push(pe);
  }

 private:
  std::shared_ptr<SdlHub> m_hub;
  SDL_Joystick* m_joystick;
  SDL_JoystickID m_id;
  PadEventBuffer m_input;
};

std::unique_ptr<PadDevice> SdlPadSystem::Open(int rawIndex) {
  if (!m_hub->started || rawIndex < 0 || rawIndex >= SDL_NumJoysticks()) return nullptr;
  SDL_Joystick* joystick = SDL_JoystickOpen(rawIndex);
  if (!joystick) return nullptr;
  return std::make_unique<SdlPadDevice>(m_hub, joystick);
}

void SdlPadSystem::Shutdown() {
  if (!m_hub->started) return;
  m_hub->started = false;
  for (SdlPadDevice* d : m_hub->devices) d->Close();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

void SdlHub::Pump() {
  SDL_PumpEvents();
  SDL_Event events[64];
  for (;;) {
    const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i)
      for (SdlPadDevice* d : devices) d->Offer(events[i]);
  }
  // Controller-mapped duplicates of the same input are not used.
  SDL_FlushEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
}

}  // namespace

namespace desktop {
std::unique_ptr<PadSystem> MakeSdlPadSystem() { return std::make_unique<SdlPadSystem>(); }
}  // namespace desktop

}  // namespace plat
