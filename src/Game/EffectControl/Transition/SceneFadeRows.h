// The zoom's scaled scene with the old frame faded over it, at 32 bits, in
// one pass: each scaled pixel is blended as it is picked instead of going to
// a line and being read back by the blend.
#pragma once
#include "Game/EffectControl/Transition/SceneRows.h"
#include "LibApp/Types.h"

class CDDS;

namespace scene_rows {

// A run's picks when every group of eight target pixels takes its source
// pixels from the eight from first[group] (a zoom in): offsets[k] is
// cols[k] - first[k / 8]. Made once a draw, as the columns are the same in
// every row.
struct NearPicks {
  const i32* first;
  const i32* offsets;
};

// For the leading whole groups of eight of count pixels: out[k] = old[k]
// blended Normal at weight (1..255) over the pixel made of the low three
// bytes of srcRow's pixel cols[k] (each inside 0..srcWidth) and byte 3 of
// base[k], as the plain 32-bit blend gives it (byte 3 the backdrop's). fresh
// picks the pixels and keeps them in picked; otherwise they are taken from
// picked, where the last call with the same row and columns left them (a
// zoom in draws each source row into several target rows); near, when not
// null, gives the picks of every group. Returns the
// pixels drawn (a multiple of eight); null below AVX2.
using ColsFadeOver32Fn = i32 (*)(u8* out, const u8* base, const u8* old, const u8* srcRow, const i32* cols, i32 count,
                                 i32 srcWidth, i32 weight, u8* picked, bool fresh, const NearPicks* near);
ColsFadeOver32Fn GetColsFadeOver32();
ColsFadeOver32Fn GetAvx2ColsFadeOver32();

// What ScaledOver(scratch, target, base, picture, x16, y16, scaleX, scaleY,
// old, opacity) draws, in one pass. False, nothing drawn, where it does not
// apply (other pixel sizes, an opacity of 0 or 256, the fast blend table, no
// vector kernel, a zoom of exactly one); ScaledOver then draws it.
bool ScaledFadeOver(Scratch* scratch, CDDS* target, CDDS* base, CDDS* picture, i32 x16, i32 y16, i32 scaleX,
                    i32 scaleY, CDDS* old, i32 opacity);

}  // namespace scene_rows
