// Codec stream callbacks over bytes in memory.
#pragma once
#include <cstring>
#include <vector>

#include "LibApp/Types.h"

namespace fixture {

// The context pointer is the MemoryStream itself. It doesn't own data, which must be set and
// outlive the reads. A read delivers all bytes or none: with 8 bytes and pos at 6, asking for 4
// returns 10 and leaves pos at 6.
struct MemoryStream {
  const std::vector<u8>* data = nullptr;
  size_t pos = 0;
  static int Read(void* buffer, u32 size, void* context) {
    auto* m = static_cast<MemoryStream*>(context);
    if (size > m->data->size() - m->pos) return 10;
    std::memcpy(buffer, m->data->data() + m->pos, size);
    m->pos += size;
    return 0;
  }
  static int Rewind(void* context) {
    static_cast<MemoryStream*>(context)->pos = 0;
    return 0;
  }
};

// Collects written bytes in order. With failWrites set, Write returns 11 and adds nothing.
struct MemorySink {
  std::vector<u8> bytes;
  bool failWrites = false;
  static int Write(const void* buffer, u32 size, void* context) {
    auto* m = static_cast<MemorySink*>(context);
    if (m->failWrites) return 11;
    const u8* p = static_cast<const u8*>(buffer);
    m->bytes.insert(m->bytes.end(), p, p + size);
    return 0;
  }
  static int Flush(void*) { return 0; }
};

}  // namespace fixture
