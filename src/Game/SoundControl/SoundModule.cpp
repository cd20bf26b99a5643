/*
 * Saves and restores a module as key and order followed by the type's own state, all under one
 * running CRC, and destroys it through its factory.
 */
#include "Game/SoundControl/SoundModule.h"

#include <new>

#include "LibApp/BufferIo.h"

bool SoundModule::ReadSaved(const u8** cursor, u32* remaining, u16* crc) {
  const BufferItem items[] = {{&key, 4}, {&order, 4}};
  return BufferReadList(items, 2, cursor, remaining, crc) && ReadState(cursor, remaining, crc);
}

bool SoundModule::WriteSaved(u8** cursor, u32* room, u16* crc) {
  const BufferItem items[] = {{&key, 4}, {&order, 4}};
  return BufferWriteList(items, 2, cursor, room, crc) && WriteState(cursor, room, crc);
}

void SoundModule::Destroy() {
  if (SoundModuleFactory f = factory) {
    // Cleared first because the factory deletes this object, so no member may be touched
    // afterwards.
    factory = nullptr;
    f(this);
  }
}

SoundModule* NullSoundModule::Factory(SoundModule* existing) {
  if (existing) {
    delete existing;
    return nullptr;
  }
  return new (std::nothrow) NullSoundModule;
}
