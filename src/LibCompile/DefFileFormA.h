// Definition files: keyword statements and nested blocks, hand-written as
// text or compiled to "DTFA". The reader has no vocabulary of its own; each
// user hands it a keyword table with argument signatures and handlers.
#pragma once
#include <vector>

#include "LibApp/Trace.h"
#include "LibApp/Types.h"

class BoundedFile;

enum : u32 {
  kDefTokenIdentifier = 0,
  kDefTokenString = 1,
  kDefTokenNumber = 2,
};

// How a statement ended.
enum : u32 {
  kDefEndStatement = 0,   // ";"
  kDefEndBlockOpen = 1,   // "{"
  kDefEndBlockClose = 2,  // "}"
  kDefEndOfInput = 3,
};

// Handler modes.
enum : u32 {
  kDefModeStatement = 0,
  kDefModeBlockOpen = 1,
  kDefModeEndBlock = 2,
};

struct DefToken {
  char text[260];  // NUL-terminated, at most 259 bytes
  u32 type;
};

struct DefStatement {
  std::vector<DefToken> tokens;  // keyword first; for a block end, its arguments
  u32 endKind = kDefEndOfInput;
};

// tokens: the statement as read (for "$EndBlock" the block end's own tokens).
// Returning false stops the reading.
using DefHandler = bool (*)(const std::vector<DefToken>& tokens, u32 mode, void* context);
using DefErrorSink = void (*)(const SrcPos* pos, const char* message, void* context);

// Signature characters: 's' string, 'n' number, 'i' identifier, '?' any one
// token, '*' any further tokens. A table ends with a record whose name is null.
struct DefKeyword {
  const char* name;
  const char* signature;
  DefHandler handler;          // null: nothing to do
  const DefKeyword* subTable;  // table inside a block opened by this keyword
};

// Reads the statements of one definition file, text or compiled, from the
// current position of an open file (an archive entry), never past size bytes.
class DefFileFormA {
 public:
  DefFileFormA(BoundedFile& file, u32 size, bool compiled, DefErrorSink sink, void* context);
  DefFileFormA(const DefFileFormA&) = delete;
  DefFileFormA& operator=(const DefFileFormA&) = delete;

  // Compiled form: reads and checks the file header; text form: nothing.
  bool ReadHeader();
  // The next statement; end of input gives end kind 3.
  bool ReadStatement(DefStatement& out);
  // Reports a message through the sink (or TraceNotify without one).
  void Report(const SrcPos* pos, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  bool ReadBytes(void* dst, u32 size, u16* crc);
  bool ReadCompiledStatement(DefStatement& out);
  bool ReadCompiledToken(DefToken& token);
  bool ReadTextStatement(DefStatement& out);
  bool ReadStringToken(DefToken& token);
  bool ReadPlainToken(DefToken& token);
  bool SkipBlanks();
  // Text form input: next byte, or -1 at the end of the data or on a failed read.
  int Peek();
  int Get();
  void ReportReadFailure(const SrcPos* pos);

  BoundedFile& m_file;
  u32 m_remaining;  // bytes of the given size not yet taken from the file
  bool m_compiled;
  bool m_readFailed = false;
  DefErrorSink m_sink;
  void* m_context;
  u8 m_chunk[4096];
  u32 m_chunkPos = 0;
  u32 m_chunkSize = 0;
};

// Reads a whole definition file and calls the table's handlers. An invalid
// file, a size of 0 or no table traces "error." and fails.
bool ReadDefinitionFile(BoundedFile* file, u32 size, bool compiled, const DefKeyword* table, DefErrorSink sink,
                        void* context);

// Whether an unquoted token is a number: 0b.., 0o.., 0x.. or [+-]digits.
bool IsDefNumberToken(const char* text);
// The value of a number token; 0r.. is hexadecimal with its bytes reversed.
u32 ParseDefNumber(const char* text);
