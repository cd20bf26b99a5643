// The list of mosaic areas a surface carries: rectangles of a picture that
// must be shown pixelated. The list only stores and moves areas; applying the
// mosaic is the mosaic filter's job.
#pragma once
#include "LibApp/Types.h"

// kind 0: centre x, centre y, half width, half height (a, b, c, d);
// kind 1: left, top, width, height; other kinds have no extent.
struct MosaicArea {
  u8 kind;
  i32 a;
  i32 b;
  i32 c;
  i32 d;
};

// Bounds of an area moved by (ox, oy).
Rect MosaicAreaBounds(const MosaicArea& area, i32 ox = 0, i32 oy = 0);
// False for a null clip; else true when the area lies wholly off the clip.
bool IsMosaicAreaOutside(const MosaicArea* area, const Rect* clip);

class MosaicAreaFile;

// Moves p by its offset from c, scaled (16.16, as a change: 0 keeps the point)
// and turned by angle (1/65536 of a turn).
Point RotateMosaicPoint(Point p, Point c, Point scale, i32 angle);

struct MosaicAreaNode {
  MosaicAreaNode* prev;
  MosaicAreaNode* next;
  MosaicArea area;
};

class MosaicAreaEs {
 public:
  enum : u32 { kOk = 0, kNoMemory = 2, kBadArgument = 3, kNotCreated = 11 };

  MosaicAreaEs() = default;
  virtual ~MosaicAreaEs();
  MosaicAreaEs(const MosaicAreaEs&) = delete;
  MosaicAreaEs& operator=(const MosaicAreaEs&) = delete;

  u32 Create(i32 poolCapacity, i32 width, i32 height);
  void Destroy();
  bool IsCreated() const { return m_sentinel != nullptr; }
  u32 SetSize(i32 width, i32 height);
  u32 GetSize(i32* width, i32* height) const;
  // Right < 1, left > width, bottom < 1 or top > height.
  bool IsOutside(const MosaicArea& area) const;
  // Areas outside the size are skipped silently (result 0).
  u32 AddArea(const MosaicArea* area);
  // Unlinks the node (pooled or deleted); returns the next one.
  MosaicAreaNode* RemoveNode(MosaicAreaNode* node);
  void Clear();
  u32 GetCount() const;
  // Adds each area of the other list that is not outside the clip.
  u32 AddFrom(const MosaicAreaEs* other, const Rect* clip);
  u32 Copy(const MosaicAreaEs* other, const Rect* clip);
  // Adds each area of a mosaic-area file, in file order, that is not outside the clip.
  u32 AddFromFile(const MosaicAreaFile* file, const Rect* clip);
  u32 SetFromFile(const MosaicAreaFile* file, const Rect* clip);
  bool Swap(MosaicAreaEs* other);

  // Kind-0 areas of src moved by (dx, dy); kind 1 is not carried over.
  static bool AddTranslated(MosaicAreaEs* dst, const MosaicAreaEs* src, const Rect* clip, i32 dx, i32 dy);
  // Kind-0 areas of src with their centres moved by RotateMosaicPoint (the
  // larger scale for both axes), then by (dx, dy); half sizes unchanged.
  static bool AddTransformed(MosaicAreaEs* dst, const MosaicAreaEs* src, const Rect* clip, i32 dx, i32 dy, i32 cx,
                             i32 cy, i32 sx, i32 sy, i32 angle);

  // Iteration in the order of adding: for (n = First(); n != End(); n = n->next).
  MosaicAreaNode* First() const { return m_sentinel ? m_sentinel->next : nullptr; }
  const MosaicAreaNode* End() const { return m_sentinel; }

 private:
  MosaicAreaNode* m_sentinel = nullptr;
  MosaicAreaNode** m_pool = nullptr;
  i32 m_poolCount = 0;
  i32 m_poolCapacity = 0;
  i32 m_width = 0;
  i32 m_height = 0;
};
