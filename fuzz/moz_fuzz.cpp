// "MOZ0" mosaic-area data: from memory (as frames carry it) and through the
// read/seek/tell callbacks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCommon.h"
#include "LibDx/MosaicAreaFile.h"

namespace {

// The callbacks keep pos <= size: Seek refuses a larger offset and Read a longer length, so size -
// pos in Read cannot wrap below zero.
struct Source {
  const uint8_t* data;
  u32 size, pos;
};

// A request is filled whole or not at all: with 3 bytes left, a read of 4 returns 7 and leaves pos
// alone.
int Read(void* buffer, u32 length, void* context) {
  auto* s = static_cast<Source*>(context);
  if (length > s->size - s->pos) return 7;
  std::memcpy(buffer, s->data + s->pos, length);
  s->pos += length;
  return 0;
}
int Seek(u32 offset, void* context) {
  auto* s = static_cast<Source*>(context);
  if (offset > s->size) return 12;
  s->pos = offset;
  return 0;
}
int Tell(u32* offset, void* context) {
  *offset = static_cast<Source*>(context)->pos;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 24) return 0;
  MosaicAreaFile a, b;
  const int codeA = a.ReadFromMemory(data, static_cast<u32>(size));
  Source source{data, static_cast<u32>(size), 0};
  const int codeB = b.Read(Read, Seek, Tell, &source);
  if (codeA != 0 && a.GetCount() != 0) __builtin_trap();  // a failed read leaves the list empty
  if (codeB != 0 && b.GetCount() != 0) __builtin_trap();
  if (a.GetCount() > kMosaicMaxAreas) __builtin_trap();
  MosaicArea area;
  // GetArea ends the loop by returning false for the first index past the list, so an empty list
  // runs it zero times.
  for (u32 i = 0; a.GetArea(&area, i); ++i) {
    Rect r;
    GetMosaicAreaBounds(&r, area, nullptr);
  }
  return 0;
}
