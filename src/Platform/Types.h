// Fixed-width integer names and the plain geometry records shared by every
// layer, the platform included.
#pragma once
#include <cstddef>
#include <cstdint>

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using i8 = int8_t;
using i16 = int16_t;
using i32 = int32_t;
using i64 = int64_t;

struct Rect {
  i32 left;
  i32 top;
  i32 right;
  i32 bottom;
};

struct Point {
  i32 x;
  i32 y;
};

struct Size {
  i32 cx;
  i32 cy;
};
