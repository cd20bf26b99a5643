// The label-database file codec: an XOR stream whose key does not depend on
// the data, so one call scrambles and a second one restores. Both functions
// are exported from the executable for tools.
#pragma once
#include "LibApp/Types.h"

#define KELMAR_EXPORT extern "C" __attribute__((visibility("default")))

// Applies the codec in place.
KELMAR_EXPORT void LabelDatabaseFileImageCodec(void* buffer, u32 length);
// Reads the whole file, applies the codec and replaces the file.
// 0 success; 1 size unknown; 3 no memory; 4 open failed; 8 4 GB or more;
// 9 read failed; 10 write failed.
KELMAR_EXPORT u32 LabelDatabaseFileCodec(const char* fileName);
