// A store of named 32-bit scenario variables, saved as an "SVAR" block.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "LibApp/Types.h"

class BoundedFile;
namespace plat {
class File;
}

class ScenarioVariable {
 public:
  static constexpr u32 kMaxCount = 0x10000000;

  ScenarioVariable() = default;
  virtual ~ScenarioVariable() { Release(); }

  bool Create(u32 count);
  bool SetName(const char* name, u32 index);
  void ClearNames() { m_names.clear(); }
  void Release();
  i32 IndexOf(const char* name) const;
  u32* Find(const char* name);
  u32* At(u32 index);
  void ClearValues();
  bool CopyValues(const ScenarioVariable& other);
  bool CopyNames(const ScenarioVariable& other);
  bool Save(plat::File& file, u32* size) const;
  // Reads through the engine's reader handle: a save file or its bytes in memory.
  bool Load(BoundedFile& file, u32* size);

  bool IsCreated() const { return m_count != 0; }
  u32 GetCount() const { return m_count; }

 private:
  std::map<std::string, u32> m_names;  // byte-wise order
  std::vector<u32> m_values;
  u32 m_count = 0;
};
