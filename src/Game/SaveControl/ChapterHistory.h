// The chapter history: a snapshot of the play (header, local variables,
// scene history) at the start of every chapter reached in normal play.
#pragma once
#include <memory>
#include <vector>

#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/SaveControl/LocalSaveNodeList.h"
#include "LibGame/ScenarioVariable.h"

// Owns its variables and scene history, so later play does not alter what was stored.
struct ChapterEntry {
  ChapterEntry();
  LocalSaveHeader header;
  ScenarioVariable variables;
  LocalSaveNodeList history;
};

inline constexpr char kChapterDefaultTitle[] = "?? history default data ??";

class ChapterHistory {
 public:
  ChapterHistory() = default;
  virtual ~ChapterHistory() { Release(); }
  ChapterHistory(const ChapterHistory&) = delete;
  ChapterHistory& operator=(const ChapterHistory&) = delete;

  bool Init(u32 capacity, u32 variableCount, const ScenarioVariable* nameSource);
  void Release();
  void Clear();
  bool Push(const LocalSaveHeader* header, const ScenarioVariable* locals, LocalSaveNodeList* history);
  // False right after a Push, which leaves the position one past the last entry.
  bool HasEntryAtPosition() const { return m_position < m_entries.size(); }
  bool CopyFrom(ChapterHistory* other);
  bool SetNameSource(const ScenarioVariable* table);
  bool Write(plat::File& file);
  bool Read(BoundedFile& file);

  u32 GetCount() const { return static_cast<u32>(m_entries.size()); }
  u32 GetPosition() const { return m_position; }
  u32 GetCapacity() const { return m_capacity; }
  // The history keeps ownership; the pointer lasts until its entry is dropped by Push, Clear,
  // CopyFrom, Read or Release.
  ChapterEntry* EntryAt(u32 index) { return index < m_entries.size() ? m_entries[index].get() : nullptr; }

 private:
  std::unique_ptr<ChapterEntry> MakeEntry();

  // Oldest first. Entries are held by pointer, so they stay at their address when the vector
  // grows.
  std::vector<std::unique_ptr<ChapterEntry>> m_entries;
  // From 0 to the count: the index where the next Push puts its entry, after dropping whatever
  // lies from there on.
  u32 m_position = 0;
  // Zero means not initialised, and Push, CopyFrom, Write and Read then fail.
  u32 m_capacity = 0;
  u32 m_variableCount = 0;
  // Not owned; null leaves new entries without copied names.
  const ScenarioVariable* m_nameSource = nullptr;
};

// On the live save state.
bool StampAndStoreChapter();
bool CopyHistoryToChapter();
void ClearChapterHistory();
ChapterHistory* GetLiveChapterHistory();
