// Small text tests and parsers over CP932 text.
#pragma once
#include "LibApp/Types.h"

// The part after the last '\' or '/' (DBCS-aware); path itself without one.
const char* GetFileNamePart(const char* path);
// Every character 0-9, a-f, A-F (a DBCS character fails); the empty text is true.
bool IsHexString(const char* text);
// The same with 0-9 only.
bool IsDecimalString(const char* text);
// Hex digits, the last character lowest; any other character gives 0.
u32 ParseHex(const char* text);
