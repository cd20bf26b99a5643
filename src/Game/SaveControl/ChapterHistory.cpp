/*
 * Keeps a bounded list of play snapshots with a position in it, and stores or reloads the whole
 * list as part of a save. Init must give a capacity before Push, CopyFrom, Write or Read will
 * work. Push is the way in for a new snapshot, and CopyFrom rebuilds a list through it, while Read
 * builds its entries directly from the file. The functions at the end apply this to the history
 * held by the live save state.
 */
#include "Game/SaveControl/ChapterHistory.h"

#include <cstring>
#include <new>

#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveBlockIo.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/Trace.h"

namespace {
const char kChapterTag[4] = {'C', 'P', 'H', 'S'};
// The smallest entry in a file: its progress block and an empty list block.
constexpr i64 kLeastEntryBytes = 267 + 14;
}  // namespace

// These values stand only until Push copies a real header over them or Read fills it. The title's
// copied length includes its terminator.
ChapterEntry::ChapterEntry() {
  std::memset(&header, 0, sizeof header);
  header.startTime = 8;
  header.saveTime = 8;
  header.playTime = 0xFFFFFFFFu;
  std::memcpy(header.title, kChapterDefaultTitle, sizeof kChapterDefaultTitle);
}

bool ChapterHistory::Init(u32 capacity, u32 variableCount, const ScenarioVariable* nameSource) {
  if (capacity == 0) {
    TRACE_ERROR();
    return false;
  }
  Clear();
  m_capacity = capacity;
  m_variableCount = variableCount;
  m_nameSource = nameSource;
  m_position = 0;
  return true;
}

void ChapterHistory::Release() {
  Clear();
  m_capacity = 0;
  m_variableCount = 0;
}

void ChapterHistory::Clear() {
  m_entries.clear();
  m_position = 0;
}

// Every entry gets its variable table sized and named here, so CopyValues and Load find it ready.
// A failure at any step frees the half-made entry and returns null.
std::unique_ptr<ChapterEntry> ChapterHistory::MakeEntry() {
  auto entry = std::unique_ptr<ChapterEntry>(new (std::nothrow) ChapterEntry);
  if (!entry || !entry->history.Create(0, 0, nullptr, false, 0) || !entry->variables.Create(m_variableCount) ||
      (m_nameSource && !entry->variables.CopyNames(*m_nameSource))) {
    TRACE_ERROR();
    return nullptr;
  }
  return entry;
}

bool ChapterHistory::Push(const LocalSaveHeader* header, const ScenarioVariable* locals, LocalSaveNodeList* history) {
  if (!header || !locals || !history || m_capacity == 0 || m_position > m_capacity) {
    TRACE_ERROR();
    return false;
  }
  // With capacity 3 and A, B, C at position 3, the oldest goes and D makes B, C, D, position 3
  // again. At position 1, B and C are dropped instead and the list becomes A, D with position 2.
  if (!m_entries.empty()) {
    if (m_position == m_capacity) {
      m_entries.erase(m_entries.begin());
      --m_position;
    }
    if (m_position < m_entries.size()) m_entries.resize(m_position);
  }
  // The entry is filled before it joins the list, so a failed copy adds nothing, but the trimming
  // above has already happened.
  std::unique_ptr<ChapterEntry> entry = MakeEntry();
  if (!entry) return false;
  entry->header = *header;
  if (!entry->variables.CopyValues(*locals) || !entry->history.CopyFrom(history)) {
    TRACE_ERROR();
    return false;
  }
  m_entries.push_back(std::move(entry));
  ++m_position;
  return true;
}

bool ChapterHistory::CopyFrom(ChapterHistory* other) {
  if (!other || other == this || m_capacity == 0 ||
      (m_capacity < other->m_capacity && m_variableCount != other->m_variableCount)) {
    TRACE_ERROR();
    return false;
  }
  Clear();
  for (auto& entry : other->m_entries)
    if (!Push(&entry->header, &entry->variables, &entry->history)) {
      TRACE_ERROR();
      return false;
    }
  // Push left the position behind the last entry, so the source's own is put back, held to the
  // count.
  m_position = other->m_position < GetCount() ? other->m_position : GetCount();
  return true;
}

// The pointer is kept for later entries, so the table must outlive this history or be replaced.
// Null leaves the existing names alone.
bool ChapterHistory::SetNameSource(const ScenarioVariable* table) {
  if (table)
    for (auto& entry : m_entries)
      if (!entry->variables.CopyNames(*table)) {
        TRACE_ERROR();
        return false;
      }
  m_nameSource = table;
  return true;
}

bool ChapterHistory::Write(plat::File& file) {
  if (m_capacity == 0) {
    TRACE_ERROR();
    return false;
  }
  BlockBuilder b;
  b.Bytes(kChapterTag, 4);
  b.U32(GetCount());
  b.U32(m_position);
  if (!b.WriteTo(file) || !SaveWriteStep()) {
    TRACE_ERROR();
    return false;
  }
  // Read takes the three parts of an entry in this same order: progress block, variables, scene
  // history.
  u32 written = 0;
  for (auto& entry : m_entries) {
    if (!WriteProgressBlock(file, &entry->header) || !SaveWriteStep() || !entry->variables.Save(file, nullptr) ||
        !SaveWriteStep() || !entry->history.Write(file)) {
      TRACE_ERROR();
      return false;
    }
    ++written;
  }
  return written == GetCount();
}

bool ChapterHistory::Read(BoundedFile& file) {
  if (m_capacity == 0) {
    TRACE_ERROR();
    return false;
  }
  Clear();
  std::vector<u8> bytes;
  // 14 bytes are the tag, count and position, 4 each, and 2 that the block adds.
  if (!ReadCheckedBlock(file, 14, &bytes)) {
    TRACE_ERROR();
    return false;
  }
  BlockParser p(bytes);
  if (!p.Tag(kChapterTag)) {
    TRACE_ERROR();
    return false;
  }
  const u32 count = p.U32();
  const u32 position = p.U32();
  // The count is tested against the bytes left before any entry is made: at 281 bytes each, 2810
  // remaining bytes allow at most 10.
  if (position > count || static_cast<i64>(count) > (file.Size() - file.Tell()) / kLeastEntryBytes) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < count; ++i) {
    std::unique_ptr<ChapterEntry> entry = MakeEntry();
    if (!entry || !ReadProgressBlock(file, &entry->header) || !entry->variables.Load(file, nullptr) ||
        !entry->history.Read(file)) {
      TRACE_ERROR();
      // A history is loaded whole or left empty, never cut short.
      Clear();
      return false;
    }
    m_entries.push_back(std::move(entry));
  }
  m_position = position;
  return true;
}

bool StampAndStoreChapter() {
  SaveState& save = GetSaveState();
  if (!save.chapters || !save.sceneHistory) {
    TRACE_ERROR();
    return false;
  }
  // The time must be set before Push, which copies the header.
  save.header.saveTime = CurrentLocalFileTime();
  return save.chapters->Push(&save.header, &GetScenarioState().localVariables, save.sceneHistory.get());
}

// Copies nothing: it only tells whether the live history has an entry at its position.
bool CopyHistoryToChapter() {
  ChapterHistory* chapters = GetLiveChapterHistory();
  return chapters && chapters->HasEntryAtPosition();
}

void ClearChapterHistory() {
  if (ChapterHistory* chapters = GetLiveChapterHistory()) chapters->Clear();
}

ChapterHistory* GetLiveChapterHistory() { return GetSaveState().chapters.get(); }
