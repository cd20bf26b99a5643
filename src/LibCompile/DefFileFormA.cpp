/*
 * Reads definition files, text or compiled, into the same DefStatement form and runs them against
 * a caller's keyword tables. ReadDefinitionFile checks the header, then for each statement finds
 * the keyword in the current table, checks the arguments and calls the handler; a stack of tables
 * follows the nested blocks. Both forms draw on m_remaining, which keeps reads inside the given
 * size, but text goes through a chunk buffer while compiled data is read straight into its target.
 * Reading stops at the first error, and handlers that have already run are not undone.
 */
#include "LibCompile/DefFileFormA.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/ErrorReport.h"
#include "LibCompile/DtfaFormat.h"
#include "Platform/Text.h"

namespace {

const char kMsgReadFailed[] = "ファイル読み込みに失敗しました。";
const char kMsgOtherFormat[] = "異なるファイル形式か、ファイルが壊れています。";
const char kMsgBroken[] = "ファイルが壊れています。";
const char kMsgVersion[] = "未対応のファイルバージョンです。";
const char kMsgNoBlockEnd[] = "ブロック終端がありません。予期しないファイル終端です。";
const char kMsgNoStatementEnd[] = "ステートメント終端がありません。予期しないファイル終端です。";
const char kMsgInvalidIdentifier[] = "%s は無効な識別子です。";
const char kMsgInvalidBlockStart[] = "無効なブロック開始です。";
const char kMsgNoBlockStart[] = "対応するブロック開始がありません。";
const char kMsgTooMany[] = "%s の引数が多すぎます。";
const char kMsgTooFew[] = "%s の引数が足りません。";
const char kMsgNeedIdentifier[] = "%s : 第 %u 引数は識別子でなければなりません。";
const char kMsgNeedNumber[] = "%s : 第 %u 引数は数値でなければなりません。";
const char kMsgNeedString[] = "%s : 第 %u 引数は文字列でなければなりません。";
const char kMsgBadCharacter[] = "\"%s\" は使用できない文字を含んでいます。";

// Looked up in the open block's table when '}' arrives. An unquoted word cannot spell it, since
// '$' is refused at the start of a token.
const char kEndBlock[] = "$EndBlock";

bool IsAsciiAlpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(int c) { return c >= '0' && c <= '9'; }
bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Digit value in the given base, or -1.
int DigitValue(char c, u32 base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return (v >= 0 && static_cast<u32>(v) < base) ? v : -1;
}

// Gives 0 for a letter that names no base. The 'r' prefix is not listed because its digits are
// placed from the top down, which ParseDefNumber does itself.
u32 PrefixBase(char c) {
  switch (c) {
    case 'B':
    case 'b':
      return 2;
    case 'O':
    case 'o':
      return 8;
    case 'X':
    case 'x':
      return 16;
    default:
      return 0;
  }
}

u16 LoadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before the shift, as a value of 0x80 or more would otherwise
// reach the sign bit of an int.
u32 LoadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Compares exactly, case included, and the first match wins; a null table simply finds nothing.
const DefKeyword* FindKeyword(const DefKeyword* table, const char* name) {
  for (; table && table->name; ++table)
    if (std::strcmp(table->name, name) == 0) return table;
  return nullptr;
}

}  // namespace

bool IsDefNumberToken(const char* text) {
  if (!text) return false;
  // Texts under three characters take the decimal path: "07" is a number, while "0x" fails on its
  // 'x'.
  if (std::strlen(text) >= 3 && text[0] == '0') {
    // The second character names the base; any other character makes no number (012).
    u32 base = PrefixBase(text[1]);
    if (base == 0) return false;
    for (const char* p = text + 2; *p; ++p)
      if (DigitValue(*p, base) < 0) return false;
    return true;
  }
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  for (; *p; ++p)
    if (!IsAsciiDigit(*p)) return false;
  return true;
}

