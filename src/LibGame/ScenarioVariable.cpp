/*
 * Holds scenario variables as an array of u32 values plus a map from name to array index, and
 * moves them to and from a block with a CRC tail. Create sizes the array and drops earlier names,
 * so SetName or CopyNames has to follow it before a lookup by name can succeed. Save writes pairs
 * of name and value without the index, and Load finds each slot again through IndexOf. The names
 * may therefore sit at other indices than when the block was saved, but a name unknown to the
 * store makes the load fail.
 */
#include "LibGame/ScenarioVariable.h"

#include <cstring>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/File.h"

namespace {

constexpr char kTag[4] = {'S', 'V', 'A', 'R'};
constexpr u32 kMaxNameLength = 1024;

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void StoreU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u32 LoadU32(const u8* p) { return static_cast<u32>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

}  // namespace

bool ScenarioVariable::Create(u32 count) {
  Release();
  if (count == 0 || count > kMaxCount) {
    TRACE_ERROR();
    return false;
  }
  m_values.assign(count, 0);
  m_count = count;
  return true;
}

void ScenarioVariable::Release() {
  m_names.clear();
  m_values.clear();
  m_values.shrink_to_fit();
  m_count = 0;
}

bool ScenarioVariable::SetName(const char* name, u32 index) {
  if (!IsCreated() || !name || index >= m_count || m_names.count(name)) {
    TRACE_ERROR();
    return false;
  }
  m_names.emplace(name, index);
  return true;
}

// Returns -1 for an unknown or null name and for a store without Create. The cast to i32 loses
// nothing because SetName keeps indices below m_count, which is at most 0x10000000.
i32 ScenarioVariable::IndexOf(const char* name) const {
  if (!IsCreated()) {
    TRACE_ERROR();
    return -1;
  }
  SrcPos pos = SRCPOS;
  if (!name) {
    Trace(&pos, 0, "シナリオ変数名が無効です。");
    return -1;
  }
  auto it = m_names.find(name);
  if (it == m_names.end()) {
    Trace(&pos, 0, "シナリオ変数 ix=\"%s\" は存在していません。", name);
    return -1;
  }
  return static_cast<i32>(it->second);
}

u32* ScenarioVariable::Find(const char* name) {
  const i32 index = IndexOf(name);
  if (index < 0) {
    TRACE_ERROR();
    return nullptr;
  }
  return At(static_cast<u32>(index));
}

// The pointer leads into m_values, so Create or Release makes it invalid.
u32* ScenarioVariable::At(u32 index) {
  if (index >= m_count) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "シナリオ変数 ix=%u は存在していません。（インデックスが範囲外です）", index);
    return nullptr;
  }
  return &m_values[index];
}

void ScenarioVariable::ClearValues() { std::fill(m_values.begin(), m_values.end(), 0u); }

bool ScenarioVariable::CopyValues(const ScenarioVariable& other) {
  if (!IsCreated() || !other.IsCreated() || &other == this || other.m_count != m_count) {
    TRACE_ERROR();
    return false;
  }
  m_values = other.m_values;
  return true;
}

bool ScenarioVariable::CopyNames(const ScenarioVariable& other) {
  if (!IsCreated() || !other.IsCreated() || other.m_count != m_count) {
    TRACE_ERROR();
    return false;
  }
  if (&other == this) return true;
  m_names = other.m_names;
  return true;
}

bool ScenarioVariable::Save(plat::File& file, u32* size) const {
  if (!IsCreated()) {
    TRACE_ERROR();
    return false;
  }
  if (m_names.empty()) {
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, nullptr, plat::MB_ICONWARNING, "", "変数名が設定されていません。");
    return false;
  }
  const int64_t start = file.Tell();
  u8 head[8];
  std::memcpy(head, kTag, 4);
  StoreU32(head + 4, static_cast<u32>(m_names.size()));
  if (!file.Write(head, 8)) {
    TRACE_ERROR();
    return false;
  }
  // The CRC starts after the tag and count and covers the entries alone; Load has to start it at
  // the same point.
  u16 crc = 0;
  for (const auto& [name, index] : m_names) {
    // Length, masked name, value: a 3-letter name takes 4 + 3 + 4 = 11 bytes, with length and
    // value left unmasked.
    std::vector<u8> entry(4 + name.size() + 4);
    StoreU32(entry.data(), static_cast<u32>(name.size()));
    for (size_t i = 0; i < name.size(); ++i)
      entry[4 + i] = static_cast<u8>(name[i]) ^ scenario_keys::kVariableNameKey;
    StoreU32(entry.data() + 4 + name.size(), m_values[index]);
    if (!WriteFileCrc(file, entry.data(), entry.size(), &crc)) {
      TRACE_ERROR();
      return false;
    }
  }
  if (!WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  if (size) *size = static_cast<u32>(file.Tell() - start);
  return true;
}

bool ScenarioVariable::Load(BoundedFile& file, u32* size) {
  if (!IsCreated()) {
    TRACE_ERROR();
    return false;
  }
  const int64_t start = file.Tell();
  u8 head[8];
  if (!file.Read(head, 8) || std::memcmp(head, kTag, 4) != 0) {
    TRACE_ERROR();
    return false;
  }
  const u32 count = LoadU32(head + 4);
  if (count >= kMaxCount) {
    TRACE_ERROR();
    return false;
  }
  u16 crc = 0;
  std::string name;
  // Values are collected first and stored only once the whole block is read
  // and its CRC holds, so a damaged block leaves the store as it was.
  std::vector<std::pair<u32, u32>> values;
  for (u32 n = 0; n < count; ++n) {
    u8 word[4];
    // The length is checked before it sizes the name buffer, so a damaged length cannot ask for a
    // huge allocation.
    if (!ReadFileCrc(file, word, 4, &crc) || LoadU32(word) > kMaxNameLength) {
      TRACE_ERROR();
      return false;
    }
    name.assign(LoadU32(word), '\0');
    if (!name.empty() && !ReadFileCrc(file, name.data(), name.size(), &crc)) {
      TRACE_ERROR();
      return false;
    }
    for (char& c : name) c = static_cast<char>(static_cast<u8>(c) ^ scenario_keys::kVariableNameKey);
    if (!ReadFileCrc(file, word, 4, &crc)) {
      TRACE_ERROR();
      return false;
    }
    // A name with an embedded zero ends there, as the stored text would.
    const i32 index = IndexOf(name.c_str());
    if (index < 0) {
      TRACE_ERROR();
      return false;
    }
    values.emplace_back(static_cast<u32>(index), LoadU32(word));
  }
  u8 tail[2];
  // The CRC also runs over its own two stored bytes, which brings it to zero for an undamaged
  // block.
  if (!ReadFileCrc(file, tail, 2, &crc) || crc != 0) {
    TRACE_ERROR();
    return false;
  }
  // The indices need no range check here, as SetName and CopyNames keep them below m_count.
  // Variables not listed in the block keep their values, and a name listed twice ends with the
  // later one.
  for (const auto& [index, value] : values) m_values[index] = value;
  if (size) *size = static_cast<u32>(file.Tell() - start);
  return true;
}
