/*
 * Keeps a list of mosaic areas for an image of a given size and fills it from other lists or from
 * a file, optionally clipped, shifted or rotated. The list is a ring around a sentinel node, which
 * Create must make before areas can be added. Nodes come from a pool filled by Create, then from
 * the heap, and RemoveNode gives them back. The bulk methods drop areas outside the clip and pass
 * the rest to AddArea, which also drops those outside the image.
 */
#include "LibDx/MosaicAreaEs.h"

#include <cmath>
#include <new>
#include <utility>

#include "LibApp/Trace.h"
#include "LibDx/MosaicAreaFile.h"

namespace {

// The caller passes its own SRCPOS, so the trace points at the failed check and not at this
// helper.
u32 Fail(u32 code, const SrcPos& pos) {
  Trace(&pos, 0, "error.");
  return code;
}

// Coordinates come from files: sums wrap as 32-bit values instead of overflowing.
inline i32 Add(i32 x, i32 y) { return static_cast<i32>(static_cast<u32>(x) + static_cast<u32>(y)); }
inline i32 Sub(i32 x, i32 y) { return static_cast<i32>(static_cast<u32>(x) - static_cast<u32>(y)); }

}  // namespace

// Kind 0 holds a centre and half sizes, kind 1 a corner and full sizes: 10, 20, 3, 4 gives 7, 16,
// 13, 24 for kind 0 and 10, 20, 13, 24 for kind 1. Other kinds give an empty rectangle at 0, 0,
// which AddArea then drops as outside.
Rect MosaicAreaBounds(const MosaicArea& area, i32 ox, i32 oy) {
  switch (area.kind) {
    case 0: return Rect{Sub(Add(ox, area.a), area.c), Sub(Add(oy, area.b), area.d), Add(Add(ox, area.a), area.c), Add(Add(oy, area.b), area.d)};
    case 1: return Rect{Add(ox, area.a), Add(oy, area.b), Add(Add(ox, area.a), area.c), Add(Add(oy, area.b), area.d)};
    default: return Rect{0, 0, 0, 0};
  }
}

bool IsMosaicAreaOutside(const MosaicArea* area, const Rect* clip) {
  // A null clip means no clipping, so the area counts as inside.
  if (!clip || !area) return false;
  const Rect r = MosaicAreaBounds(*area);
  return r.left >= clip->right || r.right < clip->left || r.top >= clip->bottom || r.bottom < clip->top;
}

MosaicAreaEs::~MosaicAreaEs() { Destroy(); }

// Drops the old list and pool first. If memory runs out halfway, what was made stays owned by the
// object and Destroy frees it; the new size is not yet set.
u32 MosaicAreaEs::Create(i32 capacity, i32 width, i32 height) {
  if (width < 0 || height < 0) return Fail(kBadArgument, SRCPOS);
  Destroy();
  m_sentinel = new (std::nothrow) MosaicAreaNode{};
  if (!m_sentinel) return Fail(kNoMemory, SRCPOS);
  m_sentinel->prev = m_sentinel->next = m_sentinel;
  if (capacity > 0) {
    m_pool = new (std::nothrow) MosaicAreaNode*[static_cast<size_t>(capacity)];
    if (!m_pool) return Fail(kNoMemory, SRCPOS);
    m_poolCapacity = capacity;
    for (i32 i = 0; i < capacity; ++i) {
      MosaicAreaNode* n = new (std::nothrow) MosaicAreaNode{};
      if (!n) return Fail(kNoMemory, SRCPOS);
      n->prev = n->next = n;
      // Counted one by one, so that Destroy deletes just the nodes that were made.
      m_pool[m_poolCount++] = n;
    }
  }
  m_width = width;
  m_height = height;
  return kOk;
}

// Clear must run while the sentinel and pool still exist: it moves the listed nodes into the pool
// or deletes them, and the loop then frees the pooled ones.
void MosaicAreaEs::Destroy() {
  Clear();
  for (i32 i = 0; i < m_poolCount; ++i) delete m_pool[i];
  delete[] m_pool;
  m_pool = nullptr;
  m_poolCount = m_poolCapacity = 0;
  delete m_sentinel;
  m_sentinel = nullptr;
}

