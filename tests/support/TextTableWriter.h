// Writes the "RUBY", "INDT" and "CDCl" page-table blocks from entries given
// as data, from the formats' description: tag, u32 count, CRC; then each
// entry's fields and its CRC (a ruby entry's CRC covers its text too).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

struct RubyBlockEntry {
  u16 line = 0;
  u16 column = 0;
  u16 baseCount = 0;
  u16 flags = 0;
  u32 id = 0;
  std::string text;  // stored as given (already scrambled)
  std::optional<u32> length;  // a length field other than the text's size
};

struct IndentBlockEntry {
  u16 line = 0;
  u16 count = 0;
};

struct ColourBlockEntry {
  u16 line = 0;
  u16 column = 0;
  u32 category = 0;
};

Bytes WriteRubyBlock(const std::vector<RubyBlockEntry>& entries, std::optional<u32> count = {});
Bytes WriteIndentBlock(const std::vector<IndentBlockEntry>& entries, std::optional<u32> count = {});
Bytes WriteColourBlock(const std::vector<ColourBlockEntry>& entries, std::optional<u32> count = {});
// The scramble of stored text records: every byte XOR the text key.
std::string ScrambleText(const std::string& text, u8 key);

}  // namespace fixture
