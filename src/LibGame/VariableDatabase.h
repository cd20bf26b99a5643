// Reader of the variable-information file: which variable names exist and
// which store and index each one has. The file is XOR-scrambled with a
// 16-byte key by position and checked by a running CRC-16.
#pragma once
#include <map>
#include <string>

#include "LibApp/Types.h"

class BoundedFile;

struct VariableRecord {
  u16 reference;  // bit 15 local store, bits 0-14 index
  std::string name;
};

class VariableDatabase {
 public:
  static constexpr u32 kMaxNameLength = 64;

  explicit VariableDatabase(const u8 key[16]);
  // Reads the header and every entry from the current position of the file
  // (or of its bytes in memory).
  bool Read(BoundedFile& file);
  void Clear() { m_records.clear(); }

  u32 GetCount() const { return static_cast<u32>(m_records.size()); }
  // Name-order walk; null at the end.
  const VariableRecord* First();
  const VariableRecord* Next();

 private:
  bool ReadScrambled(BoundedFile& file, void* buffer, size_t size, u16* crc);

  u8 m_key[16];
  int64_t m_start = 0;
  std::map<std::string, VariableRecord> m_records;
  std::map<std::string, VariableRecord>::const_iterator m_cursor;
};