// Affects later AddArea calls; areas already listed are not tested again.
u32 MosaicAreaEs::SetSize(i32 width, i32 height) {
  if (width < 0 || height < 0) return Fail(kBadArgument, SRCPOS);
  m_width = width;
  m_height = height;
  return kOk;
}

u32 MosaicAreaEs::GetSize(i32* width, i32* height) const {
  if (!width || !height) return Fail(kBadArgument, SRCPOS);
  *width = m_width;
  *height = m_height;
  return kOk;
}

bool MosaicAreaEs::IsOutside(const MosaicArea& area) const {
  const Rect r = MosaicAreaBounds(area);
  return r.right < 1 || r.left > m_width || r.bottom < 1 || r.top > m_height;
}

u32 MosaicAreaEs::AddArea(const MosaicArea* area) {
  if (!area) return Fail(kBadArgument, SRCPOS);
  if (!m_sentinel) return Fail(kNotCreated, SRCPOS);
  // An area outside the image is skipped and still reported as kOk, so success does not mean that
  // the count grew.
  if (IsOutside(*area)) return kOk;
  MosaicAreaNode* n = m_poolCount > 0 ? m_pool[--m_poolCount] : new (std::nothrow) MosaicAreaNode{};
  if (!n) return Fail(kNoMemory, SRCPOS);
  n->area = *area;
  // Linked in before the sentinel, at the tail, so areas keep the order in which they were added.
  n->prev = m_sentinel->prev;
  n->next = m_sentinel;
  m_sentinel->prev->next = n;
  m_sentinel->prev = n;
  return kOk;
}

// Returns the following node, so that a loop can remove as it walks; null and the sentinel come
// back unchanged. The pool does not grow past its capacity: with capacity 2 and three listed
// nodes, clearing pools two and deletes the third.
MosaicAreaNode* MosaicAreaEs::RemoveNode(MosaicAreaNode* node) {
  if (!node || node == m_sentinel) return node;
  MosaicAreaNode* next = node->next;
  node->prev->next = next;
  next->prev = node->prev;
  node->prev = node->next = node;
  if (m_poolCount < m_poolCapacity)
    m_pool[m_poolCount++] = node;
  else
    delete node;
  return next;
}

void MosaicAreaEs::Clear() {
  if (!m_sentinel) return;
  for (MosaicAreaNode* n = m_sentinel->next; n != m_sentinel;) n = RemoveNode(n);
}

// Walks the whole list, so the cost grows with its length.
u32 MosaicAreaEs::GetCount() const {
  if (!m_sentinel) return 0;
  u32 count = 0;
  for (const MosaicAreaNode* n = m_sentinel->next; n != m_sentinel; n = n->next) ++count;
  return count;
}

u32 MosaicAreaEs::AddFrom(const MosaicAreaEs* other, const Rect* clip) {
  if (!other) return Fail(kBadArgument, SRCPOS);
  if (!m_sentinel) return Fail(kNotCreated, SRCPOS);
  if (!other->m_sentinel) return kOk;
  for (const MosaicAreaNode* n = other->m_sentinel->next; n != other->m_sentinel; n = n->next) {
    if (IsMosaicAreaOutside(&n->area, clip)) continue;
    // A failure stops here and leaves the areas added so far in the list.
    u32 result = AddArea(&n->area);
    if (result != kOk) return result;
  }
  return kOk;
}

u32 MosaicAreaEs::Copy(const MosaicAreaEs* other, const Rect* clip) {
  // Refused before Clear, which would empty the source as well. Other failures come after it and
  // leave this list empty. The size is not copied, so the areas are tested against this object's
  // own.
  if (other == this) return Fail(kBadArgument, SRCPOS);
  Clear();
  if (!other || !other->m_sentinel) return Fail(kNotCreated, SRCPOS);
  return AddFrom(other, clip);
}

bool MosaicAreaEs::Swap(MosaicAreaEs* other) {
  if (!other) {
    TRACE_ERROR();
    return false;
  }
  // The pool and its counts move with the list, so each node stays with the pool it will return
  // to.
  std::swap(m_sentinel, other->m_sentinel);
  std::swap(m_pool, other->m_pool);
  std::swap(m_poolCount, other->m_poolCount);
  std::swap(m_poolCapacity, other->m_poolCapacity);
  std::swap(m_width, other->m_width);
  std::swap(m_height, other->m_height);
  return true;
}

