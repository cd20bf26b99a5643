// The global save "Kelmar000.bin" read as start-up reads it, into the
// record, both read-text tables and the global variables. An accepted file
// leaves terminated texts in the record and writes and reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzCommon.h"
#include "Game/EngineContext.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/SkipText.h"
#include "Platform/File.h"

namespace {

// Compared field by field, as padding between fields need not match. The names are compared over
// their whole arrays, so characters after a terminator must survive the round trip too.
bool SameRecord(const GlobalSaveRecord& a, const GlobalSaveRecord& b) {
  return std::memcmp(a.productId, b.productId, sizeof a.productId) == 0 && a.version == b.version &&
         a.reserved == b.reserved && std::memcmp(a.cgShown, b.cgShown, sizeof a.cgShown) == 0 &&
         std::memcmp(a.cgViewed, b.cgViewed, sizeof a.cgViewed) == 0 &&
         std::memcmp(a.sceneOpened, b.sceneOpened, sizeof a.sceneOpened) == 0 &&
         std::memcmp(a.sceneViewed, b.sceneViewed, sizeof a.sceneViewed) == 0 &&
         a.knownCharacters == b.knownCharacters && a.clearFlags == b.clearFlags &&
         std::memcmp(a.name1, b.name1, sizeof a.name1) == 0 && std::memcmp(a.name2, b.name2, sizeof a.name2) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  new EngineContext;
  if (!CreateSkipTextTables()) __builtin_trap();
  ScenarioVariable& g = GetScenarioState().globalVariables;
  // Both names are set once for the whole process; the lookups after each read rely on finding
  // them.
  if (!g.Create(4) || !g.SetName("clear", 0) || !g.SetName("endings", 3)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The record is global and outlives the call, so it is reset to keep one input's values out of
  // the next.
  GlobalSave::SetDefaults();
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  if (!GlobalSave::ReadFrom(file)) return 0;
  const GlobalSaveRecord& r = GetGlobalSaveRecord();
  // The product id may end anywhere in its field, but the names must have a zero in their very
  // last element.
  if (!std::memchr(r.productId, 0, sizeof r.productId) || r.name1[kHeroNameSize - 1] != 0 ||
      r.name2[kHeroNameSize - 1] != 0)
    __builtin_trap();
  // A copy, because r refers to the global record, which the reset and the second read overwrite.
  // The two variables are kept by value for the same reason.
  const GlobalSaveRecord read = r;
  const u32 clear = *GetScenarioState().globalVariables.Find("clear");
  const u32 endings = *GetScenarioState().globalVariables.Find("endings");
  // The writer writes files only: a scratch file of this process.
  static const std::string again =
      (std::filesystem::temp_directory_path() / ("kelmar-fuzz-globalsave-" + std::to_string(getpid()) + ".bin")).string();
  {
    // The block destroys the writer before the file is opened again for reading. CreateAlways
    // replaces what the previous input left under the same name.
    plat::File out;
    if (!out.Open(again.c_str(), plat::OpenMode::CreateAlways) || !GlobalSave::WriteTo(out)) __builtin_trap();
  }
  // Without this reset, a field that was not written or not read back would still hold its old
  // value and pass the comparison.
  GlobalSave::SetDefaults();
  BoundedFile in;
  if (!in.Open(again.c_str(), plat::OpenMode::Read) || !GlobalSave::ReadFrom(in)) __builtin_trap();
  if (!SameRecord(read, GetGlobalSaveRecord()) || *GetScenarioState().globalVariables.Find("clear") != clear ||
      *GetScenarioState().globalVariables.Find("endings") != endings)
    __builtin_trap();
  return 0;
}