u32 ParseDefNumber(const char* text) {
  if (!text) return 0;
  size_t length = std::strlen(text);
  if (length >= 3 && text[0] == '0') {
    char kind = text[1];
    if (kind == 'R' || kind == 'r') {
      u32 word = 0;
      int shift = 28;
      // Digits fill the word from the top, so missing ones count as zeros at the end, and those
      // past the eighth are ignored. "0r12345678" builds 0x12345678 and returns 0x78563412; "0rFF"
      // builds 0xFF000000 and returns 0xFF.
      for (const char* p = text + 2; *p && shift >= 0; ++p, shift -= 4) {
        int d = DigitValue(*p, 16);
        if (d < 0) break;
        word |= static_cast<u32>(d) << shift;
      }
      return ((word & 0xFF) << 24) | ((word & 0xFF00) << 8) | ((word >> 8) & 0xFF00) | (word >> 24);
    }
    u32 base = PrefixBase(kind);
    if (base == 0) return 0;
    u32 value = 0;
    for (const char* p = text + 2; *p; ++p) {
      int d = DigitValue(*p, base);
      if (d < 0) return 0;
      // Values beyond 32 bits wrap without a report: "0x1FFFFFFFF" gives 0xFFFFFFFF.
      value = value * base + static_cast<u32>(d);
    }
    return value;
  }
  // As atoi, with the wrap done in unsigned arithmetic.
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  u32 value = 0;
  for (; IsAsciiDigit(*p); ++p) value = value * 10u + static_cast<u32>(*p - '0');
  // "-1" comes out as 0xFFFFFFFF, so a handler that tests only an upper limit refuses negative
  // numbers too.
  return negative ? 0u - value : value;
}

DefFileFormA::DefFileFormA(BoundedFile& file, u32 size, bool compiled, DefErrorSink sink, void* context)
    : m_file(file), m_remaining(size), m_compiled(compiled), m_sink(sink), m_context(context) {}

void DefFileFormA::Report(const SrcPos* pos, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The finished message goes on as an argument of "%s", because it may quote file text with a '%'
  // in it. Messages are cut at 1023 bytes.
  if (m_sink)
    m_sink(pos, message, m_context);
  else
    TraceNotify(pos, "%s", message);
}

void DefFileFormA::ReportReadFailure(const SrcPos* pos) { Report(pos, "%s", kMsgReadFailed); }

// The size is tested before the file is touched, so a bad length cannot run into whatever follows
// the entry. The CRC continues from the value passed in, which lets one check span several calls,
// and m_remaining drops only after a successful read.
bool DefFileFormA::ReadBytes(void* dst, u32 size, u16* crc) {
  if (size > m_remaining) {
    TRACE_ERROR();
    SrcPos pos = SRCPOS;
    ReportReadFailure(&pos);
    return false;
  }
  if (!ReadFileCrc(m_file, dst, size, crc)) {
    SrcPos pos = SRCPOS;
    ReportReadFailure(&pos);
    return false;
  }
  m_remaining -= size;
  return true;
}

bool DefFileFormA::ReadHeader() {
  if (!m_compiled) return true;
  u8 header[kDtfaHeaderSize];
  u16 crc = 0;
  if (!ReadBytes(header, sizeof header, &crc)) return false;
  // The tag is tested before the CRC so that a foreign file is reported as another format, not as
  // a damaged one. The version comes last, when the CRC has shown its bytes to be intact.
  if (std::memcmp(header, kDtfaTag, 4) != 0) {
    SrcPos pos = SRCPOS;
    Report(&pos, "%s", kMsgOtherFormat);
    return false;
  }
  if (crc != 0) {
    SrcPos pos = SRCPOS;
    Report(&pos, "%s", kMsgBroken);
    return false;
  }
  if (LoadU32(header + 4) != kDtfaVersion) {
    SrcPos pos = SRCPOS;
    Report(&pos, "%s", kMsgVersion);
    return false;
  }
  return true;
}

// Both fields are reset here, so a caller can pass the same statement again and again.
bool DefFileFormA::ReadStatement(DefStatement& out) {
  out.tokens.clear();
  out.endKind = kDefEndOfInput;
  return m_compiled ? ReadCompiledStatement(out) : ReadTextStatement(out);
}

bool DefFileFormA::ReadCompiledStatement(DefStatement& out) {
  u8 header[kDtfaStatementSize];
  u16 crc = 0;
  if (!ReadBytes(header, sizeof header, &crc)) return false;
  u32 endKind = LoadU32(header + 4);
  if (crc != 0 || endKind > kDefEndOfInput) {
    SrcPos pos = SRCPOS;
    Report(&pos, "%s", kMsgBroken);
    return false;
  }
  u32 count = LoadU16(header + 8);
  // Each token needs at least its header: a count the data cannot hold is a short read.
  if (static_cast<u64>(count) * kDtfaTokenSize > m_remaining) {
    TRACE_ERROR();
    SrcPos pos = SRCPOS;
    ReportReadFailure(&pos);
    return false;
  }
  out.tokens.resize(count);
  for (DefToken& token : out.tokens)
    if (!ReadCompiledToken(token)) return false;
  out.endKind = endKind;
  return true;
}

