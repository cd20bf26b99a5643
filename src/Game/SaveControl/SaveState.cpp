/*
 * Builds, resets and releases the live save state held by the engine context, and copies a loaded
 * save into it. LocalSaveUtilityInit has to succeed first, because the reset and apply functions
 * fail without the objects it creates. LocalSaveDefault gives both the live state and the loaded
 * entry their starting values. The live node is a plain pointer into the scene history, so it is
 * fetched again after a reset or load and cleared before the history goes.
 */
#include "Game/SaveControl/SaveState.h"

#include <cstring>

#include "Game/EngineContext.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "Platform/Clock.h"

namespace {
// Looked up in scenario file 0 to find where a new game starts.
constexpr char kStartLabel[] = "release entry";

// The saved variable tables follow the live local table's size and names.
bool SyncTable(ScenarioVariable* table, const ScenarioVariable& live) {
  // Without a live table there is no size to follow, so the saved table stays as it is and this
  // counts as success.
  if (!live.IsCreated()) return true;
  // The table is created anew only when the counts differ; names are copied every time, since they
  // can change while the count stays the same.
  if (table->GetCount() != live.GetCount() && !table->Create(live.GetCount())) return false;
  return table->CopyNames(live);
}
}  // namespace

i32 LiveSaveKind::SaveKind() { return GetSaveKind(); }

SaveState::SaveState() { std::memset(&header, 0, sizeof header); }

SaveState::~SaveState() {
  // The provider is a member of this object, so the face must not keep a pointer to it. The face
  // itself may already be gone here, hence the null test.
  if (Engine().face && Engine().face->saveKind.Get() == &saveKind) Engine().face->saveKind.Set(nullptr);
  ring.reset();
  loaded.reset();
  chapters.reset();
  liveNode = nullptr;
  sceneHistory.reset();
}

SaveState& GetSaveState() { return *Engine().save; }
LocalSaveState* GetLoadedSaveState() { return GetSaveState().loaded.get(); }
LocalSaveNodeList* GetLiveSceneHistory() { return GetSaveState().sceneHistory.get(); }

bool SaveWriteStep() {
  SaveState& save = GetSaveState();
  // The step number advances with each call whatever the probe answers, so a refused step is not
  // offered again under the same number.
  return save.writeProbe->Continue(save.writeStep++);
}

void RefreshLiveNode() {
  SaveState& save = GetSaveState();
  LocalSaveNodeList* history = save.sceneHistory.get();
  save.liveNode = history ? history->NodeAt(history->GetPosition()) : nullptr;
}

bool SyncSavedVariableTables() {
  SaveState& save = GetSaveState();
  const ScenarioVariable& live = GetScenarioState().localVariables;
  if (!live.IsCreated()) return true;
  bool ok = true;
  // The table is synced before the chapters take it as their name source, so they see the new
  // names.
  if (save.loaded) ok = SyncTable(&save.loaded->m_variables, live) && save.loaded->m_chapters.SetNameSource(&save.loaded->m_variables);
  if (save.ring)
    for (u32 i = 0; LocalSaveState* state = save.ring->StateAt(i); ++i)
      ok = ok && SyncTable(&state->m_variables, live) && state->m_chapters.SetNameSource(&state->m_variables);
  if (!ok) TRACE_ERROR();
  return ok;
}

bool LocalSaveUtilityInit(u32 width, u32 height, CTaskControler* controller, u32 rectCount) {
  // Lets a repeated call start from nothing instead of building over the old objects.
  LocalSaveUtilityRelease();
  SaveState& save = GetSaveState();
  const ScenarioVariable& live = GetScenarioState().localVariables;
  // Before the script's local variables exist, the default count stands in;
  // SyncSavedVariableTables adjusts the saved tables later.
  const u32 count = live.IsCreated() ? live.GetCount() : kLocalVariableCount;
  save.sceneHistory = std::make_unique<LocalSaveNodeList>();
  save.chapters = std::make_unique<ChapterHistory>();
  save.loaded = std::make_unique<LocalSaveState>();
  // The table sync comes last because it works on the loaded entry created just before it. A
  // failure at any point releases everything, so callers never find a half-built state.
  if (!save.sceneHistory->Create(width, height, controller, true, rectCount) ||
      !save.chapters->Init(0xFFFFFFFFu, count, &live) || !save.loaded->Create(count) || !SyncSavedVariableTables()) {
    TRACE_ERROR();
    LocalSaveUtilityRelease();
    return false;
  }
  RefreshLiveNode();
  Engine().face->saveKind.Set(&save.saveKind);
  return true;
}

