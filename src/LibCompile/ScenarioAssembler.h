// The scenario assembler: turns the text form described in
// tools/scenasm/README.md into compiled scenario files, the label database
// and the variable-information file.
#pragma once
#include <map>
#include <string>

#include "LibCompile/ScenarioDataWriter.h"

namespace scenario_data {

struct AssembledData {
  // Relative output paths ("CDFiles/0002.cd", "CDFiles/0.cd", "CDFiles/1.cd").
  std::map<std::string, Bytes> files;
  // "file:label" -> command offset, for tests.
  std::map<std::string, u32> labelOffsets;
};

// False with a message "line N: ..." in *error.
bool AssembleScenario(const std::string& source, AssembledData* out, std::string* error);
// Writes every output file under folder (which ends in a separator), making
// the folders that are missing.
bool WriteAssembled(const AssembledData& data, const std::string& folder);

}  // namespace scenario_data
