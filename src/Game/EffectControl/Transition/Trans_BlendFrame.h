// Whole-frame blends of the cross-fades and the dissolve, drawn with one
// kernel call when the frames' rows follow each other without a gap.
#pragma once
#include <cstddef>
#include <vector>

#include "LibApp/Types.h"

class CDDS;
class TransitionWork;

namespace transition_detail {

// out = src blended over back by opacity (kBlendSwapBit: back over src), for
// three frames of one size and pixel size: in place (out == back) as BlendBlt
// of the whole frame gives it, into another surface as BlendOnto gives it.
// False, with nothing drawn, when the frames do not qualify (other sizes or
// depths, alpha planes on a drawn-into-another-surface call, Copy or an
// unknown mode); the caller then takes the general path.
bool BlendFrames(CDDS* out, CDDS* back, CDDS* src, u32 opacity, u32 mode);

// out = src blended over back inside rect, the same place in all three
// (back may be out): the pixels BlendBlt gives in place over a copy of back.
// With a source alpha plane (addressed like the surfaces) and a level table,
// the level-table kernel of mode 0..3. Alpha planes of the surfaces are left
// alone. False, with nothing drawn, when the surfaces differ in pixel size or
// cannot be locked; an empty rectangle draws nothing.
bool BlendArea(CDDS* out, CDDS* back, CDDS* src, Rect rect, u32 opacity, u32 mode, const u8* srcAlpha = nullptr,
               i32 srcAlphaPitch = 0, const u8* levelTable = nullptr);

// Columns x0 + i of out = those of src blended over back's (back may be out)
// at opacities[i], rows top..bottom, as BlendBlt gives each column: the
// columns are gathered into rows so that the kernel runs once a column
// instead of once a pixel. False, with nothing drawn, as BlendArea.
// scratch holds the gathered columns; sized by the caller's start
// (ColumnScratchBytes), it is never grown while drawing.
bool BlendColumns(CDDS* out, CDDS* back, CDDS* src, i32 x0, i32 x1, i32 top, i32 bottom, const i32* opacities,
                  u32 mode, std::vector<u8>* scratch);
// The scratch BlendColumns needs for that many columns of that many rows.
size_t ColumnScratchBytes(i32 columns, i32 rows);

// The pixels of src in r (null: the whole frame) copied to the same place of
// out, as the compositor copies the frame below up.
void CopyPixels(CDDS* out, CDDS* src, const Rect* r = nullptr);

// The scene a covering draw reads: the frame below (SceneBelow), or the draw
// target once that frame is copied up when the draw target, the frame below
// and the old frame are not all of one size (the draws cover the old frame's
// size only).
CDDS* CoveredScene(TransitionWork* work);

}  // namespace transition_detail
