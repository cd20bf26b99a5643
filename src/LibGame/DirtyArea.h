// The parts of a fixed-size area that must be redrawn: non-overlapping
// rectangles sorted by top edge, covering exactly the union of everything
// added since the last clear. When the node budget runs out, or one rectangle
// covers the whole area, everything counts as dirty.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/RectNodeList.h"

class DirtyArea {
 public:
  DirtyArea() = default;
  virtual ~DirtyArea();
  DirtyArea(const DirtyArea&) = delete;
  DirtyArea& operator=(const DirtyArea&) = delete;

  // Node budgets of the set and of the shared pending list.
  bool Init(u32 setCapacity, u32 pendingCapacity);
  void Release();
  // A new size leaves the whole area dirty.
  bool SetSize(const Size* size);
  bool SetSizeXY(i32 width, i32 height);
  // Null marks the whole area dirty.
  bool AddRect(const Rect* rect);
  void Clear();

  bool IsWhole() const { return whole_ != 0; }
  bool IsOverflow() const { return overflow_ != 0; }
  bool IsRegistered() const { return registered_ != 0; }
  const Rect& GetBounds() const { return bounds_; }
  i32 GetWidth() const { return width_; }
  i32 GetHeight() const { return height_; }
  const RectNodeList& GetSet() const { return set_; }
  u32 GetSetCapacity() const { return set_.PoolCapacity(); }

  // Users of the process-wide pending list.
  static u32 GetPendingUserCount();

 private:
  bool Merge();
  void JoinPass();
  void MarkWhole();

  RectNodeList set_;
  i32 width_ = 0;
  i32 height_ = 0;
  Rect bounds_{0, 0, 0, 0};
  u8 whole_ = 0;
  u8 overflow_ = 0;
  u8 registered_ = 0;
};

// 0 when the whole area is dirty; else the rectangles in order and their
// number. out must hold the set capacity.
u32 GetDirtyRects(Rect* out, const DirtyArea* area);
