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

  bool IsWhole() const { return m_whole != 0; }
  bool IsOverflow() const { return m_overflow != 0; }
  bool IsRegistered() const { return m_registered != 0; }
  const Rect& GetBounds() const { return m_bounds; }
  i32 GetWidth() const { return m_width; }
  i32 GetHeight() const { return m_height; }
  const RectNodeList& GetSet() const { return m_set; }
  u32 GetSetCapacity() const { return m_set.PoolCapacity(); }

  // Users of the process-wide pending list.
  static u32 GetPendingUserCount();

 private:
  bool Merge();
  void JoinPass();
  void MarkWhole();

  RectNodeList m_set;
  i32 m_width = 0;
  i32 m_height = 0;
  Rect m_bounds{0, 0, 0, 0};
  u8 m_whole = 0;
  u8 m_overflow = 0;
  u8 m_registered = 0;
};

// 0 when the whole area is dirty; else the rectangles in order and their
// number. out must hold the set capacity.
u32 GetDirtyRects(Rect* out, const DirtyArea* area);
