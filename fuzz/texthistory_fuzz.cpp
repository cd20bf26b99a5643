// The backlog's text history fed as a message command feeds it: scrambled
// text records and their ruby records from the scenario, unscrambled, parsed
// and cut into rows. The input is two bytes (row width in bytes, 0 for none,
// and the row limit) and then messages, each a 9-byte head (record count,
// flags: bit 0 name record and bits 1-7 blank rows asked for, ruby count,
// ruby bytes and record bytes as u16, ruby line base, column shift) and
// its bytes. Whatever is read, the store stays under its limit, starts at a
// message, and every row's text and ruby stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCommon.h"
#include "Game/BackLogControl/TextHistory.h"
#include "Game/EngineContext.h"
#include "Game/Scenario/StoryMessage.h"
#include "Game/TextControl/TextRuby.h"
#include "Game/TextControl/TextUtility.h"

namespace {

u16 U16At(const uint8_t* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 LengthAt(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

void CheckStore(const TextHistory& history) {
  const u32 rows = history.GetRowCount();
  if (rows >= history.GetRowLimit() && rows > 0) __builtin_trap();
  if (rows > 0 && history.GetRow(0)->kind != TextHistoryEntry::kFirstRow) __builtin_trap();
  for (u32 i = 0; i < rows; ++i) {
    const TextHistoryEntry* row = history.GetRow(i);
    if (!row || row->text.size() >= kExpandedTextSize) __builtin_trap();
    for (const TextRubyEntry& e : row->ruby.GetEntries())
      if (e.line != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  new EngineContext;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TextHistory history;
  if (data[0] != 0 && !history.SetRowBytes(data[0])) __builtin_trap();
  history.SetRowLimit(4u + data[1]);
  size_t at = 2;
  static u8 buffer[kMessageTextBufferSize];
  while (size - at >= 9) {
    const uint8_t* head = data + at;
    const u32 count = head[0];
    const bool nameFlag = (head[1] & 1) != 0;
    const u32 blanks = head[1] >> 1;
    const u32 rubyCount = head[2];
    const u32 rubyBytes = U16At(head + 3), recordBytes = U16At(head + 5);
    const u16 lineBase = head[7], columnShift = head[8];
    at += 9;
    if (rubyBytes > size - at || recordBytes > size - at - rubyBytes) break;
    const uint8_t* ruby = data + at;
    const uint8_t* records = ruby + rubyBytes;
    at += rubyBytes + recordBytes;
    if (blanks) {
      if (!history.AddBlankRows(blanks)) __builtin_trap();
      CheckStore(history);
    }
    if (!UnscrambleTextRecords(buffer, sizeof buffer, records, recordBytes, count, false)) continue;
    TextRuby table;
    if (rubyCount) {
      u32 used = 0;
      if (!TextRubyParse(ruby, rubyBytes, rubyCount, &table, &used)) continue;
      if (used > rubyBytes) __builtin_trap();
    }
    table.Offset(lineBase, columnShift);
    u32 block = 0;
    for (u32 i = 0; i < count; ++i) block += 4 + LengthAt(buffer + block);
    if (block > sizeof buffer) __builtin_trap();
    if (!history.AddBlankRows(0)) __builtin_trap();
    const u16 serial = history.GetSerial();
    if (history.AddMessage(buffer, block, count, 7, nameFlag, &table, lineBase, columnShift)) {
      if (history.GetSerial() != static_cast<u16>(serial + 1) || history.GetLastLineCount() != count) __builtin_trap();
    }
    CheckStore(history);
  }
  return 0;
}
