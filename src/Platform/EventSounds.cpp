/*
 * Writes a string as the default value of a current-user registry key. Callers reach it through
 * one accessor, which hands out a registry store built on first use unless another store, still
 * owned by whoever installed it, was set.
 */
#include "Platform/EventSounds.h"

#include "Platform/Registry.h"

namespace plat {
namespace {

class RegistryEventSounds final : public EventSoundStore {
 public:
  bool SetDefaultString(const char* subKey, const char* value, uint32_t length) override {
    RegKey key;
    if (key.Open(RegRoot::CurrentUser, subKey, kKeyAllAccess) != kRegSuccess) return false;
    return key.SetString("", value, length) == kRegSuccess;
  }
};

EventSoundStore* g_override = nullptr;

}  // namespace

EventSoundStore& GetEventSoundStore() {
  static RegistryEventSounds registry;
  return g_override ? *g_override : registry;
}

void SetEventSoundStore(EventSoundStore* store) { g_override = store; }

}  // namespace plat
