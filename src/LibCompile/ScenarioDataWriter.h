// Writers of the compiled scenario data: the scenario file, the label
// database and the variable-information file, as the scenario assembler
// produces them. The readers are ScenarioFile, LabelDatabase and
// VariableDatabase.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"

namespace scenario_data {

using Bytes = std::vector<u8>;

void PutU16(Bytes& out, u32 v);
void PutU32(Bytes& out, u32 v);

struct JumpEntry {
  u32 file;
  u32 labelId;
  u32 offset;
};

struct ScenarioImage {
  u32 fileNumber = 0;
  std::string name;  // CP932, stored XOR-ed
  std::vector<JumpEntry> jumps;
  Bytes code;
  Bytes data;
  u32 thirdCount = 0;
  u8 contentId[16] = {};

  // Offset of the new command in the code area.
  u32 AddCommand(u16 opcode, u16 small, u32 operand);
  // Offset of the block in the data area.
  u32 AddData(const Bytes& block);
  u32 AddJump(u32 file, u32 labelId, u32 offset);
  // The whole file with both digests, for the program's run key.
  Bytes Build() const;
};

// One text record {u32 length, bytes XOR-ed with the text-record key}.
void PutTextRecord(Bytes& out, const std::string& text);

struct LabelEntry {
  std::string name;  // CP932, without its zero
  u32 offset = 0;
  u32 secondKey = 0;
  u32 labelId = 0;
  u32 flagIndex = 0xFFFFFFFFu;
};
// Groups in order, scrambled with the label-database codec.
Bytes BuildLabelDatabase(const std::vector<std::vector<LabelEntry>>& groups);

struct VariableEntry {
  u16 reference;
  std::string name;
};
// Scrambled with the key of the program's run key.
Bytes BuildVariableInfo(const std::vector<VariableEntry>& vars);

}  // namespace scenario_data
