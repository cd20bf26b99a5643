/*
 * Init starts the pad system, opens the attached pads in raw order and keeps them in slots 0 to
 * m_count - 1; Release undoes this, and GetDevice hands out the pointers in between.
 */
#include "LibGame/JoystickManager.h"

#include "LibApp/Trace.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/LibGameContext.h"
#include "Platform/Text.h"

JoystickManager& g_JoystickManager() { return LibGame().pads; }
// Defined after the manager so they are destroyed before it: a device may
// hold one of the manager's pads.
JoystickDevice (&g_JoystickDevices())[16] { return LibGame().padDevices; }

bool JoystickManager::Init() {
  Release();
  plat::PadSystem& system = plat::GetPadSystem();
  if (!system.Init()) {
    TRACE_ERROR();
    return false;
  }
  // Set before the pads are opened, so that Release shuts the system down even when none could be.
  m_started = true;
  const int attached = system.GetCount();
  for (int raw = 0; raw < attached && m_count < kMaxDevices; ++raw) {
    plat::PadInfo info;
    if (!system.GetInfo(raw, &info)) {
      TRACE_ERROR();
      break;
    }
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "InstName=\"%s\"\nProductName=\"%s\"\nDeviceType=0x%08x",
          plat::Utf8ToCp932(info.instanceName.c_str()).c_str(), plat::Utf8ToCp932(info.productName.c_str()).c_str(),
          info.deviceType);
    std::unique_ptr<plat::PadDevice> device = system.Open(raw);
    // A pad that fails to open ends the search, but Init still succeeds with those already stored.
    if (!device) {
      TRACE_ERROR();
      break;
    }
    m_devices[m_count] = std::move(device);
    m_rawIndex[m_count] = raw;
    ++m_count;
  }
  return true;
}

void JoystickManager::Release() {
  for (u32 i = 0; i < m_count; ++i) {
    if (m_devices[i]) m_devices[i]->Unacquire();
    m_devices[i].reset();
    m_rawIndex[i] = 0;
  }
  m_count = 0;
  if (m_started) plat::GetPadSystem().Shutdown();
  m_started = false;
}

plat::PadDevice* JoystickManager::GetDevice(u32 index) {
  if (index >= m_count) {
    TRACE_ERROR();
    return nullptr;
  }
  // The manager keeps ownership, so the pointer must not be used after the next Init or Release.
  return m_devices[index].get();
}