bool MosaicAreaEs::AddTranslated(MosaicAreaEs* dst, const MosaicAreaEs* src, const Rect* clip, i32 dx, i32 dy) {
  if (!dst || !src) {
    TRACE_ERROR();
    return false;
  }
  if (!src->m_sentinel) return true;
  for (const MosaicAreaNode* n = src->m_sentinel->next; n != src->m_sentinel; n = n->next) {
    // Areas of other kinds are left out of dst. The clip is tested after the move, in the
    // destination's coordinates.
    if (n->area.kind != 0) continue;
    MosaicArea moved{0, Add(n->area.a, dx), Add(n->area.b, dy), n->area.c, n->area.d};
    if (IsMosaicAreaOutside(&moved, clip)) continue;
    if (dst->AddArea(&moved) != kOk) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

u32 MosaicAreaEs::AddFromFile(const MosaicAreaFile* file, const Rect* clip) {
  if (!file) return Fail(kBadArgument, SRCPOS);
  if (!m_sentinel) return Fail(kNotCreated, SRCPOS);
  MosaicArea area;
  // The file's areas are read by index until GetArea returns false, so no count is needed
  // beforehand.
  for (u32 i = 0; file->GetArea(&area, i); ++i) {
    if (IsMosaicAreaOutside(&area, clip)) continue;
    const u32 result = AddArea(&area);
    if (result != kOk) return result;
  }
  return kOk;
}

// The old list is gone even when the file is null or adding fails.
u32 MosaicAreaEs::SetFromFile(const MosaicAreaFile* file, const Rect* clip) {
  Clear();
  return AddFromFile(file, clip);
}

Point RotateMosaicPoint(Point p, Point c, Point scale, i32 angle) {
  // The scale is 16.16 fixed point, so 0x10000 keeps the offset as it is; the product is made in
  // 64 bits before the shift.
  const i64 ux = (static_cast<i64>(Sub(p.x, c.x)) * scale.x) >> 16;
  const i64 uy = (static_cast<i64>(Sub(p.y, c.y)) * scale.y) >> 16;
  // A full turn is 65536, so 16384 is a quarter turn; the sign is reversed before the sine and
  // cosine are taken as 16.16 values.
  const double phi = -static_cast<double>(angle) * 2.0 * 3.14159265358979323846 / 65536.0;
  const i64 s = static_cast<i64>(std::sin(phi) * 65536.0);
  const i64 k = static_cast<i64>(std::cos(phi) * 65536.0);
  const i32 x = static_cast<i32>(static_cast<u32>(p.x) + static_cast<u32>(static_cast<i32>((k * ux + s * uy) >> 16)));
  const i32 y = static_cast<i32>(static_cast<u32>(p.y) + static_cast<u32>(static_cast<i32>((k * uy - s * ux) >> 16)));
  return Point{x, y};
}

bool MosaicAreaEs::AddTransformed(MosaicAreaEs* dst, const MosaicAreaEs* src, const Rect* clip, i32 dx, i32 dy,
                                  i32 cx, i32 cy, i32 sx, i32 sy, i32 angle) {
  if (!dst || !src) {
    TRACE_ERROR();
    return false;
  }
  if (!src->m_sentinel) return true;
  // One factor, the larger of the two, serves both axes. It acts on the centre's position; the
  // half sizes c and d are passed on unscaled.
  const i32 scale = sx > sy ? sx : sy;
  for (const MosaicAreaNode* n = src->m_sentinel->next; n != src->m_sentinel; n = n->next) {
    if (n->area.kind != 0) continue;
    const Point moved = RotateMosaicPoint(Point{n->area.a, n->area.b}, Point{cx, cy}, Point{scale, scale}, angle);
    // The shift is added after the rotation, so dx and dy are not turned or scaled.
    MosaicArea area{0, Add(moved.x, dx), Add(moved.y, dy), n->area.c, n->area.d};
    if (IsMosaicAreaOutside(&area, clip)) continue;
    if (dst->AddArea(&area) != kOk) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}
