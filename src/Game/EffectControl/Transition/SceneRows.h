// A picture drawn scaled without a turn into the surface that holds it, row by
// row: the samples BlendBltTransform takes for such a draw, and an order of the
// rows in which no row is overwritten before every row reading it is drawn.
// The transitions that drew their scene scaled from a copy of it draw it in
// place this way, with the same pixels and without the copy.
#pragma once
#include <vector>

#include "LibApp/Types.h"

class CDDS;

namespace scene_rows {

// Eight 16-bit target pixels taken from the sixteen source pixels from lo:
// byte j of the output is byte pick[0][j] of the first eight's bytes or
// pick[1][j] of the next eight's (0x80: the other one's). lo is -1 for a
// group whose pixels do not all lie there inside the source.
struct Shuffle16 {
  i32 lo;
  u8 pick[2][16];
};

struct ScaledRows {
  i32 first = 0, count = 0;  // the target columns written: [first, first + count)
  std::vector<i32> cols;     // their source columns
  std::vector<i32> rowOf;    // per target row: the source row it takes, or -1
  bool unit = false;         // source columns step by one
  // Per eight target pixels, for the 16-bit vector copy (empty at unit steps
  // and where not planned for words).
  std::vector<Shuffle16> shuffles16;
};

// The 16-bit run through shuffles (count / 8 groups, then the rest one by
// one); null below SSSE3.
using Cols16Fn = void (*)(u8* out, const u8* srcRow, const Shuffle16* groups, const i32* cols, i32 count);
Cols16Fn GetCols16();
Cols16Fn GetSsse3Cols16();

// 32 bits: out[k] takes the low three bytes of srcRow's pixel cols[k] (each
// inside 0..srcWidth) and byte 3 of base[k], count pixels; null below AVX2.
using ColsOver32Fn = void (*)(u8* out, const u8* base, const u8* srcRow, const i32* cols, i32 count, i32 srcWidth);
ColsOver32Fn GetColsOver32();
ColsOver32Fn GetAvx2ColsOver32();

// Eight 32-bit target pixels from the source. Where second is not -1, from
// the eight pixels at lo and the eight at second, each half of the target
// from the same half of both (target pixels 0-3 from pixels 0-3 of either
// eight, 4-7 from their pixels 4-7): index k picks pixel (index & 3) of that
// half, of the second eight where its top bit is set; the moves then stay
// within 128-bit lanes. Else from the sixteen pixels from lo: index k picks
// pixel (index & 7) of the first eight, or of the next eight where its top
// bit is set. lo is -1 for a group whose pixels lie in neither way.
struct Pick32 {
  i32 lo, second;
  i32 index[8];
};
// The picks of rows' run, count / 8 groups, for a source srcWidth wide.
void PlanPicks32(std::vector<Pick32>* out, const ScaledRows& rows, i32 srcWidth);
// As ColsOver32Fn, through the picks (cols for groups with lo -1 and the rest).
using PicksOver32Fn = void (*)(u8* out, const u8* base, const u8* srcRow, const Pick32* groups, const i32* cols,
                               i32 count);
PicksOver32Fn GetPicksOver32();
PicksOver32Fn GetAvx2PicksOver32();
// As PicksOver32Fn where every base pixel's byte 3 is top: no base is read.
using PicksTop32Fn = void (*)(u8* out, u8 top, const u8* srcRow, const Pick32* groups, const i32* cols, i32 count);
PicksTop32Fn GetPicksTop32();
PicksTop32Fn GetAvx2PicksTop32();
// 32 bits, columns in step: out[k] takes the low three bytes of src[k] and
// byte 3 of base[k], count pixels; null below AVX2.
using UnitOver32Fn = void (*)(u8* out, const u8* base, const u8* src, i32 count);
UnitOver32Fn GetUnitOver32();
UnitOver32Fn GetAvx2UnitOver32();

// The samples of BlendBltTransform(target of targetWidth x targetHeight, no
// clip, the whole source of sourceWidth x sourceHeight, copy, x16, y16,
// scaleX, scaleY, no turn); the 16-bit shuffles only with words.
void Plan(ScaledRows* out, i32 targetWidth, i32 targetHeight, i32 sourceWidth, i32 sourceHeight, i32 x16, i32 y16,
          i32 scaleX, i32 scaleY, bool words);

// The target rows in an order in which each row is drawn while the row it
// reads (rowOf, in the same surface; a row may read itself) still holds the
// picture. False when there is none (rows reading each other in a cycle).
bool InPlaceOrder(std::vector<i32>* order, const std::vector<i32>& rowOf);

// The run's source pixels of srcRow (at least sourceWidth pixels) into out
// (the target row at column first) as the transform's copy writes them: at
// 32 bits the low three bytes with byte 3 of out kept, at 16 bits whole.
// out and srcRow must not overlap.
void CopyRun(u32 bytesPerPixel, u8* out, const u8* srcRow, const ScaledRows& rows, i32 sourceWidth);

// What an in-place draw keeps from frame to frame.
struct Scratch {
  ScaledRows rows;
  std::vector<Pick32> picks32;  // the rows' picks, for the 32-bit draw over a base
  std::vector<i32> order;
  std::vector<u8> line;
};

// The target's picture scaled about (x16, y16) into itself, as copying it to a
// scene of its size and BlendBltTransform(target, scene, copy) give; with old
// (the target's size and pixel size), each row then has old blended over it
// at opacity (0..256), as BlendBlt(target, old, Normal) gives. False, with
// nothing drawn, where it does not apply.
bool ScaleInPlace(Scratch* scratch, CDDS* target, i32 x16, i32 y16, i32 scaleX, i32 scaleY, CDDS* old,
                  i32 opacity);
// Each row of the target takes old's row whole, then the target's picture
// scaled over it, as copying the target to a scene, old to the target and
// BlendBltTransform(target, scene, copy) give. False, nothing drawn, where it
// does not apply.
bool OldUnderScaledScene(Scratch* scratch, CDDS* target, CDDS* old, i32 x16, i32 y16, i32 scaleX, i32 scaleY);

// One face of the rolling box: a picture drawn centred at (x16, y16), scaled.
struct Face {
  i32 x16, y16, scaleX, scaleY;
};
// The rolling box in place: old drawn as face 0 (a copy), then the line
// seamFrom (a column when across, else a row) copied to the three lines
// beyond it in direction seamDir, then the target's own picture as face 1,
// each as BlendBltTransform and ScrollSurfaceRect give them over a copy of the
// picture. face0 keeps the old frame's plan. False, nothing drawn, where it
// does not apply.
bool BoxFaces(Scratch* scratch, ScaledRows* face0, CDDS* target, CDDS* old, const Face& f0, const Face& f1,
              bool across, i32 seamFrom, i32 seamDir);

// The same draws with the scene in a surface of its own (the frame below a
// layer that was not copied up), so that the rows need no order and no copy.
// Each row of target takes base's row, then picture drawn scaled about
// (x16, y16) over it, as copying base to target and BlendBltTransform(target,
// picture, copy) give; with old, old is then blended over the row at opacity
// (0..256), as BlendBlt(target, old, Normal) gives. base and old are the
// target's size and pixel size, picture its pixel size; target is none of
// them. False, nothing drawn, where it does not apply. baseTops (as
// RowTopBytes gives for base), where given, holds the byte 3 that all pixels
// of a base row share: the run leaves such rows of the base unread.
bool ScaledOver(Scratch* scratch, CDDS* target, CDDS* base, CDDS* picture, i32 x16, i32 y16, i32 scaleX, i32 scaleY,
                CDDS* old, i32 opacity, const std::vector<i16>* baseTops = nullptr);
// Per row of a 32-bit surface, the byte 3 that all its pixels share, or -1;
// empty for other pixel sizes or a surface that cannot be read.
void RowTopBytes(std::vector<i16>* out, CDDS* surface);
// The rolling box over scene: what copying scene to target and BoxFaces give.
bool BoxFacesOver(Scratch* scratch, ScaledRows* face0, CDDS* target, CDDS* scene, CDDS* old, const Face& f0,
                  const Face& f1, bool across, i32 seamFrom, i32 seamDir);

}  // namespace scene_rows
