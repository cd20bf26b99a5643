/*
 * Splits an index into row and column and steps one of them, wrapping at the grid's edges and
 * allowing for a shorter last row.
 */
#include "Game/GridCursor.h"

namespace {

struct Grid {
  u32 cols, rows, lastCount, row, col;
  u32 RowLength(u32 r) const { return r == rows - 1 ? lastCount : cols; }
  bool HasColumn(u32 r) const { return col < RowLength(r); }
};

// The zero checks keep the divisions and count - 1 valid. Taking one off and adding it back gives
// a full last row its whole length: 10 items in 5 columns give 5, not 0.
bool MakeGrid(u32 count, u32 cols, u32 rows, u32 index, Grid* g) {
  if (count == 0 || cols == 0 || rows == 0) return false;
  *g = Grid{cols, rows, (count - 1) % cols + 1, index / cols, index % cols};
  return true;
}

}  // namespace

u32 GridMoveLeft(u32 count, u32 cols, u32 rows, u32 index) {
  Grid g;
  if (!MakeGrid(count, cols, rows, index, &g)) return index;
  u32 first = g.row * cols;
  return g.col == 0 ? first + g.RowLength(g.row) - 1 : index - 1;
}

u32 GridMoveRight(u32 count, u32 cols, u32 rows, u32 index) {
  Grid g;
  if (!MakeGrid(count, cols, rows, index, &g)) return index;
  u32 first = g.row * cols;
  return g.col + 1 >= g.RowLength(g.row) ? first : index + 1;
}

u32 GridMoveUp(u32 count, u32 cols, u32 rows, u32 index) {
  Grid g;
  if (!MakeGrid(count, cols, rows, index, &g)) return index;
  if (g.row > 0) return index - cols;
  u32 r = rows - 1;
  // With 8 items in 5 columns, index 4 has nothing below it in the last row, so up stays at 4.
  if (!g.HasColumn(r) && r > 0) --r;
  return r * cols + g.col;
}

u32 GridMoveDown(u32 count, u32 cols, u32 rows, u32 index) {
  Grid g;
  if (!MakeGrid(count, cols, rows, index, &g)) return index;
  u32 below = g.row + 1;
  if (below < rows && g.HasColumn(below)) return index + cols;
  return g.col;
}
