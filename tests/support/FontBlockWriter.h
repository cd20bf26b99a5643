// Writes "FONT" font-change blocks from entries given as data, written from
// the format's description: tag, u32 count, CRC; then per entry a 32-byte
// face name, u16 line, column, count and size operand, u32 colour and
// decoration-colour operands, CRC.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

struct FontBlockEntry {
  std::string face;  // written into 32 bytes; longer names fill all 32 without an end
  u16 line = 0;
  u16 column = 0;
  u16 count = 0;
  u16 size = 0;
  u32 colour = 0;
  u32 decoration = 0;
};

Bytes WriteFontBlock(const std::vector<FontBlockEntry>& entries, std::optional<u32> count = {});

}  // namespace fixture
