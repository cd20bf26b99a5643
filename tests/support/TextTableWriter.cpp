/*
 * Builds each page-table block in one buffer: a shared head, then the entries in the order given,
 * each closed by its own CRC. An explicit count replaces only the stored number, so a test can
 * make a block whose head disagrees with its contents.
 */
#include "support/TextTableWriter.h"

namespace fixture {

namespace {
Bytes Head(const char* tag, u32 count) {
  Bytes out(tag, tag + 4);
  PutU32(out, count);
  PutCrc(out, 0);
  return out;
}
}  // namespace

Bytes WriteRubyBlock(const std::vector<RubyBlockEntry>& entries, std::optional<u32> count) {
  Bytes out = Head("RUBY", count.value_or(static_cast<u32>(entries.size())));
  for (const RubyBlockEntry& e : entries) {
    // The CRC below starts here, so it covers neither the head nor earlier entries.
    const size_t from = out.size();
    PutU16(out, e.line);
    PutU16(out, e.column);
    PutU16(out, e.baseCount);
    PutU16(out, e.flags);
    PutU32(out, e.id);
    // An override changes this field alone: "abc" with length 9 stores 9, then three bytes.
    PutU32(out, e.length.value_or(static_cast<u32>(e.text.size())));
    out.insert(out.end(), e.text.begin(), e.text.end());
    PutCrc(out, from);
  }
  return out;
}

Bytes WriteIndentBlock(const std::vector<IndentBlockEntry>& entries, std::optional<u32> count) {
  Bytes out = Head("INDT", count.value_or(static_cast<u32>(entries.size())));
  for (const IndentBlockEntry& e : entries) {
    const size_t from = out.size();
    PutU16(out, e.line);
    PutU16(out, e.count);
    PutCrc(out, from);
  }
  return out;
}

Bytes WriteColourBlock(const std::vector<ColourBlockEntry>& entries, std::optional<u32> count) {
  Bytes out = Head("CDCl", count.value_or(static_cast<u32>(entries.size())));
  for (const ColourBlockEntry& e : entries) {
    const size_t from = out.size();
    PutU16(out, e.line);
    PutU16(out, e.column);
    PutU32(out, e.category);
    PutCrc(out, from);
  }
  return out;
}

// XOR undoes itself, so a second call with the same key restores the text.
std::string ScrambleText(const std::string& text, u8 key) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(static_cast<u8>(c) ^ key);
  return out;
}

}  // namespace fixture
