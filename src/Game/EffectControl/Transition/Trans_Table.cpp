// The numbered transitions of the by-number command.
#include "Game/EffectControl/Transition/Transition.h"

// Maps one flat number to an effect and its arguments. The upper-bound tests rely on the earlier
// ones having returned, so the order of the lines matters. Subtracting the start of a range gives
// a zero-based direction or mode: 12 becomes SlideIn with direction 2. Numbers above 48 start
// nothing and return false.
bool StartTransitionByNumber(u32 n, u32 duration, u32 order) {
  if (n <= 3) return Wave(duration, n, 16, order);
  if (n == 4) return Dot4x4(duration, 0xFFFFFFFFu);
  if (n <= 8) return SoftEdgeWipe(duration, n - 5, order);
  if (n == 9) return CrossFade(duration, order);
  if (n <= 17) return SlideIn(duration, n - 10, order);
  if (n <= 25) return SlideOut(duration, n - 18, order);
  if (n == 26) return Dissolve(duration, order);
  if (n == 27) return Mosaic(duration, order);
  if (n <= 31) return BoxRolling(duration, n - 28, order);
  if (n <= 35) return RollFlip(duration, n - 32, order);
  if (n == 36) return SmoothCrossFade(duration, order);
  if (n <= 39) return Zoom(duration, (n - 37) | 0x1000, 50.0f, order);
  if (n == 40) return Zoom(duration, 0x1003, 1.2f, order);
  if (n <= 44) return Scroll(duration, n - 41, 0xFFFFFFFFu, order);
  if (n == 45) return MeltDown(duration, 0, order);
  if (n == 46) return MeltDown(duration, 0x80, order);
  if (n == 47) return MeltDown(duration, 0xFF, order);
  if (n == 48) return TvPowerSwitch(duration, 0, order);
  return false;
}
