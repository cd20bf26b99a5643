// The desktop's event sounds: the user's sound scheme, whose keys name the
// file each event plays. The registry store keeps them; tests put a store of
// their own in its place.
#pragma once
#include <cstdint>

namespace plat {

class EventSoundStore {
 public:
  virtual ~EventSoundStore() = default;
  // Sets the default value of an existing key of the user's root to the
  // string (length counts the terminator). The key is never created: false
  // when it does not exist or cannot be written.
  virtual bool SetDefaultString(const char* subKey, const char* value, uint32_t length) = 0;
};

// The store in use: the registry store unless a test installed another.
EventSoundStore& GetEventSoundStore();
// Tests: null puts the registry store back.
void SetEventSoundStore(EventSoundStore* store);

}  // namespace plat
