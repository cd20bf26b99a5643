// Writes "PBTS" text-record blocks from records given as data, written from
// the format's description.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PbtsSpec {
  bool withBuffer = true;                 // false: used size 0, header only
  std::vector<std::string> records = {};  // record bytes
  uint32_t markCount = 0;
  uint32_t markLength = 0;
  std::optional<uint32_t> count = {};     // record count field (default: records.size())
  std::optional<uint32_t> usedSize = {};  // used-size field (default: the buffer's size)
  std::string tag = "PBTS";
  bool breakHeaderCrc = false;
  bool breakDataCrc = false;
};

std::vector<uint8_t> WritePbts(const PbtsSpec& spec);
