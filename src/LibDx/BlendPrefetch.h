// The row-by-row blends and copies ask for lines a few rows ahead of the one
// they work on. The rows of a part of a surface are short runs a pitch apart,
// and each new run starts with a wait for memory that the processor's own
// prefetching does not cover; the surfaces of a stage frame are far larger
// than the near caches, so every row starts cold. One row ahead is too late
// for a cold picture; several rows ahead into the first-level cache crowd out
// the rows being worked on, so the lines go to the second level. Rows that
// are written are asked for as rows about to be written (see below).
#pragma once
#include "LibApp/Types.h"

// How many rows ahead of the current one the lines are asked for.
constexpr i32 kPrefetchRowsAhead = 8;

// Every 64-byte line of bytes bytes from row on, into the second-level cache
// (a row that starts inside a line may leave its last line to the processor).
inline void PrefetchRow(const u8* row, i32 bytes) {
  for (i32 k = 0; k < bytes; k += 64) __builtin_prefetch(row + k, 0, 2);
}

// Every line of the row into the first-level cache, the last one included:
// for the next row of a run the processor's own prefetching already follows.
inline void PrefetchRowNear(const u8* row, i32 bytes) {
  for (i32 k = 0; k < bytes; k += 64) __builtin_prefetch(row + k);
  if (bytes > 0) __builtin_prefetch(row + bytes - 1);
}

// The same for a row about to be written. Built for the base instruction set
// the compiler lowers this to the same second-level request as a read (the
// write-intent instruction needs its own target flag); that form is the one
// measured: the write-intent instruction itself was no faster, on the stage
// nor on the transitions' whole-pitch rows.
inline void PrefetchRowForWrite(u8* row, i32 bytes) {
  for (i32 k = 0; k < bytes; k += 64) __builtin_prefetch(row + k, 1, 2);
}
