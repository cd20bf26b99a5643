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
  set_.FreeAll();
}

u32 DirtyArea::GetPendingUserCount() { return Pending().users; }

bool DirtyArea::Init(u32 setCapacity, u32 pendingCapacity) {
  bool wasRegistered = registered_ != 0;
  registered_ = 0;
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
  if (!set_.Reserve(setCapacity)) {
    Withdraw();
    TraceDirtyAreaError(__LINE__);
    return false;
  }
  registered_ = 1;
  return true;
}

void DirtyArea::Release() {
  if (registered_) {
    registered_ = 0;
    Withdraw();
  }
  set_.ReturnAll();
}

bool DirtyArea::SetSize(const Size* size) {
  if (!size || size->cx < 0 || size->cy < 0) {
    TraceDirtyAreaError(__LINE__);
    return false;
  }
  width_ = size->cx;
  height_ = size->cy;
  Clear();
  return AddRect(nullptr);
}

bool DirtyArea::SetSizeXY(i32 width, i32 height) {
  Size size{width, height};
  return SetSize(&size);
}

void DirtyArea::Clear() {
  set_.ReturnAll();
  whole_ = 0;
  overflow_ = 0;
  bounds_ = Rect{0, 0, 0, 0};
}

void DirtyArea::MarkWhole() {
  whole_ = 1;
  bounds_ = Rect{0, 0, width_, height_};
}

bool DirtyArea::AddRect(const Rect* rect) {
  if (!rect || whole_) {
    MarkWhole();
    return true;
  }
  Rect r{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, width_),
         std::min(rect->bottom, height_)};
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
  Rect bounds = bounds_;
  while (!pending.IsEmpty()) {
    RectListNode* s = pending.First();
    bounds.left = std::min(bounds.left, s->rect.left);
    bounds.top = std::min(bounds.top, s->rect.top);
    bounds.right = std::max(bounds.right, s->rect.right);
    bounds.bottom = std::max(bounds.bottom, s->rect.bottom);

    Piece pieces[3];
    u32 count = 0;
    RectListNode* o = set_.First();
    for (; o != set_.End(); o = o->next) {
      count = Split(o->rect, s->rect, pieces);
      if (count > 0) break;
    }
    if (count == 0) {
      if (RectListNode* n = set_.AcquireNode()) {
        n->rect = s->rect;
        n->key = s->key;
        set_.InsertSorted(n);
      }
      pending.ReleaseNode(s);
      continue;
    }
    RectListNode* c = o->next;
    pending.ReleaseNode(s);
    set_.ReleaseNode(o);
    bool lost = false;
    for (u32 i = 0; i < count; ++i) {
      const Piece& p = pieces[i];
      RectListNode* n = p.pending ? pending.AcquireNode() : set_.AcquireNode();
      if (!n) {
        lost = true;
        continue;
      }
      n->rect = p.r;
      if (p.pending) {
        pending.PushFront(p.r.top, n);
      } else {
        n->key = p.r.top;
        set_.InsertSorted(n, c);
      }
    }
    // A piece without a node would leave part of the union uncovered.
    if (lost) {
      pending.ReturnAll();
      bounds_ = bounds;
      MarkWhole();
      TraceDirtyAreaError(__LINE__);
      return false;
    }
  }
  bounds_ = bounds;
  JoinPass();
  return true;
}

void DirtyArea::JoinPass() {
  for (RectListNode* a = set_.First(); a != set_.End(); a = a->next) {
    RectListNode* b = a->next;
    while (b != set_.End()) {
      if (a->rect.bottom < b->rect.top) break;
      RectListNode* after = b->next;
      if (a->rect.bottom == b->rect.top && SameColumns(a->rect, b->rect)) {
        a->rect.bottom = b->rect.bottom;
        set_.ReleaseNode(b);
      }
      b = after;
    }
  }
  RectListNode* first = set_.First();
  bool single = first != set_.End() && first->next == set_.End();
  if (single && first->rect.left <= 0 && first->rect.top <= 0 && first->rect.right >= width_ &&
      first->rect.bottom >= height_) {
    whole_ = 1;
  } else if (!single && set_.PoolCount() == 0) {
    whole_ = 1;
    overflow_ = 1;
  }
  if (whole_) bounds_ = Rect{0, 0, width_, height_};
}

u32 GetDirtyRects(Rect* out, const DirtyArea* area) {
  if (!out || !area || area->IsWhole()) return 0;
  u32 n = 0;
  const RectNodeList& set = area->GetSet();
  for (const RectListNode* p = set.First(); p != set.End(); p = p->next) out[n++] = p->rect;
  return n;
}
