#include "Game/BackLogControl/TextHistory.h"

#include "Game/EngineContext.h"
#include "Game/ProgramStrings.h"
#include "Game/TextControl/TextUtility.h"
#include "LibApp/Trace.h"
#include "Platform/Text.h"

bool TextHistoryEntry::Set(const char* piece, u32 length, u32 v, u16 s, u16 k, const TextRuby* table,
                           u16 rubyLineBase, u16 rubyColumnShift, i32 lineIndex) {
  text.clear();
  ruby.Clear();
  if (length > 1024 || (!piece && length != 0)) {
    TRACE_ERROR();
    return false;
  }
  char expanded[kExpandedTextSize];
  ExpandNamePlaceholders(expanded, piece ? piece : "", static_cast<i32>(length), ProgramStrings[PS_HeroFamilyName],
                         ProgramStrings[PS_HeroGivenName]);
  text = expanded;
  // A name record (line index -1) has no ruby, whatever lies before the message.
  if (table && lineIndex >= 0) {
    for (const TextRubyEntry& e : table->GetEntries()) {
      const i32 difference = static_cast<i32>(e.line) - static_cast<i32>(rubyLineBase);
      if (difference != lineIndex) continue;
      TextRubyRecord r;
      r.line = 0;
      r.column = difference == 0 ? static_cast<u16>(e.column - rubyColumnShift) : e.column;
      r.baseCount = e.baseCount;
      r.flags = e.flags;
      r.id = e.id;
      r.length = static_cast<u32>(e.text.size());
      static const u8 kNoText = 0;
      r.text = e.text.empty() ? &kNoText : e.text.data();
      if (!ruby.Add(&r)) {
        TRACE_ERROR();
        return false;
      }
    }
  }
  value = v;
  kind = k;
  serial = s;
  return true;
}

TextHistoryEntry* TextHistory::GetRow(u32 index) const {
  return index < m_rows.size() ? m_rows[index].get() : nullptr;
}

void TextHistory::TrimFront() {
  while (!m_rows.empty() && m_rows.front()->kind != TextHistoryEntry::kFirstRow) m_rows.pop_front();
}

void TextHistory::Append(std::unique_ptr<TextHistoryEntry> row) {
  m_rows.push_back(std::move(row));
  if (m_rows.size() >= m_rowLimit) m_rows.pop_front();
}

bool TextHistory::SetRowLimit(u32 n) {
  if (n < 4) n = 4;
  while (m_rows.size() > n) m_rows.pop_front();
  m_rowLimit = n;
  return true;
}

bool TextHistory::SetRowBytes(u32 n) {
  if (n == 0) {
    TRACE_ERROR();
    return false;
  }
  m_rowBytes = n;
  return true;
}

bool TextHistory::AddBlankRows(u32 n) {
  u32 add = 1;
  if (n > 0) add = m_lastLineCount >= n ? 0 : n - m_lastLineCount;
  for (u32 i = 0; i < add; ++i) {
    auto row = std::make_unique<TextHistoryEntry>();
    if (!row->Set("", 0, 0, 0, TextHistoryEntry::kBlankRow, nullptr, 0, 0, 0)) {
      TRACE_ERROR();
      return false;
    }
    Append(std::move(row));
  }
  TrimFront();
  return true;
}

bool TextHistory::AddMessage(const void* lines, u32 size, u32 count, u32 value, bool nameFlag, const TextRuby* ruby,
                             u16 rubyLineBase, u16 rubyColumnShift) {
  if (count == 0) {
    TrimFront();
    ++m_serial;
    m_lastLineCount = 0;
    return true;
  }
  if (!lines) {
    TRACE_ERROR();
    return false;
  }
  const auto* p = static_cast<const u8*>(lines);
  u64 at = 0;
  bool first = true;
  for (u32 i = 0; i < count; ++i) {
    if (size - at < 4) {
      TRACE_ERROR();
      return false;
    }
    const u32 length = p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<u32>(p[at + 3]) << 24;
    if (length > size - at - 4) {
      TRACE_ERROR();
      return false;
    }
    const char* bytes = reinterpret_cast<const char*>(p + at + 4);
    u32 offset = 0;
    do {
      const u32 remaining = length - offset;
      u32 piece = remaining;
      if (remaining > m_rowBytes) {
        piece = m_rowBytes;
        // Never cut a double-byte character.
        if (piece > 1 && plat::IsLeadByte(static_cast<u8>(bytes[offset + piece - 1]))) --piece;
      }
      auto row = std::make_unique<TextHistoryEntry>();
      const u16 kind = first ? TextHistoryEntry::kFirstRow : TextHistoryEntry::kFurtherRow;
      if (!row->Set(bytes + offset, piece, value, m_serial, kind, ruby, rubyLineBase, rubyColumnShift,
                    static_cast<i32>(i) - (nameFlag ? 1 : 0))) {
        TRACE_ERROR();
        return false;
      }
      first = false;
      Append(std::move(row));
      offset += piece;
    } while (offset < length);
    at += 4 + static_cast<u64>(length);
  }
  TrimFront();
  ++m_serial;
  m_lastLineCount = count;
  return true;
}

TextHistory* GetTextHistory() { return Engine().backLog ? Engine().backLog->history.get() : nullptr; }

bool BackLogAddMessage(const void* lines, u32 size, u32 count, u32 voiceId, bool nameFlag, const TextRuby* ruby,
                       u16 rubyLineBase, u16 rubyColumnShift) {
  TextHistory* history = GetTextHistory();
  if (!history) {
    TRACE_ERROR();
    return false;
  }
  if (!history->AddBlankRows(0)) {
    TRACE_ERROR();
    return false;
  }
  return history->AddMessage(lines, size, count, voiceId, nameFlag, ruby, rubyLineBase, rubyColumnShift);
}

void BackLogClearHistory() {
  if (TextHistory* history = GetTextHistory()) history->Clear();
}
