/*
 * Cuts a window of the wanted size out of a table of frame pictures and blends the parts together.
 * SetPieces comes first and SetRect after it, because SetPieces zeroes the margins; size and cell
 * can change at any time. GetGeometry turns size, margins and cell into four source rectangles and
 * their places, which Draw, DrawPieces and RenderTo share. Draw needs an earlier Render, which
 * composes the pieces into m_surface, while the other two read the pieces directly.
 */
#include "Game/WindowControl/DDSWindowB.h"

#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibDx/DD.h"

namespace {

i32 PieceOpacity(const DDSWindowPiece& p, i32 first, i32 second) { return p.secondOpacity ? second : first; }

// A surface that gets no alpha plane is released again, so IsRendered does not take a half-made
// one for usable. The alpha starts at 0, leaving the surface fully transparent until pieces are
// blended in.
bool MakeAlphaSurface(CDDS* s, i32 w, i32 h) {
  if (!s->CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey) || !s->CreateAlpha(4)) {
    s->Release();
    return false;
  }
  s->FillAlpha(0);
  return true;
}

}  // namespace

DDSWindowB::DDSWindowB() = default;

DDSWindowB::~DDSWindowB() {
  ReleasePieces();
  m_surface.Release();
}

// The table is copied, but the frame pictures stay the caller's and must outlive their use here.
// Size and cell survive the call; the composed surface does not, so Draw fails until the next
// Render.
bool DDSWindowB::SetPieces(const DDSWindowPiece* table, u32 count, i32 cellWidth, i32 cellHeight, u32 flags) {
  if (!table || count == 0) {
    TRACE_ERROR();
    return false;
  }
  // Every entry is checked before anything is released, so a refused table leaves the old pieces
  // in place.
  for (u32 i = 0; i < count; ++i) {
    if (!table[i].frame) {
      TRACE_ERROR();
      return false;
    }
  }
  ReleasePieces();
  m_pieces.assign(table, table + count);
  m_cellWidth = cellWidth;
  m_cellHeight = cellHeight;
  m_flags = flags;
  m_cellRect = Rect{0, 0, cellWidth, cellHeight};
  for (i32& m : m_margins) m = 0;
  return true;
}

bool DDSWindowB::SetRect(const i32* margins) {
  if (m_pieces.empty() || !margins) {
    TRACE_ERROR();
    return false;
  }
  // All four margins are checked before the first is stored; a failed call changes nothing.
  for (int i = 0; i < 4; ++i) {
    if (margins[i] < 0) {
      TRACE_ERROR();
      return false;
    }
  }
  for (int i = 0; i < 4; ++i) m_margins[i] = margins[i];
  return true;
}

// Kept as given, even when zero or larger than the art; GetGeometry does the clamping.
bool DDSWindowB::SetSize(i32 width, i32 height) {
  m_width = width;
  m_height = height;
  return true;
}

bool DDSWindowB::SetMode(u32 cell) {
  // The cell also indexes the four entries of a piece's blendMode, hence the limit of 3.
  if (cell > 3) {
    TRACE_ERROR();
    return false;
  }
  m_cell = cell;
  return true;
}

void DDSWindowB::ReleasePieces() {
  m_surface.Release();
  m_pieces.clear();
}

bool DDSWindowB::IsRendered() const { return m_surface.GetWidth() >= 1 && m_surface.GetHeight() >= 1; }

// For an 800x600 cell at 0,0, margins of 16 and a size of 300x200, the top-left source is
// 0,0,284,184 and the top-right one 784,0,800,184, placed at x + 284. The four parts together
// cover exactly 300x200.
void DDSWindowB::GetGeometry(i32 x, i32 y, DDSWindowGeometry* out) const {
  Rect cell = m_cellRect;
  // Moves the rectangle to the chosen cell: cell 2 of stacked cells 100 high spans 200 to 300.
  if (m_flags & kWindowCellsStacked) {
    const i32 d = static_cast<i32>(m_cell) * m_cellHeight;
    cell.top += d;
    cell.bottom += d;
  } else {
    const i32 d = static_cast<i32>(m_cell) * m_cellWidth;
    cell.left += d;
    cell.right += d;
  }
  const i32 cw = cell.right - cell.left, ch = cell.bottom - cell.top;
  const i32 ml = m_margins[0], mt = m_margins[1], mr = m_margins[2], mb = m_margins[3];
  i32 w = m_width, h = m_height;
  // The lower bound first: a margin sum above the cell wins.
  if (w < ml + mr)
    w = ml + mr;
  else if (w > cw)
    w = cw;
  if (h < mt + mb)
    h = mt + mb;
  else if (h > ch)
    h = ch;
  const i32 L = cell.left, T = cell.top, R = cell.right, B = cell.bottom;
  // The top-left part includes the left and top margins and takes up all the variable size; the
  // other three end at the cell's right or bottom edge.
  out->source[0] = Rect{L, T, L + w - mr, T + h - mb};
  out->source[1] = Rect{R - mr, T, R, T + h - mb};
  out->source[2] = Rect{L, B - mb, L + w - mr, B};
  out->source[3] = Rect{R - mr, B - mb, R, B};
  const i32 q = out->source[0].right - out->source[0].left;
  const i32 p = out->source[0].bottom - out->source[0].top;
  out->dest[0] = Point{x, y};
  out->dest[1] = Point{x + q, y};
  out->dest[2] = Point{x, y + p};
  out->dest[3] = Point{x + q, y + p};
  out->width = w;
  out->height = h;
}

