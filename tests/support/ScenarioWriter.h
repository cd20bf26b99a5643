// Writers of the scenario data formats, built from their descriptions: the
// compiled scenario file, the label database and the variable-information
// file, plus the save blocks "SVAR" and "SWTC".
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"
#include "support/Bytes.h"

namespace fixture {


struct JumpEntryShape {
  u32 file;
  u32 labelId;
  u32 offset;
};

struct ScenarioImage {
  u32 fileNumber = 0;
  std::string name;  // CP932, stored XOR-ed
  std::vector<JumpEntryShape> jumps;
  Bytes code;
  Bytes data;
  u32 thirdCount = 0;
  u8 contentId[16] = {};

  // Offset of the new command in the code area.
  u32 AddCommand(u16 opcode, u16 small, u32 operand);
  // Offset of the block in the data area.
  u32 AddData(const Bytes& block);
  u32 AddJump(u32 file, u32 labelId, u32 offset);
  // The whole file with both digests; runKey null takes the program's.
  Bytes Build(const char* runKey = nullptr) const;
};

// One text record {u32 length, bytes XOR-ed with the text-record key}.
void PutTextRecord(Bytes& out, const std::string& text);

struct LabelShape {
  std::string name;  // CP932, without its zero
  u32 offset = 0;
  u32 secondKey = 0;
  u32 labelId = 0;
  u32 flagIndex = 0xFFFFFFFFu;
};
// Groups in order; scrambled with the label codec unless told otherwise.
Bytes BuildLabelDatabase(const std::vector<std::vector<LabelShape>>& groups, bool scramble = true);
// The label codec written from its description (for tests of the reader's).
void LabelCodec(Bytes& bytes);

struct VariableShape {
  u16 reference;
  std::string name;
};
// Scrambled with the key of the given run key (null: the program's).
Bytes BuildVariableInfo(const std::vector<VariableShape>& vars, const char* runKey = nullptr);

struct SvarEntry {
  std::string name;
  u32 value;
};
Bytes BuildSvarBlock(const std::vector<SvarEntry>& entries);  // entries in name order
Bytes BuildSwtcBlock(const Bytes& area);

// A fresh temporary folder (ending in '/'), removed by the caller's fixture.
std::string MakeTempFolder(const char* tag);
void RemoveFolder(const std::string& path);

}  // namespace fixture
