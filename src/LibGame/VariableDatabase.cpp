/*
 * Loads the variable list into a map ordered by name and walks it with a cursor. Read fetches its
 * bytes through ReadScrambled, which undoes the XOR and feeds one CRC carried from the header
 * through the entries. First must place the cursor before Next can move it on.
 */
#include "LibGame/VariableDatabase.h"

#include <cstring>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"

VariableDatabase::VariableDatabase(const u8 key[16]) {
  std::memcpy(m_key, key, 16);
  m_cursor = m_records.end();
}

bool VariableDatabase::ReadScrambled(BoundedFile& file, void* buffer, size_t size, u16* crc) {
  // The key phase counts from m_start, not from the start of the file, so data embedded at another
  // position decodes alike: byte 18 uses m_key[2].
  const int64_t q = file.Tell() - m_start;
  if (q < 0 || !file.Read(buffer, size)) return false;
  auto* p = static_cast<u8*>(buffer);
  for (size_t i = 0; i < size; ++i) p[i] ^= m_key[(static_cast<u64>(q) + i) % 16];
  Crc16(p, size, crc);
  return true;
}

bool VariableDatabase::Read(BoundedFile& file) {
  m_records.clear();
  m_cursor = m_records.end();
  m_start = file.Tell();
  u16 crc = 0;
  u8 head[8];
  if (!ReadScrambled(file, head, 8, &crc) || std::memcmp(head, "sVAR", 4) != 0 || crc != 0) {
    TRACE_ERROR();
    return false;
  }
  const u32 count = static_cast<u32>(head[4]) | head[5] << 8;
  for (u32 n = 0; n < count; ++n) {
    u8 entry[8];
    if (!ReadScrambled(file, entry, 8, &crc) || std::memcmp(entry, "eVAR", 4) != 0) {
      TRACE_ERROR();
      return false;
    }
    VariableRecord record;
    record.reference = static_cast<u16>(entry[4] | entry[5] << 8);
    const u32 length = static_cast<u32>(entry[6]) | entry[7] << 8;
    if (length > kMaxNameLength) {
      TRACE_ERROR();
      return false;
    }
    char name[kMaxNameLength + 1] = {};
    u8 tail[2];
    if ((length && !ReadScrambled(file, name, length, &crc)) || !ReadScrambled(file, tail, 2, &crc) || crc != 0) {
      TRACE_ERROR();
      return false;
    }
    record.name = name;  // up to its first zero
    // Names are unique keys, so a repeated one fails the load. Entries stored before a failure
    // stay in the map.
    if (!m_records.emplace(record.name, record).second) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

const VariableRecord* VariableDatabase::First() {
  m_cursor = m_records.begin();
  return m_cursor == m_records.end() ? nullptr : &m_cursor->second;
}

const VariableRecord* VariableDatabase::Next() {
  if (m_cursor == m_records.end()) return nullptr;
  ++m_cursor;
  return m_cursor == m_records.end() ? nullptr : &m_cursor->second;
}
