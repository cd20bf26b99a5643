// Cursor moves over count items laid out row by row in a grid of cols
// columns and rows rows; the last row holds ((count - 1) mod cols) + 1 items.
// Every move wraps. With no columns, rows or items the index stays.
#pragma once
#include "LibApp/Types.h"

u32 GridMoveLeft(u32 count, u32 cols, u32 rows, u32 index);
u32 GridMoveRight(u32 count, u32 cols, u32 rows, u32 index);
u32 GridMoveUp(u32 count, u32 cols, u32 rows, u32 index);
u32 GridMoveDown(u32 count, u32 cols, u32 rows, u32 index);
