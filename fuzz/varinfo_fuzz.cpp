// The variable-information file. The input is the plain (unscrambled) file;
// the harness scrambles it with the program's key before the reader opens it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/ScenarioFile.h"
#include "LibGame/ScenarioKeys.h"
#include "LibGame/VariableDatabase.h"

namespace {
u8 g_key[16];
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  RunKeyDigest(scenario_keys::kVariableInfoFileNumber, scenario_keys::kRunKey, g_key);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<u8> bytes(data, data + size);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= g_key[i % 16];
  BoundedFile file;
  if (!file.OpenMemory(bytes.data(), bytes.size())) return 0;
  VariableDatabase database(g_key);
  if (database.Read(file)) {
    u32 n = 0;
    for (const VariableRecord* r = database.First(); r; r = database.Next()) {
      if (r->name.size() > VariableDatabase::kMaxNameLength) __builtin_trap();
      ++n;
    }
    if (n != database.GetCount()) __builtin_trap();
  }
  return 0;
}
