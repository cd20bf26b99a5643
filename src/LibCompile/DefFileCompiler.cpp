/*
 * Compiles definition text by reading it one statement at a time with DefFileFormA and appending
 * each to a byte vector at once. The image is a tag and version header, then one record per
 * statement with its tokens behind it, numbers low byte first. Each header and each token text is
 * closed by its own CRC. A failure leaves the part written so far in out, so the caller must look
 * at the result.
 */
#include "LibCompile/DefFileCompiler.h"

#include <cstring>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibCompile/DtfaFormat.h"

namespace {

void PutU16(std::vector<u8>& out, u16 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
void PutU32(std::vector<u8>& out, u32 v) {
  PutU16(out, static_cast<u16>(v));
  PutU16(out, static_cast<u16>(v >> 16));
}
// CRC over the bytes from start to the end of out, stored high byte first.
void PutCrc(std::vector<u8>& out, size_t start) {
  // High byte first lets the reader run its CRC over data and stored CRC together and expect 0.
  u16 crc = Crc16(out.data() + start, out.size() - start, nullptr);
  out.push_back(static_cast<u8>(crc >> 8));
  out.push_back(static_cast<u8>(crc));
}

void PutStatement(std::vector<u8>& out, const DefStatement& statement) {
  size_t start = out.size();
  PutU32(out, 0);
  PutU32(out, statement.endKind);
  PutU16(out, static_cast<u16>(statement.tokens.size()));
  PutCrc(out, start);
  for (const DefToken& token : statement.tokens) {
    u16 length = static_cast<u16>(std::strlen(token.text));
    start = out.size();
    PutU16(out, 0);
    PutU16(out, length);
    PutU32(out, token.type);
    PutCrc(out, start);
    start = out.size();
    for (u16 i = 0; i < length; ++i) out.push_back(static_cast<u8>(token.text[i] ^ kDtfaTextXor));
    PutCrc(out, start);
  }
}

}  // namespace

bool CompileDefinitionText(BoundedFile& file, u32 size, std::vector<u8>& out, DefErrorSink sink, void* context) {
  DefFileFormA reader(file, size, false, sink, context);
  size_t start = out.size();
  out.insert(out.end(), kDtfaTag, kDtfaTag + 4);
  PutU32(out, kDtfaVersion);
  PutCrc(out, start);
  DefStatement statement;
  for (;;) {
    if (!reader.ReadStatement(statement)) return false;
    // The record holds the token count in 16 bits; a larger count would be cut.
    if (statement.tokens.size() > 0xFFFF) {
      TRACE_ERROR();
      return false;
    }
    PutStatement(out, statement);
    if (statement.endKind == kDefEndOfInput) return true;
  }
}
