#include "Platform/Headless/ScriptedPads.h"

#include <algorithm>
#include <vector>

#include "Platform/GamePad.h"
#include "Platform/PadEventBuffer.h"

namespace plat {
namespace {

constexpr int kMaxScriptedPads = 32;

class ScriptedPadDevice;

struct ScriptedPad {
  std::string name;
  PadImmediate state;
  int lost = 0;
  int failing = 0;
  bool detached = false;
  std::vector<ScriptedPadDevice*> handles;
};

// Never destroyed: pad handles held by the engine's globals may outlive it.
std::vector<ScriptedPad>& Pads() {
  static auto* pads = new std::vector<ScriptedPad>;
  return *pads;
}

bool g_failInit = false;

ScriptedPad* FindPad(int index) {
  auto& pads = Pads();
  return (index >= 0 && index < static_cast<int>(pads.size())) ? &pads[index] : nullptr;
}

class ScriptedPadDevice final : public PadDevice {
 public:
  explicit ScriptedPadDevice(int index) : index_(index) { FindPad(index)->handles.push_back(this); }
  ~ScriptedPadDevice() override {
    if (ScriptedPad* pad = FindPad(index_)) {
      auto& h = pad->handles;
      h.erase(std::remove(h.begin(), h.end(), this), h.end());
    }
  }
  PadResult Acquire() override {
    ScriptedPad* pad = FindPad(index_);
    if (!pad || pad->detached) return PadResult::Failed;
    input_.Acquire();
    return PadResult::Ok;
  }
  void Unacquire() override { input_.Unacquire(); }
  PadResult ReadState(PadImmediate* out) override {
    ScriptedPad* pad = FindPad(index_);
    if (!pad || pad->detached) return PadResult::InputLost;
    if (pad->failing > 0) {
      --pad->failing;
      return PadResult::Failed;
    }
    if (pad->lost > 0) {
      --pad->lost;
      input_.Lose();
      return PadResult::InputLost;
    }
    if (!input_.IsAcquired()) return PadResult::InputLost;
    *out = pad->state;
    return PadResult::Ok;
  }
  PadResult ReadEvent(PadEvent* out, bool* got) override { return input_.Read(out, got); }
  void Queue(const PadEvent& e) { input_.Push(e); }
  void Orphan() { index_ = -1; }

 private:
  int index_;
  PadEventBuffer input_;
};

void QueueAll(ScriptedPad& pad, const PadEvent& e) {
  for (ScriptedPadDevice* d : pad.handles) d->Queue(e);
}

class ScriptedPadSystem final : public PadSystem {
 public:
  bool Init() override { return !g_failInit; }
  void Shutdown() override {}
  int GetCount() override { return static_cast<int>(Pads().size()); }
  bool GetInfo(int rawIndex, PadInfo* info) override {
    ScriptedPad* pad = FindPad(rawIndex);
    if (!pad) return false;
    info->instanceName = pad->name;
    info->productName = pad->name;
    info->deviceType = 0x04;
    return true;
  }
  std::unique_ptr<PadDevice> Open(int rawIndex) override {
    ScriptedPad* pad = FindPad(rawIndex);
    if (!pad || pad->detached) return nullptr;
    return std::make_unique<ScriptedPadDevice>(rawIndex);
  }
};

ScriptedPadSystem g_system;

}  // namespace

PadSystem& GetHeadlessPadSystem() { return g_system; }

namespace headless {

int AttachScriptedPad(const std::string& name) {
  auto& pads = Pads();
  if (pads.size() >= kMaxScriptedPads) return -1;
  pads.push_back(ScriptedPad{});
  pads.back().name = name;
  return static_cast<int>(pads.size()) - 1;
}

void ResetScriptedPads() {
  for (ScriptedPad& pad : Pads())
    for (ScriptedPadDevice* d : pad.handles) d->Orphan();
  Pads().clear();
  g_failInit = false;
}

int GetScriptedPadCount() { return static_cast<int>(Pads().size()); }

void SetScriptedPadButton(int pad, int button, bool down) {
  ScriptedPad* p = FindPad(pad);
  if (!p || button < 0 || button >= kPadButtons) return;
  p->state.buttons[button] = down ? 0x80 : 0;
  PadEvent e;
  e.kind = PadEvent::Button;
  e.button = static_cast<uint8_t>(button);
  e.value = down ? 0x80 : 0;
  QueueAll(*p, e);
}

void SetScriptedPadAxis(int pad, int axis, int32_t value) {
  ScriptedPad* p = FindPad(pad);
  if (!p || axis < 0 || axis > 1) return;
  value = std::clamp(value, -kPadAxisRange, kPadAxisRange);
  (axis == 0 ? p->state.x : p->state.y) = value;
  PadEvent e;
  e.kind = axis == 0 ? PadEvent::AxisX : PadEvent::AxisY;
  e.value = value;
  QueueAll(*p, e);
}

void LoseScriptedPadInput(int pad, int n) {
  if (ScriptedPad* p = FindPad(pad)) p->lost = n;
}

void FailScriptedPadReads(int pad, int n) {
  if (ScriptedPad* p = FindPad(pad)) p->failing = n;
}

void DetachScriptedPad(int pad) {
  if (ScriptedPad* p = FindPad(pad)) p->detached = true;
}

void FailScriptedPadInit(bool fail) { g_failInit = fail; }

}  // namespace headless
}  // namespace plat
