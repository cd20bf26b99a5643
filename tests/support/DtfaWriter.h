// Writes compiled definition files ("DTFA") from statements given as data,
// written from the format's description (shares only the CRC and the
// format's constants with the reader).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DtfaTokenSpec {
  uint32_t type;  // 0 identifier, 1 string, 2 number
  std::string text;
};

struct DtfaStatementSpec {
  uint32_t endKind;  // 0 ";", 1 "{", 2 "}", 3 end of input
  std::vector<DtfaTokenSpec> tokens;
};

class DtfaWriter {
 public:
  // The file header with the given tag and version.
  explicit DtfaWriter(const char* tag = "DTFA", uint32_t version = 0x00020000);
  DtfaWriter& Statement(const DtfaStatementSpec& statement);
  DtfaWriter& Statements(const std::vector<DtfaStatementSpec>& statements);
  // The closing statement (end kind 3, no token).
  DtfaWriter& End();
  std::vector<uint8_t>& Bytes() { return m_bytes; }

  // Offset of the last statement header written, and of its first token header.
  size_t LastStatementOffset() const { return m_lastStatement; }

 private:
  void U16(uint16_t v);
  void U32(uint32_t v);
  void Crc(size_t from);
  std::vector<uint8_t> m_bytes;
  size_t m_lastStatement = 0;
};