// The opacities are fixed into the surface here, so a change of either needs another Render. Size,
// margins and cell are applied only in Draw and need none.
bool DDSWindowB::Render(i32 firstOpacity, i32 secondOpacity) {
  if (m_pieces.empty()) {
    TRACE_ERROR();
    return false;
  }
  if (!IsRendered() && !MakeAlphaSurface(&m_surface, kSurfaceWidth, kSurfaceHeight)) {
    TRACE_ERROR();
    return false;
  }
  // The surface is reused between calls; without this the new pieces would blend over the previous
  // result.
  m_surface.FillAlpha(0);
  for (const DDSWindowPiece& p : m_pieces) {
    BlendBlt(&m_surface, m_surface.GetAlpha(), static_cast<i32>(m_surface.GetAlphaPitch()), nullptr, 0, 0, p.frame, 0,
             0, p.frame->GetAlpha(), static_cast<i32>(p.frame->GetAlphaPitch()), nullptr,
             PieceOpacity(p, firstOpacity, secondOpacity), kBlendNormal, nullptr);
  }
  return true;
}

// The one opacity applies to the composed picture as a whole, on top of those used by Render.
bool DDSWindowB::Draw(CDDS* target, i32 x, i32 y, i32 opacity, u32 blendMode, const AreaList* areas) {
  if (!IsRendered() || !target) {
    TRACE_ERROR();
    return false;
  }
  DDSWindowGeometry g;
  GetGeometry(x, y, &g);
  for (int i = 0; i < 4; ++i) {
    BlendBltList(target, nullptr, 0, nullptr, g.dest[i].x, g.dest[i].y, &m_surface, m_surface.GetAlpha(),
                 static_cast<i32>(m_surface.GetAlphaPitch()), &g.source[i], opacity, blendMode, nullptr, areas);
  }
  return true;
}

bool DDSWindowB::DrawPieces(CDDS* target, i32 x, i32 y, i32 firstOpacity, i32 secondOpacity,
                            const AreaList* areas) {
  if (m_pieces.empty() || !target) {
    TRACE_ERROR();
    return false;
  }
  DDSWindowGeometry g;
  GetGeometry(x, y, &g);
  // Pieces form the outer loop, so each is finished in all four parts before the next is blended
  // over it.
  for (const DDSWindowPiece& p : m_pieces) {
    for (int i = 0; i < 4; ++i) {
      BlendBltList(target, nullptr, 0, nullptr, g.dest[i].x, g.dest[i].y, p.frame, p.frame->GetAlpha(),
                   static_cast<i32>(p.frame->GetAlphaPitch()), &g.source[i],
                   PieceOpacity(p, firstOpacity, secondOpacity), p.blendMode[m_cell], nullptr, areas);
    }
  }
  return true;
}

bool DDSWindowB::RenderTo(CDDS* destination, i32 firstOpacity, i32 secondOpacity, const AreaList* areas) {
  if (m_pieces.empty() || !destination) {
    TRACE_ERROR();
    return false;
  }
  DDSWindowGeometry g;
  GetGeometry(0, 0, &g);
  // An empty size fails without a trace and before the release, so the destination keeps its old
  // content.
  if (g.width < 1 || g.height < 1) return false;
  destination->Release();
  if (!MakeAlphaSurface(destination, g.width, g.height)) {
    TRACE_ERROR();
    return false;
  }
  for (const DDSWindowPiece& p : m_pieces) {
    for (int i = 0; i < 4; ++i) {
      BlendBltList(destination, destination->GetAlpha(), static_cast<i32>(destination->GetAlphaPitch()), nullptr,
                   g.dest[i].x, g.dest[i].y, p.frame, p.frame->GetAlpha(), static_cast<i32>(p.frame->GetAlphaPitch()),
                   &g.source[i], PieceOpacity(p, firstOpacity, secondOpacity), p.blendMode[m_cell], nullptr, areas);
    }
  }
  return true;
}
