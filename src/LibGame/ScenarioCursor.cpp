/*
 * Steps through the fixed-size commands of one scenario file while keeping recently opened files
 * in a small cache. Open finds or creates the cache entry, loads it and puts the cursor on its
 * first command; Next, Seek and JumpToLabel then move a byte offset within the code area. The
 * current file is a plain pointer into the cache, which owns it.
 */
#include "LibGame/ScenarioCursor.h"

#include <cstring>

#include "LibApp/Trace.h"
#include "LibGame/LibGameContext.h"

ScenarioCursor::~ScenarioCursor() {
  Reset();
  m_cache.clear();
}

void ScenarioCursor::Reset() {
  m_file = nullptr;
  m_offset = 0;
  // -1 means no file is open; a successful Open and a wrap in Next set 0 instead.
  m_previousOpcode = -1;
}

bool ScenarioCursor::IsCached(const char* path, u32 fileNumber) const {
  for (const auto& f : m_cache)
    if (f->GetPath() == path && f->GetFileNumber() == fileNumber) return true;
  return false;
}

bool ScenarioCursor::Open(const char* path, const char* debugPath, u32 fileNumber, const char* runKey) {
  if (!path || !debugPath || !runKey) {
    TRACE_ERROR();
    return false;
  }
  // The current file may be the entry evicted below, so the pointer is dropped first. A failed
  // Open therefore leaves the cursor without a file.
  Reset();
  ScenarioFile* entry = nullptr;
  for (auto& f : m_cache) {
    if (f->GetPath() == path && f->GetFileNumber() == fileNumber) {
      entry = f.get();
      break;
    }
  }
  if (!entry) {
    if (m_cache.size() >= kCapacity) {
      // The entry opened longest ago goes; on equal stamps the one nearer the front.
      auto oldest = m_cache.begin();
      for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        if ((*it)->GetLoadStamp() < (*oldest)->GetLoadStamp()) oldest = it;
      m_cache.erase(oldest);
    }
    m_cache.push_front(std::make_unique<ScenarioFile>());
    entry = m_cache.front().get();
  }
  // Cache hits are stamped anew too, so eviction picks the file whose last opening is oldest, not
  // the one first loaded.
  entry->SetLoadStamp(++LibGame().scenarioLoadCounter);
  if (!entry->Load(path, debugPath, fileNumber, runKey)) {
    TRACE_ERROR();
    return false;
  }
  m_file = entry;
  m_offset = 0;
  m_previousOpcode = 0;
  return true;
}

const u8* ScenarioCursor::GetCurrentCommand() const { return m_file ? m_file->GetCode() + m_offset : nullptr; }

u16 ScenarioCursor::GetCurrentOpcode() const {
  u16 op = 0;
  if (m_file) std::memcpy(&op, GetCurrentCommand(), 2);
  return op;
}

bool ScenarioCursor::Next() {
  if (!m_file) {
    TRACE_ERROR();
    return false;
  }
  m_previousOpcode = GetCurrentOpcode();
  m_offset += kScriptCommandSize;
  // With 36 bytes of code the offsets run 0, 12, 24; the next step reaches 36 and wraps to 0.
  if (m_offset >= m_file->GetCodeSize()) {
    m_offset = 0;
    m_previousOpcode = 0;
    return true;
  }
  return false;
}

bool ScenarioCursor::Seek(i32 offset) {
  // An offset between two commands would read a command from the middle of
  // another one, so it is refused like a negative one.
  if (!m_file || offset < 0 || offset % static_cast<i32>(kScriptCommandSize) != 0) {
    TRACE_ERROR();
    return false;
  }
  // An offset past the last command goes to the first: with 36 bytes of code, 24 is kept and 36
  // becomes 0. The subtraction can't wrap, because a loaded file has at least one command.
  if (static_cast<u32>(offset) > m_file->GetCodeSize() - kScriptCommandSize) offset = 0;
  m_offset = static_cast<u32>(offset);
  return true;
}

bool ScenarioCursor::GetJumpTarget(i32 index, u32 out[5]) const {
  if (!m_file || !out) {
    TRACE_ERROR();
    return false;
  }
  JumpTableEntry e;
  if (index < 0 || !m_file->GetJumpEntry(static_cast<u32>(index), &e)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ラベルＩＤが無効です。id=%d", index);
    return false;
  }
  out[0] = e.file;
  out[1] = e.labelId;
  out[2] = e.offset;
  out[3] = 0;
  out[4] = 0;
  return true;
}

bool ScenarioCursor::JumpToLabel(i32 index) {
  u32 target[5];
  if (!GetJumpTarget(index, target)) return false;
  // A stored offset above 0x7FFFFFFF turns negative in the cast and is refused by Seek.
  return Seek(static_cast<i32>(target[2]));
}

std::string ScenarioCursor::GetScenarioName() const { return m_file ? m_file->GetName() : std::string(); }
