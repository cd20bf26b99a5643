// The store behind the backlog: every shown message cut into display rows
// with its voice and the ruby of its source line, oldest first, the oldest
// rows dropped at the limit so that the store always starts at a message.
#pragma once
#include <deque>
#include <memory>
#include <string>

#include "Game/TextControl/TextRuby.h"
#include "LibApp/Types.h"

class TextHistoryEntry {
 public:
  enum : u16 { kFurtherRow = 0, kFirstRow = 1, kBlankRow = 2 };

  TextHistoryEntry() = default;
  virtual ~TextHistoryEntry() = default;
  TextHistoryEntry(const TextHistoryEntry&) = delete;
  TextHistoryEntry& operator=(const TextHistoryEntry&) = delete;

  // lineIndex: the row's text line within its message (-1 for a name record).
  bool Set(const char* piece, u32 length, u32 value, u16 serial, u16 kind, const TextRuby* ruby, u16 rubyLineBase,
           u16 rubyColumnShift, i32 lineIndex);

  u32 value = 0;
  u16 kind = kBlankRow;
  u16 serial = 0;
  std::string text;  // Shift-JIS, hero names expanded
  TextRuby ruby;
};

class TextHistory {
 public:
  TextHistory() = default;
  virtual ~TextHistory() = default;
  TextHistory(const TextHistory&) = delete;
  TextHistory& operator=(const TextHistory&) = delete;

  // lines: count packed records {u32 length, bytes} in size bytes.
  bool AddMessage(const void* lines, u32 size, u32 count, u32 value, bool nameFlag, const TextRuby* ruby,
                  u16 rubyLineBase, u16 rubyColumnShift);
  bool AddBlankRows(u32 n);
  void Clear() { m_rows.clear(); }
  TextHistoryEntry* GetRow(u32 index) const;
  u32 GetRowCount() const { return static_cast<u32>(m_rows.size()); }
  bool SetRowLimit(u32 n);
  bool SetRowBytes(u32 n);
  u32 GetRowLimit() const { return m_rowLimit; }
  u16 GetSerial() const { return m_serial; }
  u32 GetLastLineCount() const { return m_lastLineCount; }

 private:
  void Append(std::unique_ptr<TextHistoryEntry> row);
  void TrimFront();

  std::deque<std::unique_ptr<TextHistoryEntry>> m_rows;
  u32 m_rowLimit = 4;
  u32 m_rowBytes = 0xFFFFFFFFu;
  u16 m_serial = 0;
  u32 m_lastLineCount = 0;
};

// The program's one history, held by the engine context (null until the
// backlog creates it).
struct BackLogState {
  std::unique_ptr<TextHistory> history;
};

bool BackLogAddMessage(const void* lines, u32 size, u32 count, u32 voiceId, bool nameFlag, const TextRuby* ruby,
                       u16 rubyLineBase, u16 rubyColumnShift);
void BackLogClearHistory();
TextHistory* GetTextHistory();