bool DefFileFormA::ReadCompiledToken(DefToken& token) {
  u8 header[kDtfaTokenSize];
  u16 crc = 0;
  if (!ReadBytes(header, sizeof header, &crc)) return false;
  u32 length = LoadU16(header + 2);
  // The length must be checked before the text is read, since the text goes straight into the
  // token's 260-byte array and needs one byte for the NUL.
  if (crc != 0 || length > kDtfaMaxTextLength) {
    SrcPos pos = SRCPOS;
    Report(&pos, "%s", kMsgBroken);
    return false;
  }
  token.type = LoadU32(header + 4);
  // The text has a CRC of its own, apart from the header's. Both reads below share one running
  // value, which ends at 0 when text and stored CRC agree.
  crc = 0;
  u8 stored[2];
  if (!ReadBytes(token.text, length, &crc) || !ReadBytes(stored, 2, &crc)) return false;
  if (crc != 0) {
    SrcPos pos = SRCPOS;
    Report(&pos, "%s", kMsgBroken);
    return false;
  }
  // Unmasked only after the check, because the CRC covers the bytes as stored, still XOR-ed.
  for (u32 i = 0; i < length; ++i) token.text[i] = static_cast<char>(token.text[i] ^ kDtfaTextXor);
  token.text[length] = 0;
  return true;
}

// Looks at the next byte without taking it, loading up to 4096 bytes when the chunk is used up: a
// size of 5000 loads 4096, then 904. m_remaining therefore counts bytes not yet loaded, not bytes
// not yet parsed. The result -1 stands for both the end and a failed read, so callers test
// m_readFailed to tell them apart; once set, it also prevents another attempt.
int DefFileFormA::Peek() {
  if (m_chunkPos == m_chunkSize) {
    if (m_readFailed || m_remaining == 0) return -1;
    u32 n = m_remaining < sizeof m_chunk ? m_remaining : static_cast<u32>(sizeof m_chunk);
    if (!m_file.Read(m_chunk, n)) {
      m_readFailed = true;
      return -1;
    }
    m_remaining -= n;
    m_chunkPos = 0;
    m_chunkSize = n;
  }
  return m_chunk[m_chunkPos];
}

// Does not move at the end of input, so further calls keep giving -1.
int DefFileFormA::Get() {
  int c = Peek();
  if (c >= 0) ++m_chunkPos;
  return c;
}

// Skips blanks and '#' comments in any mix. A comment stops before its CR or LF, which the next
// turn takes as a blank. Double-byte characters need no care here, as a CP932 trail byte is never
// a line end.
bool DefFileFormA::SkipBlanks() {
  for (;;) {
    int c = Peek();
    if (c < 0) break;
    if (IsBlank(c)) {
      Get();
    } else if (c == '#') {
      while ((c = Peek()) >= 0 && c != '\r' && c != '\n') Get();
    } else {
      break;
    }
  }
  if (m_readFailed) {
    SrcPos pos = SRCPOS;
    ReportReadFailure(&pos);
    return false;
  }
  return true;
}

bool DefFileFormA::ReadStringToken(DefToken& token) {
  Get();  // opening quote
  u32 length = 0;
  for (;;) {
    int c = Get();
    // There is no escape for a quote, and line breaks are kept as text. The end of input closes
    // the string as well; ReadTextStatement then finds tokens without a terminator and reports
    // that.
    if (c < 0 || c == '"') break;
    u8 bytes[2] = {static_cast<u8>(c), 0};
    u32 n = 1;
    if (plat::IsLeadByte(bytes[0])) {
      int trail = Get();
      if (trail < 0) {
        // A lead byte at the very end of the input.
        SrcPos pos = SRCPOS;
        ReportReadFailure(&pos);
        return false;
      }
      bytes[1] = static_cast<u8>(trail);
      n = 2;
    }
    // Tested with the whole character, so a double-byte one is never split: after 258 bytes a
    // single byte still fits, a pair does not.
    if (length + n > kDtfaMaxTextLength) {
      // Does not fit a token: refused as a failed read.
      SrcPos pos = SRCPOS;
      ReportReadFailure(&pos);
      return false;
    }
    std::memcpy(token.text + length, bytes, n);
    length += n;
  }
  if (m_readFailed) {
    SrcPos pos = SRCPOS;
    ReportReadFailure(&pos);
    return false;
  }
  token.text[length] = 0;
  token.type = kDefTokenString;
  return true;
}

