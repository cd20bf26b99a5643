/*
 * Fills the scenario state's two parallel tables, full names and their file-name parts, as the
 * label database reports its progress through one callback. Kind 0 rebuilds both tables for a
 * given file count, kind 1 points one label record at its part, and kind 2 empties the tables. The
 * records borrow pointers into the part table, so they hold good only until it is next cleared.
 */
#include "Game/Scenario/ScenarioNameTable.h"

#include <cstring>
#include <string>
#include <vector>

#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "LibGame/ScenarioFile.h"
#include "Platform/File.h"
#include "Platform/Text.h"

void ReleaseScenarioNameTable() {
  GetScenarioState().names.clear();
  GetScenarioState().fileParts.clear();
}

const char* GetScenarioNameById(u32 group) { return group < GetScenarioState().names.size() ? GetScenarioState().names[group].c_str() : ""; }

u32 BuildScenarioNameTable(u32 kind, uintptr_t value, uintptr_t) {
  if (kind == 0) {
    ReleaseScenarioNameTable();
    const u32 count = static_cast<u32>(value);
    GetScenarioState().names.resize(count);
    GetScenarioState().fileParts.resize(count);
    for (u32 i = 0; i < count; ++i) {
      char name[kScenarioNameSize];
      const std::string path = ScenarioFilePath(i);
      // The file numbers need not all be used: a number without a file has
      // no name. A file that is there must be readable.
      if (!plat::FileExists(path.c_str())) {
        SrcPos pos = SRCPOS;
        Trace(&pos, 1, "scenario file %u : none", i);
        continue;
      }
      // One unreadable file ends the load with 1; the entries filled before it stay in the tables.
      if (!ScenarioFile::ReadName(path.c_str(), name)) {
        TRACE_ERROR();
        return 1;
      }
      GetScenarioState().names[i] = name;
      // A trail byte may equal '\\', so the walk goes by character.
      const char* part = name;
      // Each backslash moves the start on, so "a\b\c" gives "c" and a name without one is kept
      // whole.
      for (const char* p = name; *p; p = plat::CharNext(p))
        if (*p == '\\') part = p + 1;
      GetScenarioState().fileParts[i] = part;
    }
    return 0;
  }
  if (kind == 1) {
    auto* record = reinterpret_cast<LabelRecord*>(value);
    if (record) {
      const bool known = record->file < GetScenarioState().fileParts.size() && !GetScenarioState().fileParts[record->file].empty();
      record->scenarioName = known ? GetScenarioState().fileParts[record->file].c_str() : "???";
    }
    return 0;
  }
  if (kind == 2) ReleaseScenarioNameTable();
  return 0;
}
