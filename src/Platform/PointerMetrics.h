// How far the pointer must move with a button held before the press counts
// as a drag rather than a click.
#pragma once

namespace plat {

struct DragDistance {
  int x, y;
};

// The desktop's usual threshold; the headless platform uses the same.
inline DragDistance GetDragDistance() { return {4, 4}; }

}  // namespace plat
