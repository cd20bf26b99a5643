/*
 * Keeps a list of simulated pads in a store that the pad system and its open devices share. The
 * script functions change a pad in two places at once: its current state, which ReadState copies
 * out, and the event buffer of each open handle, which ReadEvent empties. Devices find their pad
 * by index on every call, so a pad that is gone shows up as a failed lookup. Functions that take a
 * pad index do nothing when no such pad exists.
 */
#include "Platform/Headless/ScriptedPads.h"

#include <algorithm>
#include <vector>

#include "Platform/GamePad.h"
#include "Platform/Headless/HeadlessDrivers.h"
#include "Platform/PadEventBuffer.h"

namespace plat {
namespace {

constexpr int kMaxScriptedPads = 32;

class ScriptedPadDevice;

struct ScriptedPad {
  std::string name;
  // The state as of the last change, the same for all handles; only the buffered events are kept
  // per handle.
  PadImmediate state;
  // Reads still to answer InputLost, and below it reads still to fail. The counts belong to the
  // pad, so with two open handles each read by either one uses up a turn.
  int lost = 0;
  int failing = 0;
  bool detached = false;
  // Not owned: a device enters itself when constructed and leaves when destroyed.
  std::vector<ScriptedPadDevice*> handles;
};

// The pads of one System. Open handles share it, so a handle held by an
// engine object may outlive its System.
struct PadStore {
  std::vector<ScriptedPad> pads;
  bool failInit = false;

  // Null for an index outside the list, including the -1 of an orphaned device. The pointer holds
  // only until a pad is attached or the list is cleared, since the vector may move its elements.
  ScriptedPad* Find(int index) {
    return (index >= 0 && index < static_cast<int>(pads.size())) ? &pads[static_cast<size_t>(index)] : nullptr;
  }
};

// Refers to its pad by index and not by pointer, because attaching another pad may move the
// vector's elements.
class ScriptedPadDevice final : public PadDevice {
 public:
  ScriptedPadDevice(std::shared_ptr<PadStore> store, int index) : m_store(std::move(store)), m_index(index) {
    // Needs a valid index, as the result of Find is used unchecked; Open has looked the pad up
    // before it constructs a device.
    m_store->Find(index)->handles.push_back(this);
  }
  ~ScriptedPadDevice() override {
    // After a reset the index is -1 and the list that held this device is gone, so there is
    // nothing to leave.
    if (ScriptedPad* pad = m_store->Find(m_index)) {
      auto& h = pad->handles;
      h.erase(std::remove(h.begin(), h.end(), this), h.end());
    }
  }
  PadResult Acquire() override {
    ScriptedPad* pad = m_store->Find(m_index);
    if (!pad || pad->detached) return PadResult::Failed;
    m_input.Acquire();
    return PadResult::Ok;
  }
  void Unacquire() override { m_input.Unacquire(); }
  bool IsAcquired() const { return m_input.IsAcquired(); }
  PadResult ReadState(PadImmediate* out) override {
    ScriptedPad* pad = m_store->Find(m_index);
    if (!pad || pad->detached) return PadResult::InputLost;
    // Failures are answered before losses and do not use them up: with failing 1 and lost 2, three
    // reads give Failed, InputLost, InputLost.
    if (pad->failing > 0) {
      --pad->failing;
      return PadResult::Failed;
    }
    if (pad->lost > 0) {
      --pad->lost;
      m_input.Lose();
      return PadResult::InputLost;
    }
    if (!m_input.IsAcquired()) return PadResult::InputLost;
    *out = pad->state;
    return PadResult::Ok;
  }
  PadResult ReadEvent(PadEvent* out, bool* got) override { return m_input.Read(out, got); }
  void Queue(const PadEvent& e) { m_input.Push(e); }
  // With -1 the device matches no pad, not even a new one attached later at its old index.
  void Orphan() { m_index = -1; }

