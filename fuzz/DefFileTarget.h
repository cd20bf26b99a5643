// Definition files, text or compiled: read by the program's one user (the
// EUDC table) and by a generic table with every signature kind and nested blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileFormA.h"
#include "LibCompile/EudcDatabase.h"

namespace fuzz {

// The context must point to a u32, which rises by one for each call, not for each token: a
// statement with three tokens adds 1.
inline bool CountTokens(const std::vector<DefToken>& tokens, u32, void* context) {
  for (const DefToken& t : tokens) {
    size_t n = 0;
    while (n < sizeof t.text && t.text[n]) ++n;
    // The scan stops at the field size, so a text without a terminator ends here and is not read
    // past its end.
    if (n >= sizeof t.text) __builtin_trap();  // every token ends inside its field
    if (t.type == kDefTokenNumber) ParseDefNumber(t.text);
  }
  ++*static_cast<u32*>(context);
  return true;
}

inline void QuietSink(const SrcPos*, const char*, void*) {}

// Declared ahead because the tables point to each other: Block leads from either one to the other,
// so the tables themselves set no limit on nesting.
extern const DefKeyword kGenericTable[];
inline const DefKeyword kInnerTable[] = {
    {"Name", "s", CountTokens, nullptr},
    {"Value", "n", CountTokens, nullptr},
    {"Mode", "i", CountTokens, nullptr},
    {"Any", "?*", CountTokens, nullptr},
    {"Block", "*", CountTokens, kGenericTable},
    {"$EndBlock", "*", CountTokens, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
inline const DefKeyword kGenericTable[] = {
    {"Name", "s", CountTokens, nullptr},
    {"Pair", "sn", CountTokens, nullptr},
    {"Any", "*", CountTokens, nullptr},
    {"Block", "s*", CountTokens, kInnerTable},
    {"Group", "", nullptr, kInnerTable},
    {nullptr, nullptr, nullptr, nullptr},
};

inline int RunDefinition(const uint8_t* data, size_t size, bool compiled) {
  // The readers take a u32 size; a larger one would be cut by the casts below.
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  {
    BoundedFile file;
    if (!file.OpenMemory(data, size)) return 0;
    EudcDatabase eudc;
    eudc.ReadDefinition(&file, static_cast<u32>(size), compiled);
  }
  {
    // A fresh file, so this pass starts at the first byte wherever the EUDC pass stopped.
    BoundedFile file;
    if (!file.OpenMemory(data, size)) return 0;
    u32 statements = 0;
    ReadDefinitionFile(&file, static_cast<u32>(size), compiled, kGenericTable, QuietSink, &statements);
  }
  return 0;
}

}  // namespace fuzz
