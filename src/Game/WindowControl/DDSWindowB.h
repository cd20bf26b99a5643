// A window frame of any size cut (never stretched) from frame art: the
// requested size is taken from the art's top-left part and the right and
// bottom margins are always kept. The pieces (background, border, ...) can be
// composed once into an own surface at the window opacity and drawn from
// there, drawn straight onto a target, or rendered into a caller's surface.
#pragma once
#include <vector>

#include "LibApp/Types.h"
#include "LibDx/AreaList.h"
#include "LibDx/DDS.h"

struct DDSWindowPiece {
  CDDS* frame = nullptr;        // with its optional alpha plane; never null
  u32 blendMode[4] = {0, 0, 0, 0};  // per cell
  u32 secondOpacity = 0;        // non-zero: drawn with a render's second opacity
};

// Flags of SetPieces.
constexpr u32 kWindowCellsStacked = 0x1;  // cells one above the other (else side by side)

struct DDSWindowGeometry {
  Rect source[4];  // top-left, top-right, bottom-left, bottom-right
  Point dest[4];
  i32 width = 0;   // the clamped size
  i32 height = 0;
};

class DDSWindowB {
 public:
  DDSWindowB();
  virtual ~DDSWindowB();
  DDSWindowB(const DDSWindowB&) = delete;
  DDSWindowB& operator=(const DDSWindowB&) = delete;

  bool SetPieces(const DDSWindowPiece* table, u32 count, i32 cellWidth, i32 cellHeight, u32 flags);
  // left, top, right, bottom; each >= 0.
  bool SetRect(const i32* margins);
  bool SetSize(i32 width, i32 height);
  bool SetMode(u32 cell);
  void ReleasePieces();
  bool IsRendered() const;
  bool Render(i32 firstOpacity, i32 secondOpacity);
  bool Draw(CDDS* target, i32 x, i32 y, i32 opacity, u32 blendMode, const AreaList* areas);
  bool DrawPieces(CDDS* target, i32 x, i32 y, i32 firstOpacity, i32 secondOpacity, const AreaList* areas);
  bool RenderTo(CDDS* destination, i32 firstOpacity, i32 secondOpacity, const AreaList* areas);
  void GetGeometry(i32 x, i32 y, DDSWindowGeometry* out) const;

  u32 GetPieceCount() const { return static_cast<u32>(m_pieces.size()); }
  i32 GetCellWidth() const { return m_cellWidth; }
  i32 GetCellHeight() const { return m_cellHeight; }
  i32 GetWidth() const { return m_width; }
  i32 GetHeight() const { return m_height; }
  u32 GetMode() const { return m_cell; }
  CDDS* GetSurface() { return &m_surface; }

  static constexpr i32 kSurfaceWidth = 800;
  static constexpr i32 kSurfaceHeight = 600;

 private:
  std::vector<DDSWindowPiece> m_pieces;
  i32 m_cellWidth = 0;
  i32 m_cellHeight = 0;
  i32 m_margins[4] = {0, 0, 0, 0};
  Rect m_cellRect{0, 0, 0, 0};
  i32 m_width = 0;
  i32 m_height = 0;
  u32 m_cell = 0;
  u32 m_flags = 0;
  CDDS m_surface;
};
