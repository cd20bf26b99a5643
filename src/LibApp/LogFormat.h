// Layout constants of the log file "Kelmar.log". The log reader of the tests
// includes this header for the scrambling byte only; everything else it
// takes from the layout itself.
#pragma once
#include "LibApp/Types.h"

// Every byte of a record's counted texts (source path and message) is XORed with this.
constexpr u8 kLogScrambleByte = 0xA7;

constexpr char kLogFileMagic[4] = {'L', 'O', 'G', ' '};
constexpr char kLogRecordMagic[4] = {'D', 'A', 'T', 'A'};
constexpr u32 kLogHeaderSize = 26;
// Counted texts are cut to this many bytes.
constexpr u32 kLogMaxText = 1024;
// No record is started once the file has reached this size.
constexpr u32 kLogMaxFileSize = 10485760;
// Dump data is read back for its CRC in chunks of this size.
constexpr u32 kLogReadBackChunk = 2048;

// Dump record kinds.
constexpr u32 kLogDumpStartup = 0x10002;
constexpr u32 kLogDumpExit = 0x10004;
