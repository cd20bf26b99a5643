/*
 * Gives modules do-nothing defaults and the shared work of saving, loading, feeding and deleting
 * them. WriteModl and ReadModl frame what a subclass handles in WriteData and ReadData with tag,
 * slot, orders and CRC, while ReadOperands calls the same ReadData on script bytes. Deletion goes
 * back to the factory stored in the module.
 */
#include "Game/AdvObject/AdvObjectModule.h"

#include <algorithm>
#include <cstring>

#include "LibApp/BufferIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"

namespace {
constexpr char kModlTag[4] = {'M', 'o', 'd', 'l'};
}

bool CModule::Draw(CDDS*, u8*, i32, CDDS*, u8*, i32, const Rect*, const AreaList*) { return true; }
bool CModule::Update(u32) { return true; }
bool CModule::IsActive() { return false; }
bool CModule::Finish() { return true; }

void CModule::Destroy() {
  ModuleFactory factory = m_factory;
  if (!factory) return;
  // Cleared first so that a second Destroy during deletion does nothing. No member may be touched
  // once the factory has run.
  m_factory = nullptr;
  factory(this);
}

bool CModule::WriteModl(u8** cursor, u32* room) {
  u16 crc = 0;
  if (!BufferWrite(cursor, room, kModlTag, 4, &crc) || !BufferWrite(cursor, room, &m_slot, 4, &crc) ||
      !BufferWrite(cursor, room, &m_drawOrder, 4, &crc) || !BufferWrite(cursor, room, &m_updateOrder, 4, &crc) ||
      !WriteData(cursor, room, &crc)) {
    TRACE_ERROR();
    return false;
  }
  const u8 tail[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc)};
  if (!BufferWrite(cursor, room, tail, 2, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool CModule::ReadModl(const u8** cursor, u32* remaining) {
  u16 crc = 0;
  char tag[4];
  if (!BufferRead(cursor, remaining, tag, 4, &crc) || std::memcmp(tag, kModlTag, 4) != 0) {
    TRACE_ERROR();
    return false;
  }
  u32 slot = 0, drawOrder = 0, updateOrder = 0;
  if (!BufferRead(cursor, remaining, &slot, 4, &crc) || !BufferRead(cursor, remaining, &drawOrder, 4, &crc) ||
      !BufferRead(cursor, remaining, &updateOrder, 4, &crc) || !ReadData(cursor, remaining, &crc)) {
    TRACE_ERROR();
    return false;
  }
  u8 tail[2];
  // The stored CRC is fed into the running one, so an intact block ends at zero. Slot and orders
  // are set only after this, but ReadData has already run.
  if (!BufferRead(cursor, remaining, tail, 2, &crc) || crc != 0) {
    TRACE_ERROR();
    return false;
  }
  m_slot = slot;
  m_drawOrder = drawOrder;
  m_updateOrder = updateOrder;
  return true;
}

bool CModule::ReadOperands(const u8* data, u32 available) {
  if (!data) {
    TRACE_ERROR();
    return false;
  }
  u32 remaining = std::min(available, kMaxOperandBytes);
  const u8* cursor = data;
  return ReadData(&cursor, &remaining, nullptr);
}
