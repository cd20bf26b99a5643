/*
 * Keeps a disjoint set of redraw rectangles by cutting each new one against those already held.
 * AddRect clips the rectangle and puts it on a pending list shared by all areas; Merge works that
 * list off, with Split cutting each rectangle against the first set rectangle it meets. JoinPass
 * then joins stacked pieces and decides whether the whole area counts as dirty. Because the list
 * is shared, AddRect calls on different areas must not overlap in time. Init and SetSize come
 * first: at size zero every rectangle clips to nothing.
 */
#include "LibGame/DirtyArea.h"

#include <algorithm>

#include "LibApp/Trace.h"
#include "LibGame/LibGameContext.h"

namespace {

// Holds the rectangles of one AddRect while they are merged; empty between calls.
LibGameContext::PendingRects& Pending() { return LibGame().pendingRects; }

void TraceDirtyAreaError(u32 line) {
  SrcPos pos{"LibGame/DirtyArea", line};
  Trace(&pos, 0, "error.");
}

void Withdraw() {
  if (Pending().users > 0) --Pending().users;
  // The last user to leave frees the shared list.
  if (Pending().users == 0) Pending().list.FreeAll();
}

struct Piece {
  Rect r;
  bool pending;
};

bool SameColumns(const Rect& a, const Rect& b) { return a.left == b.left && a.right == b.right; }

// Cuts the set rectangle o against the pending rectangle s into pieces that
// cover their union: set pieces go back unchanged, pending ones are split again.
u32 Split(const Rect& o, const Rect& s, Piece out[3]) {
  // Rectangles touching side by side count as meeting, so they can become one wider piece; those
  // touching only top to bottom are left to JoinPass.
  if (o.top >= s.bottom || s.top >= o.bottom || o.left > s.right || s.left > o.right) return 0;
  if (o.top <= s.top && o.bottom >= s.bottom && o.left <= s.left && o.right >= s.right) {
    out[0] = {o, false};
    return 1;
  }
  if (s.top <= o.top && s.bottom >= o.bottom && s.left <= o.left && s.right >= o.right) {
    out[0] = {s, true};
    return 1;
  }
  u32 n = 0;
  i32 y = o.top;
  if (o.top < s.top) {
    out[n++] = {{o.left, o.top, o.right, s.top}, false};
    y = s.top;
  } else if (o.top > s.top) {
    out[n++] = {{s.left, s.top, s.right, o.top}, true};
    y = o.top;
  }
  // The middle band spans both rectangles. For o = {0,0,10,10} and s = {5,5,15,15} the pieces are
  // {0,0,10,5} for the set, then {0,5,15,10} and {5,10,15,15} as pending.
  out[n++] = {{std::min(o.left, s.left), y, std::max(o.right, s.right), std::min(o.bottom, s.bottom)}, true};
  if (s.bottom > o.bottom)
    out[n++] = {{s.left, o.bottom, s.right, s.bottom}, true};
  else if (o.bottom > s.bottom)
    out[n++] = {{o.left, s.bottom, o.right, o.bottom}, false};
  if (n < 2) return n;
  Piece& first = out[0];
  u32 kept = 1;
  for (u32 i = 1; i < n; ++i) {
    const Piece& p = out[i];
    // Stacked pieces of equal width become one, and it is pending if either part was, since that
    // part may still overlap other set rectangles.
    if (p.r.top == first.r.bottom && SameColumns(p.r, first.r) && kept == 1) {
      first.r.bottom = p.r.bottom;
      first.pending = first.pending || p.pending;
      continue;
    }
    out[kept++] = p;
  }
  return kept;
}

}  // namespace

DirtyArea::~DirtyArea() {
  Release();
  m_set.FreeAll();
}

u32 DirtyArea::GetPendingUserCount() { return Pending().users; }

bool DirtyArea::Init(u32 setCapacity, u32 pendingCapacity) {
  bool wasRegistered = m_registered != 0;
  // Cleared before Release so that a repeated Init keeps its place in the user count and the
  // shared list is not freed in between.
  m_registered = 0;
  Release();
  if (!wasRegistered) {
    if (Pending().users == 0 || Pending().list.PoolCapacity() < pendingCapacity) {
      if (!Pending().list.Reserve(pendingCapacity)) {
        if (Pending().users == 0) Pending().list.FreeAll();
        TraceDirtyAreaError(__LINE__);
        return false;
      }
    }
    ++Pending().users;
  }
  if (!m_set.Reserve(setCapacity)) {
    Withdraw();
    TraceDirtyAreaError(__LINE__);
    return false;
  }
  m_registered = 1;
  return true;
}

void DirtyArea::Release() {
  if (m_registered) {
    m_registered = 0;
    Withdraw();
  }
  m_set.ReturnAll();
}

bool DirtyArea::SetSize(const Size* size) {
  if (!size || size->cx < 0 || size->cy < 0) {
    TraceDirtyAreaError(__LINE__);
    return false;
  }
  m_width = size->cx;
  m_height = size->cy;
  Clear();
  return AddRect(nullptr);
}

