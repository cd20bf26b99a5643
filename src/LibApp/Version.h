// The program's file version, compiled in (there are no version resources on
// this platform), and the parser of its "a, b, c, d" text.
#pragma once
#include "LibApp/Types.h"

// a << 24 | b << 16 | c << 8 | d for the running executable's path; 0xFFFFFFFF
// on any failure (a null path, another file, a number above 255).
u32 GetFileVersionNumber(const char* path);
// Decimal numbers separated by commas, blanks skipped; true only for exactly
// count numbers (each at most 10 digits and 32 bits) and no trailing comma.
bool ParseVersionText(const char* text, u32 count, u32* out);
