// Settings files ("KelmarSys.bin") made and taken apart from the file layout:
// "SYSM", a header word and its CRC, the 162 bytes of record fields in file
// order with their CRC, then "KyAI" with a count, its CRC and 17-byte records.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

// Where each row of the record table lies in the file.
struct SettingsFieldPlace {
  int row;
  u32 offset;
  u32 width;
};
const std::vector<SettingsFieldPlace>& SettingsFieldPlaces();
const SettingsFieldPlace& SettingsFieldOf(int row);

struct SettingsKeyRecord {
  u32 action;
  u32 key;  // code | device << 8, or 0xFFFFFFFF
  u8 ctrl = 0;
  u8 shift = 0;
  u8 alt = 0;
  bool operator==(const SettingsKeyRecord&) const = default;
};

struct SettingsFileImage {
  u32 headerWord = 0;
  std::map<int, Bytes> fields;  // by record-table row; a missing row is zero bytes
  std::vector<SettingsKeyRecord> keys;
  i64 keyCount = -1;  // -1: the number of records
};

// Little-endian bytes of value in width bytes.
Bytes Le(u64 value, u32 width);
// A run of little-endian values of one width.
Bytes LeArray(const std::vector<i64>& values, u32 width);
// The field values of the record table's default column (no key records).
SettingsFileImage DefaultSettingsImage();
// The 30 default bindings in the order the table lists them.
std::vector<SettingsKeyRecord> DefaultKeyRecords();

Bytes BuildSettingsFile(const SettingsFileImage& image);
// Checks every tag and CRC; false with the reason in error.
bool ParseSettingsFile(const Bytes& bytes, SettingsFileImage* out, std::string* error);

}  // namespace fixture