// Takes the first byte whatever it is, then letters, digits and '_'. That makes "-5" one token and
// "x-5" two, and gives ';' or a brace a token of its own when no word byte follows directly. The
// caller decides what the token is; the type set here is provisional.
bool DefFileFormA::ReadPlainToken(DefToken& token) {
  int first = Get();
  // Double-byte characters are accepted only inside quotes. A lone lead byte at the end counts as
  // a failed read; elsewhere it is only traced.
  if (plat::IsLeadByte(static_cast<u8>(first))) {
    if (Peek() < 0) {
      SrcPos pos = SRCPOS;
      ReportReadFailure(&pos);
    } else {
      TRACE_ERROR();
    }
    return false;
  }
  u32 length = 0;
  token.text[length++] = static_cast<char>(first);
  for (int c; (c = Peek()) >= 0 && (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '_');) {
    if (length >= kDtfaMaxTextLength) {
      SrcPos pos = SRCPOS;
      ReportReadFailure(&pos);
      return false;
    }
    token.text[length++] = static_cast<char>(Get());
  }
  // A failed read ends the loop just like a delimiter, so without this test a word cut short would
  // pass as complete.
  if (m_readFailed) {
    SrcPos pos = SRCPOS;
    ReportReadFailure(&pos);
    return false;
  }
  token.text[length] = 0;
  token.type = kDefTokenIdentifier;
  return true;
}

// Collects tokens until a terminator, which sets the end kind and is not stored itself. For `char
// "a" 1 2;` the result is four tokens and kDefEndStatement.
bool DefFileFormA::ReadTextStatement(DefStatement& out) {
  for (;;) {
    if (!SkipBlanks()) return false;
    int c = Peek();
    if (c < 0) {
      // Input may end only between statements; tokens already collected mean a missing terminator.
      if (out.tokens.empty()) {
        out.endKind = kDefEndOfInput;
        return true;
      }
      SrcPos pos = SRCPOS;
      Report(&pos, "%s", kMsgNoStatementEnd);
      return false;
    }
    DefToken token;
    if (c == '"') {
      if (!ReadStringToken(token)) return false;
      out.tokens.push_back(token);
      continue;
    }
    if (!ReadPlainToken(token)) return false;
    // Quoted strings have gone round the loop before this point, so ";" in quotes stays an
    // argument.
    if (token.text[1] == 0) {
      switch (token.text[0]) {
        case ';':
          out.endKind = kDefEndStatement;
          return true;
        case '{':
          out.endKind = kDefEndBlockOpen;
          return true;
        case '}':
          out.endKind = kDefEndBlockClose;
          return true;
        default:
          break;
      }
    }
    if (IsAsciiAlpha(token.text[0]) || token.text[0] == '_') {
      token.type = kDefTokenIdentifier;
    } else if (IsDefNumberToken(token.text)) {
      token.type = kDefTokenNumber;
    } else {
      SrcPos pos = SRCPOS;
      Report(&pos, kMsgBadCharacter, token.text);
      return false;
    }
    out.tokens.push_back(token);
  }
}

