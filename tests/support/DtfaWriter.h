// Writes compiled definition files ("DTFA") from statements given as data,
// written from the format's description (shares only the CRC and the
// format's constants with the reader).
#pragma once
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

struct DtfaTokenShape {
  u32 type;  // 0 identifier, 1 string, 2 number
  std::string text;
};

struct DtfaStatementShape {
  u32 endKind;  // 0 ";", 1 "{", 2 "}", 3 end of input
  std::vector<DtfaTokenShape> tokens;
};

class DtfaWriter {
 public:
  // The file header with the given tag and version.
  explicit DtfaWriter(const char* tag = "DTFA", u32 version = 0x00020000);
  DtfaWriter& Statement(const DtfaStatementShape& statement);
  DtfaWriter& Statements(const std::vector<DtfaStatementShape>& statements);
  // The closing statement (end kind 3, no token).
  DtfaWriter& End();
  Bytes& Data() { return m_bytes; }

 private:
  Bytes m_bytes;
};

}  // namespace fixture
