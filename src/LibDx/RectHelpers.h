// Rectangle clipping, union and difference, channel-mask shifts, plane copies
// and the overlap-safe pixel movers.
#pragma once
#include "LibApp/Types.h"

// Cuts rect to clip; edgeDeltas (left, top, right, bottom) tell how far each edge moved.
bool ClipRect(i32* edgeDeltas, const Rect* clip, Rect* rect);
void RectUnion(Rect* out, const Rect* a, const Rect* b);
// The parts of a not covered by b (at most four); returns their count.
u32 RectSubtract(Rect out[4], const Rect* a, const Rect* b);
void GetMaskShifts(u32 mask, u32 bytes, u8* rightShift, u8* leftShift, u8* bitCount);
void CopyBytePlane(u8* dst, i32 dstPitch, const u8* src, i32 srcPitch, u32 width, u32 height);
void MoveRect16(u8* bits, i32 pitch, i32 srcX, i32 srcY, i32 dstX, i32 dstY, i32 width, i32 height);
void MoveRect24(u8* bits, i32 pitch, i32 srcX, i32 srcY, i32 dstX, i32 dstY, i32 width, i32 height);
void MoveRect32(u8* bits, i32 pitch, i32 srcX, i32 srcY, i32 dstX, i32 dstY, i32 width, i32 height);

inline bool RectIsEmpty(const Rect& r) { return r.right - r.left < 1 || r.bottom - r.top < 1; }
