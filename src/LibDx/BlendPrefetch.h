// The row-by-row blends ask for the next row's lines while they work on this one.
// The rows of a part of a surface are short runs a pitch apart, and each new
// run starts with a wait for memory that the processor's own prefetching
// does not cover; the surfaces of a stage frame are far larger than the near
// caches, so every row of a blend starts cold. (The plain copies are left to
// memmove: asking ahead there measured slower.)
#pragma once
#include "LibApp/Types.h"

// Every 64-byte line of bytes bytes from row on.
inline void PrefetchRow(const u8* row, i32 bytes) {
  for (i32 k = 0; k < bytes; k += 64) __builtin_prefetch(row + k);
  if (bytes > 0) __builtin_prefetch(row + bytes - 1);
}
