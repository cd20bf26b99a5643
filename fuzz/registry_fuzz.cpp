// The registry store "machine.reg": the one file read at every start. The
// store is a file by nature, so each input is written as the user's store in
// a scratch configuration folder. Whatever the input, the values of the key
// read within their bounds; a value set is read back; a rewritten store
// rewrites to the same text.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "Platform/File.h"
#include "Platform/Registry.h"

namespace {

constexpr const char* kKey = "Software\\VORN_CORP\\Kelmar";
std::string g_store;

std::string ReadStore() {
  std::vector<uint8_t> bytes;
  if (!plat::ReadWholeFile(g_store.c_str(), bytes)) return {};
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  char pattern[] = "/tmp/kelmar-fuzz-registry-XXXXXX";
  if (!::mkdtemp(pattern)) __builtin_trap();
  const std::string root = pattern;
  for (const char* sub : {"/VORN_CORP", "/VORN_CORP/Kelmar"}) plat::MakeFolder((root + sub).c_str());
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (root + "/none").c_str(), 1);
  g_store = root + "/VORN_CORP/Kelmar/machine.reg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!plat::ReplaceFileAtomic(g_store.c_str(), data, size)) __builtin_trap();
  {
    plat::RegKey key;
    if (key.Open(plat::RegRoot::LocalMachine, kKey, plat::kKeyRead) == plat::kRegSuccess) {
      for (const char* name : {"Install", "HD", "CD", "install"}) {
        char buffer[8];
        std::memset(buffer, 0x5A, sizeof buffer);
        const uint32_t r = key.QueryString(name, buffer, 7);
        if (buffer[7] != 0x5A) __builtin_trap();  // the bound given is kept
        if (r == plat::kRegSuccess && std::strlen(buffer) > 6) __builtin_trap();
      }
      uint32_t dw = 0;
      key.QueryDword("MultiUser", &dw);
    }
  }
  // A write on top of whatever the store held.
  {
    plat::RegKey key;
    if (key.Create(plat::RegRoot::LocalMachine, kKey) != plat::kRegSuccess) return 0;
    const char value[] = "/fuzz/=%[x]#";
    if (key.SetString("Install", value, sizeof value) != plat::kRegSuccess) return 0;
    if (key.SetDword("MultiUser", 0x1234u) != plat::kRegSuccess) return 0;
  }
  {
    plat::RegKey key;
    if (key.Open(plat::RegRoot::LocalMachine, "SOFTWARE\\vorn_corp\\kelmar", plat::kKeyRead) != plat::kRegSuccess)
      __builtin_trap();
    char buffer[64];
    uint32_t dw = 0;
    if (key.QueryString("install", buffer, sizeof buffer) != plat::kRegSuccess ||
        std::strcmp(buffer, "/fuzz/=%[x]#") != 0)
      __builtin_trap();
    if (key.QueryDword("MULTIUSER", &dw) != plat::kRegSuccess || dw != 0x1234u) __builtin_trap();
  }
  // Writing the same value again changes nothing.
  const std::string once = ReadStore();
  {
    plat::RegKey key;
    if (key.Create(plat::RegRoot::LocalMachine, kKey) != plat::kRegSuccess) __builtin_trap();
    if (key.SetDword("MultiUser", 0x1234u) != plat::kRegSuccess) __builtin_trap();
  }
  if (ReadStore() != once) __builtin_trap();
  return 0;
}
