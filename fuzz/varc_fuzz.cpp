// Varc archives: every entry the offset table names is opened by name, as the
// program opens them, and read whole through its confined handle; a name that
// is not there forces the full scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/VarcArchive.h"

namespace {

u32 Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// Names the table points at, read loosely from the bytes (the reader judges them).
std::vector<std::string> CandidateNames(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  if (size < 8) return names;
  const u32 count = Le32(data + 4);
  for (u32 i = 0; i < count && i < 64 && 8 + 4ull * i + 4 <= size; ++i) {
    const u32 at = Le32(data + 8 + 4 * i);
    if (at > size || size - at < 32) continue;
    const u32 length = Le32(data + at + 24);
    if (length > 300 || size - at - 32 < length) continue;
    std::string name;
    for (u32 k = 0; k < length; ++k) {
      const u8 b = data[at + 32 + k];
      name.push_back(static_cast<char>(static_cast<u8>((b << 4) | (b >> 4))));
    }
    names.push_back(name.c_str());  // up to an embedded zero
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> names = CandidateNames(data, size);
  names.push_back("no such entry.bin");
  for (const std::string& name : names) {
    BoundedFile file;
    if (!file.OpenMemory(data, size)) return 0;
    u32 count = 0, index = 0, dataSize = 0, attribute = 0;
    VarcTime time{};
    const int code = VarcSelectEntry(&file, name.c_str(), &count, &index, &dataSize, &attribute, &time);
    if (code != kVarcOk) {
      if (file.IsOpen()) __builtin_trap();  // a failure leaves the handle closed
      continue;
    }
    if (index >= count || file.WindowEnd() - file.WindowBegin() != dataSize || file.WindowEnd() > file.Size())
      __builtin_trap();
    std::vector<u8> buffer(4096);
    u64 total = 0;
    for (;;) {
      const long n = file.ReadSome(buffer.data(), buffer.size());
      if (n <= 0) break;
      total += static_cast<u64>(n);
    }
    if (total != dataSize) __builtin_trap();
    u8 byte;
    if (file.Read(&byte, 1) || file.Seek(file.WindowEnd() + 1)) __builtin_trap();  // nothing past the entry
  }
  return 0;
}
