// The settings file: "SYSM" with its own CRC, the packed record with a second
// CRC, then the key-assignment block; and the default key bindings.
#include <bit>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"
#include "Platform/VirtualKey.h"
#include "LibApp/BoundedFile.h"

// The fields are stored as their bytes in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

const char kFileName[] = "KelmarSys.bin";
const char kTag[4] = {'S', 'Y', 'S', 'M'};

// The name is appended with no separator, so the string from SaveFolder() has to end with its own.
std::string SettingsPath() { return std::string(SaveFolder()) + kFileName; }

// One action may have several rows, each adding a binding: 0x80 gets Return, Space and pad code 4.
struct DefaultKey {
  u32 action;
  u32 device;
  u32 code;
};

// Device 0 the keyboard (virtual-key codes), 1 the first game pad (pad codes).
const DefaultKey kDefaultKeys[] = {
    {0x8, 0, plat::VK_UP},
    {0x8, 1, 0},
    {0x10, 0, plat::VK_DOWN},
    {0x10, 1, 1},
    {0x20, 0, plat::VK_LEFT},
    {0x20, 1, 2},
    {0x40, 0, plat::VK_RIGHT},
    {0x40, 1, 3},
    {0x80, 0, plat::VK_RETURN},
    {0x80, 0, plat::VK_SPACE},
    {0x80, 1, 4},
    {0x100, 0, plat::VK_ESCAPE},
    {0x100, 1, 5},
    {0x4000, 0, plat::VK_SHIFT},
    {0x800, 0, 'A'},
    {0x400, 0, 'S'},
    {0x200, 0, plat::VK_CONTROL},
    {0x200, 1, 6},
    {0x1000, 0, plat::VK_BACK},
    {0x1000, 0, 'D'},
    {0x2000, 0, plat::VK_APPS},
    {0x2000, 0, 'M'},
    {0x40000, 0, 'X'},
    {0x80000, 0, 'C'},
    {0x20000, 0, 'E'},
    {0x80000000, 1, 7},
    {0x80000000, 0, 'O'},
    {0x8000, 0, plat::VK_TAB},
    {0x10000, 0, '1'},
    {0x40000000, 0, plat::VK_PAUSE},
};
// Pins the row count, so adding or dropping a binding fails the build until this number is changed
// too.
static_assert(sizeof kDefaultKeys / sizeof kDefaultKeys[0] == 30);

}  // namespace

