// The script cursor: up to three loaded scenario files and the command under
// execution in the current one.
#pragma once
#include <list>
#include <memory>
#include <string>

#include "LibGame/ScenarioFile.h"

class ScenarioCursor {
 public:
  static constexpr u32 kCapacity = 3;

  ScenarioCursor() = default;
  ~ScenarioCursor();
  ScenarioCursor(const ScenarioCursor&) = delete;
  ScenarioCursor& operator=(const ScenarioCursor&) = delete;

  bool Open(const char* path, const char* debugPath, u32 fileNumber, const char* runKey);
  void Reset();
  // Advances one command; true only when it wrapped to the first command.
  bool Next();
  bool Seek(i32 offset);
  // Words 0-2 are the jump-table entry, words 3-4 are zero.
  bool GetJumpTarget(i32 index, u32 out[5]) const;
  bool JumpToLabel(i32 index);
  std::string GetScenarioName() const;
  u32 GetSourceLine() const { return 0; }  // no debug records are ever loaded

  const ScenarioFile* GetCurrentFile() const { return m_file; }
  bool HasCommand() const { return m_file != nullptr; }
  // The current command's 12 bytes, or null without a current file.
  const u8* GetCurrentCommand() const;
  // Offset of the current command in the code area; 0 without one.
  u32 GetCurrentOffset() const { return m_file ? m_offset : 0; }
  u16 GetCurrentOpcode() const;
  i32 GetPreviousOpcode() const { return m_previousOpcode; }
  u32 GetCachedCount() const { return static_cast<u32>(m_cache.size()); }
  // Whether a file of that path and number is in the cache.
  bool IsCached(const char* path, u32 fileNumber) const;

 private:
  std::list<std::unique_ptr<ScenarioFile>> m_cache;  // newest at the front
  ScenarioFile* m_file = nullptr;
  u32 m_offset = 0;
  i32 m_previousOpcode = -1;
};