bool DirtyArea::SetSizeXY(i32 width, i32 height) {
  Size size{width, height};
  return SetSize(&size);
}

void DirtyArea::Clear() {
  m_set.ReturnAll();
  m_whole = 0;
  m_overflow = 0;
  m_bounds = Rect{0, 0, 0, 0};
}

void DirtyArea::MarkWhole() {
  // The set keeps its old rectangles, so readers must test m_whole before using them.
  m_whole = 1;
  m_bounds = Rect{0, 0, m_width, m_height};
}

bool DirtyArea::AddRect(const Rect* rect) {
  if (!rect || m_whole) {
    MarkWhole();
    return true;
  }
  // At width 640, a rectangle from -10 to 700 becomes 0 to 640. One wholly outside ends up empty
  // and is ignored as a success.
  Rect r{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, m_width),
         std::min(rect->bottom, m_height)};
  if (r.left >= r.right || r.top >= r.bottom) return true;
  Pending().list.ReturnAll();
  RectListNode* s = Pending().list.AcquireNode();
  if (!s) {
    Pending().list.ReturnAll();
    TraceDirtyAreaError(__LINE__);
    return false;
  }
  s->rect = r;
  s->key = r.top;
  Pending().list.Append(s);
  bool ok = Merge();
  Pending().list.ReturnAll();
  return ok;
}

bool DirtyArea::Merge() {
  RectNodeList& pending = Pending().list;
  Rect bounds = m_bounds;
  while (!pending.IsEmpty()) {
    RectListNode* s = pending.First();
    bounds.left = std::min(bounds.left, s->rect.left);
    bounds.top = std::min(bounds.top, s->rect.top);
    bounds.right = std::max(bounds.right, s->rect.right);
    bounds.bottom = std::max(bounds.bottom, s->rect.bottom);

    Piece pieces[3];
    u32 count = 0;
    RectListNode* o = m_set.First();
    for (; o != m_set.End(); o = o->next) {
      count = Split(o->rect, s->rect, pieces);
      if (count > 0) break;
    }
    if (count == 0) {
      if (RectListNode* n = m_set.AcquireNode()) {
        n->rect = s->rect;
        n->key = s->key;
        m_set.InsertSorted(n);
      }
      pending.ReleaseNode(s);
      continue;
    }
    // The successor is read while o is still linked. Both nodes go back before the pieces, already
    // copied out, ask for new ones.
    RectListNode* c = o->next;
    pending.ReleaseNode(s);
    m_set.ReleaseNode(o);
    bool lost = false;
    for (u32 i = 0; i < count; ++i) {
      const Piece& p = pieces[i];
      RectListNode* n = p.pending ? pending.AcquireNode() : m_set.AcquireNode();
      if (!n) {
        lost = true;
        continue;
      }
      n->rect = p.r;
      if (p.pending) {
        // Pending pieces go through the loop again, as they may meet further set rectangles.
        pending.PushFront(p.r.top, n);
      } else {
        n->key = p.r.top;
        m_set.InsertSorted(n, c);
      }
    }
    // A piece without a node would leave part of the union uncovered.
    if (lost) {
      pending.ReturnAll();
      m_bounds = bounds;
      MarkWhole();
      TraceDirtyAreaError(__LINE__);
      return false;
    }
  }
  m_bounds = bounds;
  JoinPass();
  return true;
}

void DirtyArea::JoinPass() {
  for (RectListNode* a = m_set.First(); a != m_set.End(); a = a->next) {
    RectListNode* b = a->next;
    while (b != m_set.End()) {
      // The set is sorted by top edge, so nothing further on can touch a. Its bottom grows with
      // each join, so a run of stacked rectangles collapses in one pass.
      if (a->rect.bottom < b->rect.top) break;
      RectListNode* after = b->next;
      if (a->rect.bottom == b->rect.top && SameColumns(a->rect, b->rect)) {
        a->rect.bottom = b->rect.bottom;
        m_set.ReleaseNode(b);
      }
      b = after;
    }
  }
  RectListNode* first = m_set.First();
  bool single = first != m_set.End() && first->next == m_set.End();
  if (single && first->rect.left <= 0 && first->rect.top <= 0 && first->rect.right >= m_width &&
      first->rect.bottom >= m_height) {
    // One rectangle over the full area is the same as whole.
    m_whole = 1;
  } else if (!single && m_set.PoolCount() == 0) {
    m_whole = 1;
    m_overflow = 1;
  }
  if (m_whole) m_bounds = Rect{0, 0, m_width, m_height};
}

u32 GetDirtyRects(Rect* out, const DirtyArea* area) {
  // 0 also means nothing dirty or a null argument, so callers must ask IsWhole to tell these
  // apart.
  if (!out || !area || area->IsWhole()) return 0;
  u32 n = 0;
  const RectNodeList& set = area->GetSet();
  for (const RectListNode* p = set.First(); p != set.End(); p = p->next) out[n++] = p->rect;
  return n;
}
