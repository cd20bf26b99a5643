// One compiled scenario file ("%04d.cd"), read whole and checked by its two
// digests: the run-key digest that binds it to this program and the MD5 of
// everything before its last 16 bytes.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"

// Layout of the header and of the jump table.
inline constexpr u32 kScenarioHeaderSize = 304;
inline constexpr u32 kScenarioNameSize = 260;
inline constexpr u32 kScriptCommandSize = 12;
inline constexpr u32 kJumpTableEntrySize = 12;

struct JumpTableEntry {
  u32 file;     // label-database group of the target
  u32 labelId;  // label id of the target
  u32 offset;   // command offset of the target in this file
};

// MD5 of the key's bytes followed by the number as 4 little-endian bytes.
bool RunKeyDigest(u32 fileNumber, const char* runKey, u8 out[16]);

class ScenarioFile {
 public:
  ScenarioFile() = default;
  ~ScenarioFile() { Release(); }
  ScenarioFile(const ScenarioFile&) = delete;
  ScenarioFile& operator=(const ScenarioFile&) = delete;

  bool Load(const char* path, const char* debugPath, u32 fileNumber, const char* runKey);
  // The same for the file's bytes in memory; path names it in messages and
  // in GetPath.
  bool LoadFromMemory(const u8* data, size_t size, const char* path, u32 fileNumber, const char* runKey);
  void Release();
  // Reads only the stored scenario name (out holds 260 bytes).
  static bool ReadName(const char* path, char* out);
  static bool ReadNameFromMemory(const u8* data, size_t size, char* out);

  bool IsLoaded() const { return !m_image.empty(); }
  u32 GetFileNumber() const { return m_fileNumber; }
  // When the cache that holds this file last loaded it (the cache's own count).
  u64 GetLoadStamp() const { return m_loadStamp; }
  void SetLoadStamp(u64 stamp) { m_loadStamp = stamp; }
  const std::string& GetPath() const { return m_path; }
  const std::string& GetName() const { return m_name; }
  const u8* GetContentId() const { return m_image.empty() ? nullptr : m_image.data() + 16; }

  u32 GetJumpCount() const { return m_jumpCount; }
  u32 GetCodeSize() const { return m_codeSize; }
  u32 GetThirdCount() const { return m_thirdCount; }
  bool GetJumpEntry(u32 index, JumpTableEntry* out) const;
  const u8* GetCode() const { return m_image.data() + m_codeStart; }
  // The data area runs to the file digest; commands address it by offset.
  const u8* GetData() const { return m_image.data() + m_dataStart; }
  u32 GetDataSize() const { return m_dataSize; }

 private:
  // Run-key check and reuse test on the first 32 bytes (fewer fail); *same is
  // true when this object already holds the image of that content id.
  bool CheckHeader(const u8* head, size_t size, u32 fileNumber, const char* runKey, bool* same);
  // Digest and layout checks of a whole image, which is then kept.
  bool Adopt(std::vector<u8>&& image, const char* path, u32 fileNumber);

  u32 m_fileNumber = 0;
  u64 m_loadStamp = 0;
  std::vector<u8> m_image;
  u32 m_jumpCount = 0;
  u32 m_codeSize = 0;
  u32 m_thirdCount = 0;
  u32 m_codeStart = 0;
  u32 m_dataStart = 0;
  u32 m_dataSize = 0;
  std::string m_path;
  std::string m_name;
};