// The rollback ring is not touched here; it goes with the SaveState itself.
void LocalSaveUtilityRelease() {
  SaveState& save = GetSaveState();
  // Only our own provider goes: another may have been handed in.
  if (Engine().face->saveKind.Get() == &save.saveKind) Engine().face->saveKind.Set(nullptr);
  save.liveNode = nullptr;
  save.loaded.reset();
  save.chapters.reset();
  save.sceneHistory.reset();
}

bool LocalSaveDefault(LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                      ChapterHistory* chapters) {
  if (!header || !locals || !history || !chapters) {
    TRACE_ERROR();
    return false;
  }
  // The header is zeroed as a whole first, so only the fields that start at another value are set
  // after it.
  std::memset(header, 0, sizeof *header);
  header->chapterState = 0xFFFFFFFFu;
  header->stampTick = plat::GetTickMs();
  locals->ClearValues();
  history->ResetToFirst();
  chapters->Clear();
  // The history has just gone back to its first node, so this is the node a new game starts on.
  LocalSaveNode* node = history->NodeAt(history->GetPosition());
  if (!node) {
    TRACE_ERROR();
    return false;
  }
  node->Clear();
  ScenePositionRecord& p = node->m_position;
  p.scenarioFile = 0;
  LabelRecord label{};
  if (GetLabelByName(&label, 0, kStartLabel)) {
    p.scriptOffset = label.offset;
  } else {
    // A missing start label is only traced: the game then starts at offset 0 and the function
    // still succeeds.
    p.scriptOffset = 0;
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "LocalSaveDefault()\nシナリオ開始位置となるラベル \"%s\" がファイルＩＤ %u に存在していません。\n",
          kStartLabel, 0u);
  }
  header->startTime = CurrentLocalFileTime();
  p.reserved[2] = 0xFFFFFFFFu;
  p.reserved[0] = p.reserved[1] = 0;
  p.reservedByte = 0;
  p.reserved6 = p.reserved7 = 0;
  p.textScale = 100;
  p.textColourA = 0xFFFFFF;
  p.textColourB = 0;
  p.textColourC = 0;
  p.bustupLayer = 5;
  return true;
}

bool ResetLiveSaveState() {
  SaveState& save = GetSaveState();
  const bool ok = save.sceneHistory && save.chapters &&
                  LocalSaveDefault(&save.header, &GetScenarioState().localVariables, save.sceneHistory.get(),
                                   save.chapters.get());
  // Done on failure too, since the history may already have been moved to its first node.
  RefreshLiveNode();
  if (!ok) TRACE_ERROR();
  return ok;
}

bool ResetLoadedSaveState() {
  LocalSaveState* loaded = GetLoadedSaveState();
  // The tables are synced first, so the values cleared by the defaults belong to a table of the
  // live size.
  if (!loaded || !SyncSavedVariableTables() ||
      !LocalSaveDefault(&loaded->m_header, &loaded->m_variables, &loaded->m_history, &loaded->m_chapters)) {
    TRACE_ERROR();
    return false;
  }
  loaded->m_complete = 1;
  return true;
}

bool ApplyLoadedSave() {
  SaveState& save = GetSaveState();
  if (!save.loaded || !save.sceneHistory || !save.chapters) {
    TRACE_ERROR();
    return false;
  }
  LocalSaveNodeList& history = *save.sceneHistory;
  // Smooth restore is switched off for the load only, and the former flag is put back whether or
  // not the load succeeds.
  const bool smooth = history.GetSmoothFlag() != 0;
  history.SetSmoothRestore(false);
  const bool ok = save.loaded->LoadInto(&save.header, &GetScenarioState().localVariables, &history, save.chapters.get());
  history.SetSmoothRestore(smooth);
  if (!ok) {
    // The load may have stopped partway, so the live node is dropped instead of being fetched from
    // that history.
    save.liveNode = nullptr;
    TRACE_ERROR();
    return false;
  }
  RefreshLiveNode();
  return true;
}
