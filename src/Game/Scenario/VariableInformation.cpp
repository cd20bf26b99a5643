/*
 * Resolves script variables to cells in the global or local store, and fills both stores from the
 * variable-information file at start-up. Loading reads and checks the whole file before it
 * replaces the state's sorted record table, creates the stores and names their slots. A failure in
 * those later steps releases everything; an earlier one leaves the previous table and stores as
 * they were.
 */
#include "Game/Scenario/VariableInformation.h"

#include <algorithm>
#include <vector>

#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "LibApp/BoundedFile.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/ScenarioFile.h"
#include "LibGame/ScenarioKeys.h"
#include "LibGame/VariableDatabase.h"
#include "Platform/File.h"

u32* GetScenarioVariable(u16 reference) {
  // Bit 15 picks the store and is masked off the index: 0x8003 is local variable 3, 0x0003 is
  // global variable 3.
  const u32 index = reference & 0x7FFFu;
  return (reference & 0x8000u) ? GetLocalVariable(index) : GetGlobalVariable(index);
}

u32* FindScenarioVariable(const char* name) {
  // A local variable hides a global one of the same name.
  if (u32* cell = FindLocalVariable(name)) return cell;
  return FindGlobalVariable(name);
}

void ReleaseVariableInformation() {
  ClearGlobalVariables();
  ClearLocalVariables();
  GetScenarioState().variables.clear();
}

bool LoadVariableInformation() {
  u8 key[16];
  // The database takes its key when constructed, so the digest has to be worked out before the
  // file is read.
  RunKeyDigest(scenario_keys::kVariableInfoFileNumber, scenario_keys::kRunKey, key);
  VariableDatabase database(key);
  BoundedFile file;
  const std::string path = VariableInformationPath();
  if (!file.Open(path.c_str(), plat::OpenMode::Read) || !database.Read(file)) {
    TRACE_ERROR();
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, nullptr, plat::MB_ICONERROR, ScenarioBoxCaption(), "%s",
                   "変数情報をロードできませんでした。\n実行キーが異なるか、ファイルが壊れている可能性があります。");
    return false;
  }
  u32 globals = 0, locals = 0;
  // Bit 15 decides which limit a record counts against.
  for (const VariableRecord* r = database.First(); r; r = database.Next()) ((r->reference & 0x8000u) ? locals : globals)++;
  SrcPos pos = SRCPOS;
  if (globals > kGlobalVariableCount) {
    Trace(&pos, 0, "%s",
          "グローバルシナリオ変数の個数が規定値を超えています。\n規定値を増やすか、使用する変数を減らしてください。");
    return false;
  }
  if (locals > kLocalVariableCount) {
    Trace(&pos, 0, "%s",
          "ローカルシナリオ変数の個数が規定値を超えています。\n規定値を増やすか、使用する変数を減らしてください。");
    return false;
  }
  GetScenarioState().variables.clear();
  for (const VariableRecord* r = database.First(); r; r = database.Next()) GetScenarioState().variables.push_back(*r);
  // Globals sort before locals because bit 15 is clear in them. Records with equal references keep
  // their file order, so the last one in the file is named last.
  std::stable_sort(GetScenarioState().variables.begin(), GetScenarioState().variables.end(),
                   [](const VariableRecord& a, const VariableRecord& b) { return a.reference < b.reference; });
  // Both stores get their full fixed size however few records the file names.
  bool ok = CreateGlobalVariables(kGlobalVariableCount) && CreateLocalVariables(kLocalVariableCount);
  for (const VariableRecord& r : GetScenarioState().variables) {
    if (!ok) break;
    const u32 index = r.reference & 0x7FFFu;
    ok = (r.reference & 0x8000u) ? SetLocalVariableName(r.name.c_str(), index)
                                 : SetGlobalVariableName(r.name.c_str(), index);
  }
  if (!ok) {
    ReleaseVariableInformation();
    TRACE_ERROR();
    return false;
  }
  return true;
}
