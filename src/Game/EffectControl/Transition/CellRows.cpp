/*
 * Looks up the dither's row kernel by vector level, in a table whose only possible entry is
 * AVX2's.
 */
#include "Game/EffectControl/Transition/CellRows.h"

#include "LibFilter/LevelKernels.h"

namespace cell_rows {

SelectRowFn GetSelectRow() {
  static const SelectRowFn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2SelectRow(), nullptr, nullptr};
  static const LevelKernels<SelectRowFn> kernels(byLevel);
  return kernels.Get();
}

}  // namespace cell_rows
