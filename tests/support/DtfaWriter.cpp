#include "support/DtfaWriter.h"

#include "LibApp/Crc16.h"
#include "LibCompile/DtfaFormat.h"

DtfaWriter::DtfaWriter(const char* tag, uint32_t version) {
  for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(tag[i]));
  U32(version);
  Crc(0);
}

void DtfaWriter::U16(uint16_t v) {
  m_bytes.push_back(static_cast<uint8_t>(v & 0xFF));
  m_bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void DtfaWriter::U32(uint32_t v) {
  U16(static_cast<uint16_t>(v & 0xFFFF));
  U16(static_cast<uint16_t>(v >> 16));
}

void DtfaWriter::Crc(size_t from) {
  uint16_t crc = Crc16(m_bytes.data() + from, m_bytes.size() - from, nullptr);
  m_bytes.push_back(static_cast<uint8_t>(crc >> 8));
  m_bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
}

DtfaWriter& DtfaWriter::Statement(const DtfaStatementSpec& statement) {
  m_lastStatement = m_bytes.size();
  U32(0);
  U32(statement.endKind);
  U16(static_cast<uint16_t>(statement.tokens.size()));
  Crc(m_lastStatement);
  for (const DtfaTokenSpec& token : statement.tokens) {
    size_t start = m_bytes.size();
    U16(0);
    U16(static_cast<uint16_t>(token.text.size()));
    U32(token.type);
    Crc(start);
    start = m_bytes.size();
    for (char c : token.text) m_bytes.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ kDtfaTextXor));
    Crc(start);
  }
  return *this;
}

DtfaWriter& DtfaWriter::Statements(const std::vector<DtfaStatementSpec>& statements) {
  for (const auto& s : statements) Statement(s);
  return *this;
}

DtfaWriter& DtfaWriter::End() { return Statement({3, {}}); }
