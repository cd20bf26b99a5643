// Constants of the compiled definition form "DTFA", shared by the reader,
// the compiler and the test fixture writer.
#pragma once
#include "LibApp/Types.h"

inline constexpr char kDtfaTag[4] = {'D', 'T', 'F', 'A'};
inline constexpr u32 kDtfaVersion = 0x00020000;
// Every token text byte is stored XOR-ed with this value.
inline constexpr u8 kDtfaTextXor = 0xA5;

inline constexpr u32 kDtfaHeaderSize = 10;     // tag, version, CRC
inline constexpr u32 kDtfaStatementSize = 12;  // reserved, end kind, token count, CRC
inline constexpr u32 kDtfaTokenSize = 10;      // reserved, text length, type, CRC
inline constexpr u32 kDtfaMaxTextLength = 259;
