/*
 * Fills the sine table during static initialisation and exposes the constant object's array by
 * reference, without a copy.
 */
#include "LibFilter/SineTable.h"

#include <cmath>

namespace {

struct SineTableData {
  i32 v[kSineTableSize];
  SineTableData() {
    for (u32 i = 0; i < kSineTableSize; ++i)
      v[i] = static_cast<i32>(std::trunc(std::sin(2.0 * M_PI * i / kSineTableSize) * 1073741824.0));
  }
};

const SineTableData g_sine;

}  // namespace

const i32 (&SineTable)[kSineTableSize] = g_sine.v;
