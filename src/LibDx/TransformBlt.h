// Rotated and scaled blits: nearest-neighbour sampling in 16.16 fixed point.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/BlendParams.h"

struct Fixed2x2 {
  i32 m[4];  // row order: m0 m1 / m2 m3
};

bool MakeRotationMatrix(Fixed2x2* out, i32 angle);
bool MakeInverseScaleMatrix(Fixed2x2* out, i32 scaleX, i32 scaleY);
bool MatrixMultiply(Fixed2x2* out, const Fixed2x2* a, const Fixed2x2* b);
bool MatrixInverse(Fixed2x2* out, const Fixed2x2* m);
bool GetRotatedBounds(Rect* out, const Rect* rect, i32 scaleX, i32 scaleY, i32 angle);
// The truncated 16.16 cosine and sine of an angle in 65536ths of a turn.
void FixedCosSin(i32 angle, i32* c, i32* s);

// limit (in the clip's coordinates, as the bounds) draws only that part, with
// the same samples as the whole draw gives there.
void TransformBlit(TransformBltParams* p, u32 mode, Rect* boundsOut, bool boundsOnly, const Rect* limit = nullptr);

using TransformKernel = void (*)(const TransformBltParams*, const Rect* bounds, i64 u0, i64 v0, const Fixed2x2* step);
using TransformKernelTable = TransformKernel[kBlendModeCount][5];

void SelectTransformBlitTable(bool fast);
bool IsFastTransformTableActive();
