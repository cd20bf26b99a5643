/*
 * Builds the file in memory in call order: the constructor writes the header, Statement appends a
 * head and its tokens, and End closes the input. The calls return the writer, so they can be
 * chained.
 */
#include "support/DtfaWriter.h"

#include "LibCompile/DtfaFormat.h"

namespace fixture {

DtfaWriter::DtfaWriter(const char* tag, u32 version) {
  m_bytes.insert(m_bytes.end(), tag, tag + 4);
  PutU32(m_bytes, version);
  PutCrc(m_bytes, 0);
}

DtfaWriter& DtfaWriter::Statement(const DtfaStatementShape& statement) {
  size_t start = m_bytes.size();
  PutU32(m_bytes, 0);
  PutU32(m_bytes, statement.endKind);
  PutU16(m_bytes, static_cast<u32>(statement.tokens.size()));
  PutCrc(m_bytes, start);
  for (const DtfaTokenShape& token : statement.tokens) {
    // Moving start gives each block its own CRC. The text's CRC covers the XORed bytes as stored,
    // not the plain characters.
    start = m_bytes.size();
    PutU16(m_bytes, 0);
    PutU16(m_bytes, static_cast<u32>(token.text.size()));
    PutU32(m_bytes, token.type);
    PutCrc(m_bytes, start);
    start = m_bytes.size();
    for (char c : token.text) m_bytes.push_back(static_cast<u8>(static_cast<u8>(c) ^ kDtfaTextXor));
    PutCrc(m_bytes, start);
  }
  return *this;
}

DtfaWriter& DtfaWriter::Statements(const std::vector<DtfaStatementShape>& statements) {
  for (const auto& s : statements) Statement(s);
  return *this;
}

DtfaWriter& DtfaWriter::End() { return Statement({3, {}}); }

}  // namespace fixture
