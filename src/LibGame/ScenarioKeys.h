// Fixed values shared by the program and the tools that build its scenario
// data (compiled scenarios, the variable-information file, the label
// database). Changing any of them makes every existing data file unreadable.
#pragma once
#include "LibApp/Types.h"

namespace scenario_keys {

// Run key: the MD5 of it and a file number opens every compiled file.
inline constexpr char kRunKey[] = "Kelmar/VornCorp-RunKey-0x5E1A";
// XOR byte of the 260-byte scenario name in a compiled file's header.
inline constexpr u8 kScenarioNameKey = 0x6B;
// XOR byte of every text record of a command's operand block.
inline constexpr u8 kTextRecordKey = 0x3D;
// XOR byte of the variable names in an "SVAR" block.
inline constexpr u8 kVariableNameKey = 0x5C;
// The number that stands in for a file number when keying "1.cd".
inline constexpr u32 kVariableInfoFileNumber = 0xCAFE0001u;
// Label-database codec: start value and mixing value of its running key.
inline constexpr u8 kLabelCodecStart = 0xA5;
inline constexpr u8 kLabelCodecMix = 0x3C;

}  // namespace scenario_keys
