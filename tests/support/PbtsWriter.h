// Writes "PBTS" text-record blocks from records given as data, written from
// the format's description.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

struct PbtsShape {
  bool withBuffer = true;                 // false: used size 0, header only
  std::vector<std::string> records = {};  // record bytes
  u32 markCount = 0;
  u32 markLength = 0;
  std::optional<u32> count = {};     // record count field (default: records.size())
  std::optional<u32> usedSize = {};  // used-size field (default: the buffer's size)
  std::string tag = "PBTS";
  bool breakHeaderCrc = false;
  bool breakDataCrc = false;
};

Bytes WritePbts(const PbtsShape& shape);

}  // namespace fixture
