/*
 * Moves blocks between memory and a cursor that advances past each one, so callers can chain
 * fields without computing offsets. The list functions repeat the single-block ones with the same
 * cursor, count and CRC, so items handled before a failure stay done.
 */
#include "LibApp/BufferIo.h"

#include <cstring>

#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"

bool BufferWrite(u8** cursor, u32* room, const void* src, u32 size, u16* crc) {
  if (!cursor || !*cursor || !src) return false;
  if (room) {
    // Tested before anything changes: with room 10, a size of 4 leaves 6, and a following size of
    // 7 fails with cursor, room and crc untouched.
    if (*room < size) return false;
    *room -= size;
  }
  if (crc) Crc16(src, size, crc);
  std::memcpy(*cursor, src, size);
  *cursor += size;
  return true;
}

bool BufferRead(const u8** cursor, u32* remaining, void* dst, u32 size, u16* crc) {
  if (!cursor || !*cursor || !dst) {
    TRACE_ERROR();
    return false;
  }
  if (remaining) {
    if (*remaining < size) {
      TRACE_ERROR();
      return false;
    }
    *remaining -= size;
  }
  std::memcpy(dst, *cursor, size);
  if (crc) Crc16(dst, size, crc);
  *cursor += size;
  return true;
}

bool BufferWriteList(const BufferItem* items, u32 count, u8** cursor, u32* room, u16* crc) {
  for (u32 i = 0; i < count; ++i)
    if (!BufferWrite(cursor, room, items[i].data, items[i].size, crc)) return false;
  return true;
}

bool BufferReadList(const BufferItem* items, u32 count, const u8** cursor, u32* remaining, u16* crc) {
  for (u32 i = 0; i < count; ++i)
    if (!BufferRead(cursor, remaining, items[i].data, items[i].size, crc)) return false;
  return true;
}

void XorBuffer(void* data, u32 size) {
  if (!data) return;
  u8* p = static_cast<u8*>(data);
  for (u32 i = 0; i < size; ++i) p[i] ^= kSaveScrambleByte;
}