namespace {

// Walks the arguments and the signature side by side; a null signature counts as empty. With
// "snn", two arguments leave s at the last 'n' and fail as too few, while a fourth is reported and
// let through. Handlers can rely on the tokens their signature asks for, but must expect extra
// ones.
bool CheckArguments(DefFileFormA& reader, const char* keyword, const DefToken* args, size_t count,
                    const char* signature) {
  const char* s = signature ? signature : "";
  for (size_t i = 0; i < count; ++i) {
    u32 number = static_cast<u32>(i + 1);
    if (*s == 0) {
      // Extra arguments are only a warning; the statement still runs.
      SrcPos pos = SRCPOS;
      reader.Report(&pos, kMsgTooMany, keyword);
      continue;
    }
    // s stays on '*', so the test after the loop accepts any number of further arguments, none
    // included.
    if (*s == '*') break;
    const char* message = nullptr;
    switch (*s) {
      case '?':
        break;
      case 'i':
        if (args[i].type != kDefTokenIdentifier) message = kMsgNeedIdentifier;
        break;
      case 'n':
        if (args[i].type != kDefTokenNumber) message = kMsgNeedNumber;
        break;
      case 's':
        if (args[i].type != kDefTokenString) message = kMsgNeedString;
        break;
      default:
        // An unknown signature character is a mistake in the keyword table, not in the file, so it
        // is traced and not reported through the sink.
        TRACE_ERROR();
        return false;
    }
    if (message) {
      SrcPos pos = SRCPOS;
      reader.Report(&pos, message, keyword, number);
      return false;
    }
    ++s;
  }
  if (*s != 0 && *s != '*') {
    SrcPos pos = SRCPOS;
    reader.Report(&pos, kMsgTooFew, keyword);
    return false;
  }
  return true;
}

bool CallHandler(const DefKeyword& keyword, const std::vector<DefToken>& tokens, u32 mode, void* context) {
  // A record without a handler needs no action.
  if (keyword.handler && !keyword.handler(tokens, mode, context)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

}  // namespace

bool ReadDefinitionFile(BoundedFile* file, u32 size, bool compiled, const DefKeyword* table, DefErrorSink sink,
                        void* context) {
  if (!file || !file->IsOpen() || size == 0 || !table) {
    TRACE_ERROR();
    return false;
  }
  DefFileFormA reader(*file, size, compiled, sink, context);
  if (!reader.ReadHeader()) return false;

  // Holds the table of each enclosing block, outermost first; current is the table in force and is
  // not on the stack.
  std::vector<const DefKeyword*> blocks;
  const DefKeyword* current = table;
  DefStatement statement;
  for (;;) {
    if (!reader.ReadStatement(statement)) return false;
    const std::vector<DefToken>& tokens = statement.tokens;
    switch (statement.endKind) {
      case kDefEndOfInput:
        if (blocks.empty()) return true;
        {
          SrcPos pos = SRCPOS;
          reader.Report(&pos, "%s", kMsgNoBlockEnd);
        }
        return false;
      case kDefEndStatement:
      case kDefEndBlockOpen: {
        // A statement without any token has no keyword: an invalid identifier.
        const char* name = tokens.empty() ? "" : tokens[0].text;
        const DefKeyword* keyword = tokens.empty() ? nullptr : FindKeyword(current, name);
        if (!keyword) {
          SrcPos pos = SRCPOS;
          reader.Report(&pos, kMsgInvalidIdentifier, name);
          return false;
        }
        bool opens = statement.endKind == kDefEndBlockOpen;
        // The reverse is allowed: a keyword with a sub-table may end in ';', which calls its
        // handler in statement mode and opens no block.
        if (opens && !keyword->subTable) {
          SrcPos pos = SRCPOS;
          reader.Report(&pos, "%s", kMsgInvalidBlockStart);
          return false;
        }
        // A found keyword means there is at least one token, so size() - 1 cannot wrap. The check
        // must precede the handler, which may index its arguments without testing the count.
        if (!CheckArguments(reader, name, tokens.data() + 1, tokens.size() - 1, keyword->signature)) return false;
        if (!CallHandler(*keyword, tokens, opens ? kDefModeBlockOpen : kDefModeStatement, context)) return false;
        // The table changes only after the handler has agreed, so the statements inside the block
        // can build on what it set up.
        if (opens) {
          blocks.push_back(current);
          current = keyword->subTable;
        }
        break;
      }
      case kDefEndBlockClose: {
        if (blocks.empty()) {
          SrcPos pos = SRCPOS;
          reader.Report(&pos, "%s", kMsgNoBlockStart);
          return false;
        }
        // Each block table needs its own "$EndBlock" record, or the block cannot be closed.
        const DefKeyword* keyword = FindKeyword(current, kEndBlock);
        if (!keyword) {
          SrcPos pos = SRCPOS;
          reader.Report(&pos, kMsgInvalidIdentifier, kEndBlock);
          return false;
        }
        // Tokens before '}' are all arguments, with no keyword in front, so the check starts at
        // the first one.
        if (!CheckArguments(reader, kEndBlock, tokens.data(), tokens.size(), keyword->signature)) return false;
        if (!CallHandler(*keyword, tokens, kDefModeEndBlock, context)) return false;
        current = blocks.back();
        blocks.pop_back();
        break;
      }
      default:
        TRACE_ERROR();
        return false;
    }
  }
}
