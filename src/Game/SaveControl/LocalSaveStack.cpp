/*
 * Keeps copies of the story's progress in a fixed ring, so the player can go back to one of the
 * latest save points. A push copies the live header, variables, scene history and chapters into
 * the slot after the newest, and once the ring is full the oldest entry gives way. Going back
 * drops the entries newer than the chosen one and moves that one into the loaded state. The ring
 * hangs on the shared SaveState and has to be created before a push can succeed.
 */
#include "Game/SaveControl/LocalSaveStack.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/StoryCursor.h"
#include "LibApp/Trace.h"

// Releases first, so a second call starts afresh. The history is created non-live, without size or
// controller, because it only takes copies through CopyFrom.
bool LocalSaveState::Create(u32 variableCount) {
  Release();
  if (!m_variables.Create(variableCount) || !m_history.Create(0, 0, nullptr, false, 0) ||
      !m_chapters.Init(0xFFFFFFFFu, variableCount, &m_variables)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

void LocalSaveState::Release() {
  m_variables.Release();
  m_history.Release();
  m_chapters.Release();
}

// Null chapters make a partial entry: m_complete becomes 0 and the chapter history keeps its
// former contents, which LoadInto then leaves alone.
bool LocalSaveState::Store(const LocalSaveHeader* header, const ScenarioVariable* locals, LocalSaveNodeList* history,
                           ChapterHistory* chapters) {
  if (!header || !locals || !history) {
    TRACE_ERROR();
    return false;
  }
  m_complete = chapters ? 1 : 0;
  m_header = *header;
  if (!m_variables.CopyValues(*locals) || !m_history.CopyFrom(history) || (chapters && !m_chapters.CopyFrom(chapters))) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// A partial entry restores only some header fields and leaves the caller's chapters as they were,
// though the pointer must still be given.
bool LocalSaveState::LoadInto(LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                              ChapterHistory* chapters) {
  if (!header || !locals || !history || !chapters) {
    TRACE_ERROR();
    return false;
  }
  if (m_complete) {
    *header = m_header;
  } else {
    // Only the fields from the file marks on.
    std::memcpy(header->fileMarks, m_header.fileMarks, sizeof header->fileMarks);
    header->playMode = m_header.playMode;
    std::memcpy(header->chapterText, m_header.chapterText, sizeof header->chapterText);
    header->chapterStart[0] = m_header.chapterStart[0];
    header->chapterStart[1] = m_header.chapterStart[1];
    header->chapterState = m_header.chapterState;
    header->stampTick = m_header.stampTick;
  }
  if (!locals->CopyValues(m_variables) || !history->CopyFrom(&m_history) ||
      (m_complete && !chapters->CopyFrom(&m_chapters))) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool LocalSaveState::SetNameSource(const ScenarioVariable* table) {
  if (!table || !m_variables.CopyNames(*table) || !m_chapters.SetNameSource(&m_variables)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool LocalSaveStack::Create(u32 count, u32 variableCount) {
  Release();
  for (u32 i = 0; i < count; ++i) {
    auto state = std::unique_ptr<LocalSaveState>(new (std::nothrow) LocalSaveState);
    if (!state || !state->Create(variableCount)) {
      TRACE_ERROR();
      Release();
      return false;
    }
    m_states.push_back(std::move(state));
  }
  m_kinds.assign(count, 0);
  m_count = count;
  m_oldest = m_newest = 0;
  m_empty = 1;
  return true;
}

void LocalSaveStack::Release() {
  m_states.clear();
  m_kinds.clear();
  m_count = 0;
  m_oldest = m_newest = 0;
  m_empty = 1;
}

bool LocalSaveStack::Reset() {
  if (m_states.empty()) return false;
  m_oldest = m_newest = 0;
  m_empty = 1;
  return true;
}

bool LocalSaveStack::Push(const LocalSaveHeader* header, const ScenarioVariable* locals, LocalSaveNodeList* history,
                          ChapterHistory* chapters, u32 kind) {
  if (m_states.empty()) return false;
  // The new bounds are worked out in locals and taken over only once Store succeeds. With three
  // slots, the fourth push finds newest 2 and oldest 0: newest wraps to 0, meets oldest, and
  // oldest moves on to 1. An empty ring writes at newest without advancing.
  u32 oldest = m_oldest, newest = m_newest;
  if (!m_empty) {
    newest = (newest + 1) % m_count;
    if (newest == oldest) oldest = (oldest + 1) % m_count;
  }
  if (!m_states[newest]->Store(header, locals, history, chapters)) {
    TRACE_ERROR();
    return false;
  }
  m_kinds[newest] = kind;
  m_oldest = oldest;
  m_newest = newest;
  m_empty = 0;
  return true;
}

// With one entry left the indexes are equal and stay put; only m_empty changes, and the next push
// reuses that slot. Adding m_count before the subtraction keeps the unsigned index from going
// below 0.
bool LocalSaveStack::StepBack() {
  if (m_empty || m_states.empty()) return false;
  if (m_oldest != m_newest)
    m_newest = (m_newest + m_count - 1) % m_count;
  else
    m_empty = 1;
  return true;
}

// Asking for more entries than the ring holds empties it and fails; dropping exactly that many
// succeeds and leaves it empty.
bool LocalSaveStack::Drop(u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (!StepBack()) {
      Reset();
      TRACE_ERROR();
      return false;
    }
  return true;
}

// The entry leaves the ring only after it has been loaded.
bool LocalSaveStack::PopInto(LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                             ChapterHistory* chapters) {
  if (m_empty || m_states.empty()) {
    TRACE_ERROR();
    return false;
  }
  if (!m_states[m_newest]->LoadInto(header, locals, history, chapters)) {
    TRACE_ERROR();
    return false;
  }
  return StepBack();
}

bool LocalSaveStack::PopIntoState(LocalSaveState* state) {
  if (!state) {
    TRACE_ERROR();
    return false;
  }
  state->m_complete = 1;
  return PopInto(&state->m_header, &state->m_variables, &state->m_history, &state->m_chapters);
}

// Entry 0 is the newest and higher numbers are older: with three slots and newest 0, entry 1 is
// slot (0 + 3 - 1) % 3 = 2.
u32 LocalSaveStack::IndexFromNewest(u32 i) const {
  if (m_empty || m_count == 0) return 0;
  return (m_newest + m_count - (i % m_count)) % m_count;
}

u32 LocalSaveStack::KindAt(u32 i) const {
  if (m_states.empty()) {
    TRACE_ERROR();
    return 0;
  }
  return m_kinds[IndexFromNewest(i)];
}

// The + 1 counts the newest entry itself: oldest 1 and newest 0 of three slots give (0 + 3 - 1) %
// 3 + 1 = 3.
u32 LocalSaveStack::GetFilled() const {
  if (m_empty || m_count == 0) return 0;
  return (m_newest + m_count - m_oldest) % m_count + 1;
}

LocalSaveStack* GetLocalSaveStack() { return GetSaveState().ring.get(); }

bool CreateLocalSaveStack() {
  SaveState& save = GetSaveState();
  save.ring = std::make_unique<LocalSaveStack>();
  if (!save.ring->Create(3, kLocalVariableCount)) {
    TRACE_ERROR();
    save.ring.reset();
    return false;
  }
  // The entries name their variables from the live table.
  for (u32 i = 0; i < 3; ++i)
    if (GetScenarioState().localVariables.IsCreated()) save.ring->StateAt(i)->SetNameSource(&GetScenarioState().localVariables);
  return true;
}

void ReleaseLocalSaveStack() { GetSaveState().ring.reset(); }

bool ResetLocalSaveStack() { return GetLocalSaveStack() && GetLocalSaveStack()->Reset(); }

bool PushLocalSaveStack(u32 kind) {
  SaveState& save = GetSaveState();
  if (kind != kSavePointStart) {
    SetScriptOffset(static_cast<i32>(GetStoryCursor().GetCurrentOffset()));
  }
  GlobalSave::Write();
  if (!save.ring || !save.sceneHistory || !save.chapters ||
      !save.ring->Push(&save.header, &GetScenarioState().localVariables, save.sceneHistory.get(), save.chapters.get(),
                       kind)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Items run from the newest entry, and each label counts only entries of its own kind. Kinds
// choice, link, choice give item 1 as one choice back, item 2 as one link back and item 3 as two
// choices back.
void BuildReturnMenu(ReturnMenu* menu) {
  LocalSaveStack* ring = GetLocalSaveStack();
  if (!menu) return;
  const u32 n = ring ? ring->GetFilled() : 0;
  u32 counters[4] = {0, 0, 0, 0};
  char text[96];
  for (u32 i = 0; i < n; ++i) {
    const u32 kind = ring->KindAt(i);
    if (kind >= 1 && kind <= 4) ++counters[kind - 1];
    switch (kind) {
      case kSavePointChoice:
        std::snprintf(text, sizeof text, "&%u - %d つ前の選択へ戻る", i + 1, static_cast<int>(counters[0]));
        break;
      case kSavePointLink:
        std::snprintf(text, sizeof text, "&%u - %d つ前のリンクテキストへ戻る", i + 1, static_cast<int>(counters[3]));
        break;
      default:
        std::snprintf(text, sizeof text, "&%u - 開始位置へ戻る", i + 1);
        break;
    }
    menu->SetItem(kReturnMenuFirstId + i, text);
  }
  for (u32 i = n; i < 3; ++i) menu->DeleteItem(kReturnMenuFirstId + i);
}

// n is the entry's number from the newest, the same as its menu id less kReturnMenuFirstId. The n
// newer entries are lost, and the chosen one leaves the ring as well.
bool ReturnToStackEntry(u32 n) {
  LocalSaveStack* ring = GetLocalSaveStack();
  LocalSaveState* loaded = GetLoadedSaveState();
  if (!ring || !loaded || !ring->Drop(n) || !ring->PopIntoState(loaded)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}
