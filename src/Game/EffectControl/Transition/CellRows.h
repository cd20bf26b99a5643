// The dither's mixed rows: each byte of a row from one of two pictures, after
// a pattern that repeats every 16 bytes (four 32-bit or eight 16-bit pixels).
#pragma once
#include <cstddef>

#include "LibApp/Types.h"

namespace cell_rows {

// dst[i] = pattern[i % 16] ? old[i] : scene[i] for i < bytes, pattern bytes
// 0 or 0xFF. dst may be neither picture.
using SelectRowFn = void (*)(u8* dst, const u8* old, const u8* scene, size_t bytes, const u8* pattern);
// The row at the current vector level; null where the plain loop is as fast.
SelectRowFn GetSelectRow();
SelectRowFn GetAvx2SelectRow();

}  // namespace cell_rows