 private:
  std::shared_ptr<PadStore> m_store;
  int m_index;
  PadEventBuffer m_input;
};

void QueueAll(ScriptedPad& pad, const PadEvent& e) {
  for (ScriptedPadDevice* d : pad.handles) d->Queue(e);
}

class ScriptedPadSystem final : public PadSystem {
 public:
  bool Init() override { return !m_store->failInit; }
  void Shutdown() override {}
  int GetCount() override { return static_cast<int>(m_store->pads.size()); }
  bool GetInfo(int rawIndex, PadInfo* info) override {
    ScriptedPad* pad = m_store->Find(rawIndex);
    if (!pad) return false;
    info->instanceName = pad->name;
    info->productName = pad->name;
    info->deviceType = 0x04;
    return true;
  }
  std::unique_ptr<PadDevice> Open(int rawIndex) override {
    // A detached pad cannot be opened again, though it still counts in GetCount and answers
    // GetInfo.
    ScriptedPad* pad = m_store->Find(rawIndex);
    if (!pad || pad->detached) return nullptr;
    return std::make_unique<ScriptedPadDevice>(m_store, rawIndex);
  }
  PadStore& Store() { return *m_store; }

 private:
  std::shared_ptr<PadStore> m_store = std::make_shared<PadStore>();
};

// The installed System's scripted pads; a store of nothing for another backend.
PadStore& Store() {
  if (auto* pads = dynamic_cast<ScriptedPadSystem*>(&Sys().Pads())) return pads->Store();
  static PadStore none;
  // Emptied on each call, so no pad can stay in this stand-alone store.
  none.pads.clear();
  return none;
}

ScriptedPad* FindPad(int index) { return Store().Find(index); }

}  // namespace

namespace headless {

std::unique_ptr<PadSystem> MakeScriptedPadSystem() { return std::make_unique<ScriptedPadSystem>(); }

int AttachScriptedPad(const std::string& name) {
  // Checked here because Store() would otherwise hand out its empty substitute, and the pad would
  // be gone at the next call while the caller held an index for it.
  if (!dynamic_cast<ScriptedPadSystem*>(&Sys().Pads())) return -1;
  auto& pads = Store().pads;
  if (pads.size() >= kMaxScriptedPads) return -1;
  pads.push_back(ScriptedPad{});
  pads.back().name = name;
  return static_cast<int>(pads.size()) - 1;
}

void ResetScriptedPads() {
  PadStore& store = Store();
  // Devices must be orphaned before the pads are cleared, as the handle lists that lead to them go
  // with the pads.
  for (ScriptedPad& pad : store.pads)
    for (ScriptedPadDevice* d : pad.handles) d->Orphan();
  store.pads.clear();
  store.failInit = false;
}

int GetScriptedPadCount() { return static_cast<int>(Store().pads.size()); }

void SetScriptedPadButton(int pad, int button, bool down) {
  ScriptedPad* p = FindPad(pad);
  if (!p || button < 0 || button >= kPadButtons) return;
  // State and event are changed together, so a caller that polls and one that reads events agree.
  // An event is queued even when the button already had this value.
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
  // Out-of-range values are limited, not refused: 300 is stored and queued as 256.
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
  // The pad keeps its place in the list so the indices of the others do not shift; only a reset
  // removes it.
  if (ScriptedPad* p = FindPad(pad)) p->detached = true;
}

void FailScriptedPadInit(bool fail) { Store().failInit = fail; }

std::string DescribeScriptedPads() {
  std::string out;
  const auto& pads = Store().pads;
  for (size_t i = 0; i < pads.size(); ++i) {
    const size_t acquired = static_cast<size_t>(std::count_if(pads[i].handles.begin(), pads[i].handles.end(),
                                                              [](const ScriptedPadDevice* d) { return d->IsAcquired(); }));
    out += "pad " + std::to_string(i + 1) + " handles " + std::to_string(pads[i].handles.size()) + " acquired " +
           std::to_string(acquired) + "\n";
  }
  return out;
}

}  // namespace headless
}  // namespace plat
