// Saved states: the loaded-save entry and the ring of three states pushed at
// the story's save points, which the main window's menu returns to.
#pragma once
#include <memory>
#include <vector>

#include "Game/SaveControl/ChapterHistory.h"

// One saved state, held in its own members. Create must succeed before Store or LoadInto is used;
// copying the object is ruled out, so contents pass only through those calls.
class LocalSaveState {
 public:
  LocalSaveState() = default;
  virtual ~LocalSaveState() { Release(); }
  LocalSaveState(const LocalSaveState&) = delete;
  LocalSaveState& operator=(const LocalSaveState&) = delete;

  bool Create(u32 variableCount);
  void Release();
  bool Store(const LocalSaveHeader* header, const ScenarioVariable* locals, LocalSaveNodeList* history,
             ChapterHistory* chapters);
  bool LoadInto(LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                ChapterHistory* chapters);
  bool SetNameSource(const ScenarioVariable* table);

  LocalSaveHeader m_header{};
  ScenarioVariable m_variables;
  LocalSaveNodeList m_history;
  ChapterHistory m_chapters;
  // 1 when the chapter history was stored too; LoadInto then restores the whole header and the
  // chapters, otherwise only part of the header.
  u8 m_complete = 0;
};

// The values also number the counters in BuildReturnMenu, from 1: a choice counts in counters[0],
// a link in counters[3].
enum : u32 { kSavePointStart = 0, kSavePointChoice = 1, kSavePointLink = 4 };
// Entry i of the ring, from the newest, has the id 40027 + i.
inline constexpr u32 kReturnMenuFirstId = 40027;

class LocalSaveStack {
 public:
  LocalSaveStack() = default;
  virtual ~LocalSaveStack() { Release(); }
  LocalSaveStack(const LocalSaveStack&) = delete;
  LocalSaveStack& operator=(const LocalSaveStack&) = delete;

  bool Create(u32 count, u32 variableCount);
  void Release();
  bool Reset();
  bool Push(const LocalSaveHeader* header, const ScenarioVariable* locals, LocalSaveNodeList* history,
            ChapterHistory* chapters, u32 kind);
  bool StepBack();
  bool Drop(u32 n);
  bool PopInto(LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
               ChapterHistory* chapters);
  bool PopIntoState(LocalSaveState* state);
  u32 IndexFromNewest(u32 i) const;
  u32 KindAt(u32 i) const;
  // Entries in the ring (0 when empty).
  u32 GetFilled() const;
  // By place in storage, not by age.
  LocalSaveState* StateAt(u32 slot) { return slot < m_states.size() ? m_states[slot].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<LocalSaveState>> m_states;
  // Save point kind of the state at the same index in m_states.
  std::vector<u32> m_kinds;
  u32 m_count = 0;
  u32 m_oldest = 0;
  u32 m_newest = 0;
  // Needed beside the indexes, because m_oldest equals m_newest both with one entry and with none.
  u8 m_empty = 1;
};

// The menu the return items live in, by command id.
class ReturnMenu {
 public:
  virtual ~ReturnMenu() = default;
  virtual void SetItem(u32 id, const char* text) = 0;
  virtual void DeleteItem(u32 id) = 0;
};

bool CreateLocalSaveStack();
void ReleaseLocalSaveStack();
bool ResetLocalSaveStack();
bool PushLocalSaveStack(u32 kind);
void BuildReturnMenu(ReturnMenu* menu);
bool ReturnToStackEntry(u32 n);
LocalSaveStack* GetLocalSaveStack();