bool SystemInf::SetDefaultKeys(KeyAssignInfo* keys) {
  if (!keys) {
    TRACE_ERROR();
    return false;
  }
  // Old bindings go first, or keys the table does not mention would survive. If an Assign fails,
  // the rows before it stay assigned.
  keys->Clear();
  for (const DefaultKey& k : kDefaultKeys) {
    KeyCombination c = MakeKeyCombination(k.device, k.code);
    if (!keys->Assign(k.action, &c)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool SystemInf::Load() { return ReadFile(SettingsPath().c_str(), &GetSystemInf(), &GetKeyAssignInfo(), nullptr); }

bool SystemInf::Save() { return WriteFile(SettingsPath().c_str(), &GetSystemInf(), &GetKeyAssignInfo(), nullptr); }

// Moves the file out of the way, KelmarSys.bin becoming KelmarSys.bin.bak, so that a later save
// cannot overwrite it. Having no file to keep counts as success.
bool SystemInf::KeepBrokenFile() {
  const std::string path = SettingsPath();
  if (!plat::FileExists(path.c_str())) return true;
  const std::string backup = path + ".bak";
  if (!plat::RenameFile(path.c_str(), backup.c_str())) {
    TRACE_ERROR();
    return false;
  }
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "unreadable system setting is kept as %s", backup.c_str());
  return true;
}

bool SystemInf::ReadFile(const char* path, SystemInf* record, KeyAssignInfo* keys, u32* sizeOut) {
  // A missing file is an ordinary case and returns false without a trace, unlike one that exists
  // but cannot be opened.
  if (!path || !plat::FileExists(path)) return false;
  BoundedFile file;
  if (!file.Open(path, plat::OpenMode::Read)) {
    TRACE_ERROR();
    return false;
  }
  return ReadBody(file, record, keys, sizeOut);
}

bool SystemInf::WriteFile(const char* path, const SystemInf* record, const KeyAssignInfo* keys, u32* sizeOut) {
  if (!path || !record || !keys) {
    TRACE_ERROR();
    return false;
  }
  // Written beside the file and renamed over it: a failed save leaves the old file.
  const std::string temp = std::string(path) + ".tmp";
  plat::File file;
  if (!file.Open(temp.c_str(), plat::OpenMode::CreateAlways)) {
    TRACE_ERROR();
    return false;
  }
  // The flush counts as part of the save, so the rename happens only after it succeeded. The file
  // is closed first because Windows can refuse to rename an open one.
  bool ok = WriteBody(file, record, keys, sizeOut) && file.Flush();
  file.Close();
  if (ok && !plat::RenameFile(temp.c_str(), path)) {
    TRACE_ERROR();
    ok = false;
  }
  if (!ok) plat::DeleteFile(temp.c_str());
  return ok;
}

bool SystemInf::WriteBody(plat::File& file, const SystemInf* record, const KeyAssignInfo* keys, u32* sizeOut) {
  if (!record || !keys) {
    TRACE_ERROR();
    return false;
  }
  // The reported size is measured from here, so it stays right if the file is not at its
  // beginning.
  const i64 start = file.Tell();
  u16 crc = 0;
  const u8 zero[4] = {0, 0, 0, 0};
  if (!WriteFileCrc(file, kTag, 4, &crc) || !WriteFileCrc(file, zero, 4, &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  // The record has a CRC of its own, so the sum starts again from 0 instead of carrying on from
  // the header.
  crc = 0;
  // The visitor only reads the fields.
  SystemInf* fields = const_cast<SystemInf*>(record);
  // ReadFields walks the record with the same ForEachField, which keeps both directions in one
  // layout. Changing the visited fields or their order changes the file format.
  if (!ForEachField(fields, [&](const void* field, u32 size) { return WriteFileCrc(file, field, size, &crc); }) ||
      !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  if (!keys->Write(file)) {
    TRACE_ERROR();
    return false;
  }
  if (sizeOut) *sizeOut = static_cast<u32>(file.Tell() - start);
  return true;
}

// Reads the blocks in the order WriteBody wrote them. The record is filled in place before its CRC
// is checked, so after false its contents must not be relied on; sizeOut is set only on success.
bool SystemInf::ReadBody(BoundedFile& file, SystemInf* record, KeyAssignInfo* keys, u32* sizeOut) {
  if (!record || !keys) {
    TRACE_ERROR();
    return false;
  }
  const i64 start = file.Tell();
  u16 crc = 0;
  u8 word[4];
  if (!ReadFileTag(file, kTag, &crc) || !ReadFileCrc(file, word, 4, &crc) || !ReadFileCrcTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  // The word after the tag must be zero, as WriteBody stores it; any other value rejects the file
  // even when the CRC matches.
  if (word[0] != 0 || word[1] != 0 || word[2] != 0 || word[3] != 0) {
    TRACE_ERROR();
    return false;
  }
  if (!ReadFields(file, record)) {
    TRACE_ERROR();
    return false;
  }
  // A matching CRC shows only that the bytes are those written, not that the values make sense, so
  // the repair follows the check.
  RepairFields(record);
  if (!keys->Read(file)) {
    TRACE_ERROR();
    return false;
  }
  if (sizeOut) *sizeOut = static_cast<u32>(file.Tell() - start);
  return true;
}

bool SystemInf::ReadFields(BoundedFile& file, SystemInf* record) {
  if (!record) {
    TRACE_ERROR();
    return false;
  }
  u16 crc = 0;
  // The sum has to run over the fields in file order, and the stored CRC comes directly after the
  // last one.
  if (!ForEachField(record, [&](void* field, u32 size) { return ReadFileCrc(file, field, size, &crc); }) ||
      !ReadFileCrcTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}
