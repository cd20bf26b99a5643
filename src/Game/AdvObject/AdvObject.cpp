/*
 * Keeps one picture on a draw layer, with its placement, its effect modules and the areas to be
 * redrawn, and drives it from a task. The task's action calls Update, which loads a changed
 * picture, lets the modules set their motion and reports changed areas through UpdateBounds. The
 * draw action calls Draw, which rebuilds m_work from the picture and modules when it is dirty and
 * blends it onto the target, alone or in a run with its neighbours. Bits in m_state and the
 * manager's pending rectangles carry changes from Invalidate to these steps. The last part saves
 * objects and modules as checksummed blocks.
 */
#include "Game/AdvObject/AdvObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectModule.h"
#include "Game/AdvObject/ObjectPicture.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/TaskUtility.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/RectHelpers.h"
#include "LibGame/GameTask.h"
#include "LibDx/DD.h"

namespace {

constexpr char kObjcTag[4] = {'O', 'B', 'J', 'C'};
constexpr char kOmodTag[4] = {'O', 'M', 'o', 'd'};
constexpr u32 kCopyMode = 5;
constexpr u32 kBlendLimit = 21;

// The keys of the three sorted lists. A module sits in all three at once: by slot for saving and
// restoring, by draw order for RebuildWork and by update order for Update.
u32 SlotKey(const CModule* m) { return m->GetSlot(); }
u32 DrawKey(const CModule* m) { return m->GetDrawOrder(); }
u32 UpdateKey(const CModule* m) { return m->GetUpdateOrder(); }

// A failed update is traced and 0 is returned all the same, so the task sees no difference between
// the two outcomes.
i32 ObjectAction(GameTask* task) {
  if (CObject* object = static_cast<CObject*>(task->GetWork())) {
    if (!object->Update(GetFrameClock().clampedElapsed)) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "error.");
    }
  }
  return 0;
}

// The frame below when this task opens its layer and the compositor left the
// copy of that frame to it (the task covers its layer); else null.
CDDS* BelowLeftToTask(GameTask* task) {
  CDDS* below = GetLayerBelow();
  if (!below) return nullptr;
  // The task opens its layer when nothing is drawn before it or when the task before it belongs to
  // another layer. In the middle of a layer the frame below has been copied already, and copying
  // again would wipe what the earlier tasks drew.
  LinkNode* prev = task->GetDrawNode()->GetPrev();
  GameTask* before = prev ? GameTask::FromDrawNode(prev) : nullptr;
  return !before || before->GetDrawLayer() != task->GetDrawLayer() ? below : nullptr;
}

// What the compositor would have done for a layer it copies up itself.
void CopyBelow(CDDS* below, const AreaList* areas) {
  CDDS* target = GetDrawTarget();
  // When both names mean the same surface there is nothing to copy. Null areas make the copy cover
  // the whole target.
  if (!target || target == below) return;
  const Rect whole{0, 0, target->GetWidth(), target->GetHeight()};
  BlendBltList(target, nullptr, 0, nullptr, 0, 0, below, nullptr, 0, &whole, 256, kBlendCopy, nullptr, areas);
}

i32 ObjectDrawAction(GameTask* task) {
  CObject* object = static_cast<CObject*>(task->GetWork());
  const FrameUpdateList* areas = GetFrameUpdateList();
  // A whole frame below is copied up in one move, which costs less here than
  // the bands' partial rows; an update list's rectangles are blended over it.
  if (CDDS* below = BelowLeftToTask(task))
    if (!object || !areas || !object->DrawRunOverBelow(below, areas)) CopyBelow(below, areas);
  // The copy above runs even for a task without an object, because the compositor has left that
  // copy to this task.
  if (object) {
    if (!object->Draw(areas)) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "error.");
    }
  }
  return 0;
}

// The task ended on its own: the object goes with it.
i32 ObjectTaskRelease(GameTask* task) {
  CObject* object = static_cast<CObject*>(task->GetWork());
  // The task lets go of the object before the manager deletes it, so no pointer to a deleted
  // object stays in the task.
  task->SetWork(nullptr);
  task->ClearSlot();
  if (!object) return 0;
  CManager* manager = object->GetManager();
  if (!manager || !manager->DeleteObject(object)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  return 0;
}

// KillObjectTask puts this in place of ObjectTaskRelease, so that killing the task leaves the
// object alive.
i32 ReleaseNothing(GameTask*) { return 0; }

}  // namespace

CObject::CObject() = default;

CObject::~CObject() {
  // The object leaves its manager first, so the manager no longer lists it while its modules and
  // surfaces are being torn down.
  if (m_manager) m_manager->Unlink(this);
  DeleteAllModules();
  m_work.Release();
  m_scratch.Release();
  m_picture.Release();
  m_dirty.Release();
}

// ---- properties ----

bool CObject::SetPosition(const Point* p) {
  if (!p) {
    TRACE_ERROR();
    return false;
  }
  m_position = *p;
  return true;
}

bool CObject::GetPosition(Point* out) const {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  *out = m_position;
  return true;
}

bool CObject::SetOffset(const Point* p) {
  if (!p) {
    TRACE_ERROR();
    return false;
  }
  m_offset = *p;
  return true;
}

bool CObject::GetOffset(Point* out) const {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  *out = m_offset;
  return true;
}

bool CObject::SetScale(const Point* p) {
  if (!p) {
    TRACE_ERROR();
    return false;
  }
  m_scale = *p;
  return true;
}

bool CObject::GetScale(Point* out) const {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  *out = m_scale;
  return true;
}

bool CObject::SetSize(const Size* size) {
  if (!size) {
    TRACE_ERROR();
    return false;
  }
  return SetSize(size->cx, size->cy);
}

bool CObject::SetSize(i32 width, i32 height) {
  // Zero is a valid size; negative ones are refused with the old size kept. The dirty list must
  // get the same extent, since its rectangles are measured against it.
  if (width < 0 || height < 0) {
    TRACE_ERROR();
    return false;
  }
  m_size = {width, height};
  m_dirty.SetSizeXY(width, height);
  return true;
}

bool CObject::GetSize(Size* out) const {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  *out = m_size;
  return true;
}

bool CObject::SetOpacity(i16 opacity) {
  if (opacity < 0 || opacity > 256) {
    TRACE_ERROR();
    return false;
  }
  m_opacity = static_cast<u16>(opacity);
  return true;
}

bool CObject::SetBlend(u32 blend) {
  if (blend >= kBlendLimit) {
    TRACE_ERROR();
    return false;
  }
  m_blend = static_cast<u8>(blend);
  return true;
}

void CObject::SetImageId(u32 id) {
  m_imageId = id;
  const u32 bank = id / kBankSize;
  // Banks 0 and 6 have no picture file: LoadPicture makes a blank surface for them. The reload bit
  // makes UpdateImage create a fresh blank even when the same id is set again.
  if (bank == 0 || bank == 6) m_state |= kStateReload;
}

// True means the index changed. Setting the same index costs nothing, and a new one makes the
// whole picture dirty because m_work holds the old frame.
bool CObject::SetPictureIndex(u32 index) {
  if (index == m_pictureIndex) return false;
  m_pictureIndex = index;
  Invalidate(nullptr);
  return true;
}

void CObject::SetVisible(bool on) {
  if (on)
    m_flags |= kFlagVisible;
  else
    m_flags &= ~kFlagVisible;
  if (m_task) SetTaskVisible(m_task, on);
}

void CObject::SetClipRect(const Rect* clip) {
  if (!clip) {
    m_flags &= ~kFlagClip;
    return;
  }
  m_clip = *clip;
  // An inverted rectangle, such as left 10 and right 5, switches clipping off. Equal edges are
  // accepted and leave an empty clip in force.
  if (clip->left <= clip->right && clip->top <= clip->bottom)
    m_flags |= kFlagClip;
  else
    m_flags &= ~kFlagClip;
}

CDDS* CObject::GetPictureFrame(u32 index) {
  const u32 count = m_picture.GetCount();
  if (count == 0) return nullptr;
  // An index past the last frame falls back to frame 0, so with three frames index 7 shows the
  // first. Null is returned when no picture is loaded.
  return m_picture.GetFrame(index < count ? index : 0);
}

// ---- modules ----

void CObject::InsertSorted(std::vector<CModule*>& list, CModule* module, u32 key(const CModule*)) {
  // Inserting after equal keys keeps modules of the same order in the sequence they were attached:
  // into 1, 2, 2 a new 2 goes last.
  const u32 k = key(module);
  auto at = std::upper_bound(list.begin(), list.end(), k, [key](u32 v, const CModule* m) { return v < key(m); });
  list.insert(at, module);
}

void CObject::RemoveFrom(std::vector<CModule*>& list, CModule* module) {
  auto it = std::find(list.begin(), list.end(), module);
  if (it != list.end()) list.erase(it);
}

CModule* CObject::FindModule(u32 slot) const {
  for (CModule* m : m_bySlot)
    if (m->GetSlot() == slot) return m;
  return nullptr;
}

CModule* CObject::AttachModule(u32 slot, CModule* module) {
  // A slot takes one module, and a module belongs to one object. After a refusal the caller still
  // owns the module and has to destroy it, as ReadModules does.
  if (!module || FindModule(slot) || module->GetObject()) {
    TRACE_ERROR();
    return nullptr;
  }
  // The slot must be set before the insertions, because it is the sort key of m_bySlot.
  module->SetSlot(slot);
  module->SetObject(this);
  InsertSorted(m_bySlot, module, SlotKey);
  InsertSorted(m_byDraw, module, DrawKey);
  InsertSorted(m_byUpdate, module, UpdateKey);
  if (module->GetFlags() & CModule::kFlagBackdrop) {
    // Backdrop modules are counted so that the task keeps its opaque flag until the last one goes.
    // With no task yet, CreateTask sets the flag from this count.
    ++m_backdropCount;
    if (m_task) m_task->AddFlags(GameTask::kOpaqueBackdrop);
  }
  return module;
}

bool CObject::DetachModule(CModule* module) {
  if (!module || module->GetObject() != this) {
    TRACE_ERROR();
    return false;
  }
  Rect r{0, 0, 0, 0};
  // The module's area is collected while it is still attached, so that the place it drew on is
  // rebuilt without it. BuildDirtyList then moves the queued rectangles into m_dirty before the
  // module leaves the lists.
  const u32 dirty = module->GetDirtyRect(&r);
  if (dirty == CModule::kDirtyRect)
    Invalidate(&r);
  else if (dirty == CModule::kDirtyWhole)
    Invalidate(nullptr);
  BuildDirtyList();
  RemoveFrom(m_bySlot, module);
  RemoveFrom(m_byDraw, module);
  RemoveFrom(m_byUpdate, module);
  module->SetObject(nullptr);
  if (module->GetFlags() & CModule::kFlagBackdrop) {
    if (m_backdropCount > 0) --m_backdropCount;
    if (m_backdropCount == 0 && m_task) m_task->RemoveFlags(GameTask::kOpaqueBackdrop);
  }
  return true;
}

// Detaching gives the module up and Destroy ends it, so pointers to it are dead after a true
// result. When the detach fails, the module is left alone.
bool CObject::DestroyModule(CModule* module) {
  if (!DetachModule(module)) return false;
  module->Destroy();
  return true;
}

bool CObject::DeleteModule(u32 slot) {
  CModule* module = FindModule(slot);
  if (!module) {
    TRACE_ERROR();
    return false;
  }
  return DestroyModule(module);
}

void CObject::DeleteAllModules() {
  std::vector<CModule*> modules;
  // The lists are emptied before any module is destroyed, so a lookup made during Destroy finds
  // none of them. All three lists hold the same modules, so going through one destroys each module
  // once.
  modules.swap(m_byUpdate);
  m_bySlot.clear();
  m_byDraw.clear();
  for (CModule* m : modules) {
    m->SetObject(nullptr);
    m->Destroy();
  }
  m_backdropCount = 0;
  m_activeCount = 0;
  if (m_task) m_task->RemoveFlags(GameTask::kOpaqueBackdrop);
}

// ---- dirty areas ----

bool CObject::InitDirtyStorage(u32 count) {
  if (count == 0 || !m_dirty.Init(count, count)) {
    TRACE_ERROR();
    return false;
  }
  // This array receives the rectangles in BuildDirtyList, so it is made as long as the capacity
  // given to m_dirty.
  m_dirtyRects.assign(count, Rect{0, 0, 0, 0});
  m_dirtyCount = 0;
  m_dirty.SetSizeXY(m_size.cx, m_size.cy);
  return true;
}

// Null stands for the whole object. With a manager, a rectangle waits in the manager's pending
// list until BuildDirtyList collects it; without one it goes straight into m_dirty.
void CObject::Invalidate(const Rect* rect) {
  m_state |= kStateDirty;
  if (!rect) {
    m_dirty.AddRect(nullptr);
    return;
  }
  if (!m_manager) {
    m_dirty.AddRect(rect);
    return;
  }
  RectNodeList& pending = m_manager->GetPendingRects();
  RectListNode* node = pending.AcquireNode();
  // When no node is free the whole object is marked instead. That redraws more than needed but
  // loses no change.
  if (!node) {
    m_dirty.AddRect(nullptr);
    return;
  }
  node->rect = *rect;
  node->key = rect->top;
  pending.Append(node);
}

bool CObject::BuildDirtyList() {
  if (m_manager) {
    RectNodeList& pending = m_manager->GetPendingRects();
    // The pending list belongs to the manager, not to this object, so it is emptied as soon as its
    // rectangles are taken over. Left there, they would be counted for the next object that builds
    // its list.
    for (RectListNode* n = pending.First(); n != pending.End(); n = n->next) m_dirty.AddRect(&n->rect);
    pending.ReturnAll();
  }
  for (CModule* m : m_byUpdate) {
    if (m->GetFlags() & CModule::kFlagPassive) continue;
    Rect r{0, 0, 0, 0};
    const u32 dirty = m->GetDirtyRect(&r);
    if (dirty == CModule::kDirtyRect)
      m_dirty.AddRect(&r);
    else if (dirty == CModule::kDirtyWhole)
      m_dirty.AddRect(nullptr);
  }
  // Without storage the count stays 0, which UpdateBounds and RebuildWork treat as the whole area.
  if (m_dirtyRects.empty()) {
    m_dirtyCount = 0;
  } else {
    m_dirtyCount = GetDirtyRects(m_dirtyRects.data(), &m_dirty);
  }
  m_dirtyBounds = m_dirty.GetBounds();
  m_state |= kStateDirtyListBuilt;
  return true;
}

// ---- picture ----

bool CObject::LoadPicture() {
  // An id packs bank and number: 3 * kBankSize + 7 is number 7 of bank 3.
  const u32 bank = m_imageId / kBankSize;
  const u32 number = m_imageId % kBankSize;
  if (bank == 0 || bank == 6) {
    if (!m_picture.Allocate(1)) return false;
    CDDS* frame = m_picture.GetFrame(0);
    // A blank surface takes its dimensions from m_size, so the size must be set before the picture
    // is first loaded. For banks with files it is the other way round, and UpdateImage takes the
    // size from frame 0.
    if (!frame || !frame->CreateSurface(m_size.cx, m_size.cy, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "空のサーフェイスが作成できませんでした。");
      return false;
    }
    // Number 0 gives a plain blank without an alpha plane. Any other number adds a plane filled
    // with 0, so nothing shows until something is drawn into it.
    if (number != 0) {
      if (!frame->CreateAlpha(1)) {
        SrcPos pos = SRCPOS;
        Trace(&pos, 0, "空のアルファチャンネルが作成できませんでした。");
        return false;
      }
      frame->FillAlpha(0);
    }
    frame->Cls(0, nullptr);
    return true;
  }
  return LoadObjectPicture(&m_picture, bank, number);
}

bool CObject::UpdateImage() {
  if (m_loadedImageId == m_imageId && !(m_state & kStateReload)) return true;
  // The id is noted and the reload bit cleared before loading, so a picture that fails to load is
  // not tried again on every frame. A new id or a reload request starts another attempt.
  m_loadedImageId = m_imageId;
  m_turnedSamples.Clear();
  m_work.Release();
  m_scratch.Release();
  m_state &= ~kStateReload;
  m_state |= kStateGeometry;
  // An id with the top bit set, 0xFFFFFFFF for one, means no picture. Releasing it counts as
  // success.
  if (m_imageId & 0x80000000u) {
    m_picture.Release();
    return true;
  }
  if (!LoadPicture()) {
    m_picture.Release();
    TRACE_ERROR();
    return false;
  }
  CDDS* frame0 = m_picture.GetFrame(0);
  if (!frame0) return false;
  SetSize(frame0->GetWidth(), frame0->GetHeight());
  // One frame with alpha is enough to give both work surfaces an alpha plane, because the picture
  // index can later change to that frame without a reload.
  bool anyAlpha = false;
  for (u32 i = 0; i < m_picture.GetCount(); ++i)
    if (CDDS* f = m_picture.GetFrame(i); f && f->GetAlpha()) anyAlpha = true;
  for (CDDS* s : {&m_work, &m_scratch}) {
    if (!s->CreateSurface(m_size.cx, m_size.cy, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "作業用サーフェイスが作成できませんでした。");
      return false;
    }
    if (anyAlpha && !s->CreateAlpha(1)) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "作業用サーフェイスのアルファチャンネルが作成できませんでした。");
      return false;
    }
  }
  // The new work surfaces hold no picture yet, so the whole area has to be rebuilt before they are
  // drawn.
  m_state |= kStateWholeDirty;
  return true;
}

// ---- placement ----

CObject::Placement CObject::GetPlacement() const {
  Placement p{};
  const i32 w = m_size.cx, h = m_size.cy;
  i32 ax = 0, ay = 0;
  // Both bits are tested together. With neither or both set the default applies and the anchor
  // stays at the left edge; the vertical switch falls back to the top in the same way.
  switch (m_flags & (kAnchorXCentre | kAnchorXRight)) {
    case kAnchorXCentre: ax = w / 2; break;
    case kAnchorXRight: ax = w; break;
    default: break;
  }
  switch (m_flags & (kAnchorYCentre | kAnchorYBottom)) {
    case kAnchorYCentre: ay = h / 2; break;
    case kAnchorYBottom: ay = h; break;
    default: break;
  }
  // The pivot is the point of the picture that lies on the position. A picture 200 wide, centred,
  // with offset 10 has its pivot at 110, so at position 300 its left edge is at 190.
  p.pivot = {ax + m_offset.x, ay + m_offset.y};
  p.x = m_position.x + m_motionOffset.x;
  p.y = m_position.y + m_motionOffset.y;
  p.left = p.x - p.pivot.x;
  p.top = p.y - p.pivot.y;
  // Both scales are percentages, with 100 for no change, so 150 with a motion scale of 50 gives
  // 75. The product is taken in 64 bits so that it cannot overflow before the division.
  p.scale = {static_cast<i32>(static_cast<i64>(m_scale.x) * m_motionScale.x / 100),
             static_cast<i32>(static_cast<i64>(m_scale.y) * m_motionScale.y / 100)};
  p.angle = m_angle + m_motionAngle;
  p.transformed = p.scale.x != 100 || p.scale.y != 100 || p.angle != 0;
  return p;
}

CObject::TransformNumbers CObject::GetTransformNumbers(const Placement& p) const {
  TransformNumbers t{};
  // Converts to 16.16 fixed point: a scale of 150 becomes 98304. The angle goes from 3600 to 65536
  // units a turn, so a quarter turn of 900 becomes 16384.
  t.scaleX = static_cast<i32>(static_cast<i64>(p.scale.x) * 65536 / 100);
  t.scaleY = static_cast<i32>(static_cast<i64>(p.scale.y) * 65536 / 100);
  t.angle = static_cast<i32>(static_cast<i64>(p.angle) * 65536 / 3600);
  const i32 w = m_work.GetWidth() > 0 ? m_work.GetWidth() : m_size.cx;
  const i32 h = m_work.GetHeight() > 0 ? m_work.GetHeight() : m_size.cy;
  // The vector from the pivot to the picture's centre. A 200 by 100 picture anchored at its bottom
  // centre has the pivot (100, 100), hence (0, -50). Turned, scaled and added to the position, it
  // gives the centre the transforming blit works from. The shift goes through u32 because the
  // value may be negative.
  const Point v{static_cast<i32>(static_cast<u32>((w & ~1) / 2 - p.pivot.x) << 16),
                static_cast<i32>(static_cast<u32>(h / 2 - p.pivot.y) << 16)};
  const Point scale16{t.scaleX, t.scaleY};
  Point turned{0, 0};
  RotateScalePoint(&turned, &v, &scale16, t.angle);
  t.cx16 = static_cast<i32>(static_cast<u32>(p.x) << 16) + turned.x;
  t.cy16 = static_cast<i32>(static_cast<u32>(p.y) << 16) + turned.y;
  return t;
}

// ---- frame work ----

bool CObject::Update(u32 ms) {
  UpdateImage();
  // Last frame's motion is kept for comparison, and the fields return to neutral, so the modules
  // state their motion anew each time. A module that has gone thus leaves no displacement behind.
  const Point savedOffset = m_motionOffset, savedScale = m_motionScale;
  const i16 savedAngle = m_motionAngle;
  m_motionOffset = {0, 0};
  m_motionScale = {100, 100};
  m_motionAngle = 0;
  // The list is shared through the manager, so entries left from before this update are dropped
  // rather than charged to this object.
  if (m_manager) m_manager->GetPendingRects().ReturnAll();
  if (m_state & kStateWholeDirty) m_dirty.AddRect(nullptr);
  m_activeCount = 0;
  // The loop runs over a copy because DeleteModule below takes entries out of m_byUpdate.
  const std::vector<CModule*> modules = m_byUpdate;
  for (CModule* m : modules) {
    if (m->GetObject() != this) continue;  // removed by a module before it
    m->Update(ms);
    if (!(m->GetFlags() & CModule::kFlagPassive)) ++m_activeCount;
    if (m->IsFinished()) DeleteModule(m->GetSlot());
  }
  // The geometry bit is set when the total motion differs from last frame's, so a module that
  // holds the object still causes no full redraw.
  if (savedOffset.x != m_motionOffset.x || savedOffset.y != m_motionOffset.y || savedScale.x != m_motionScale.x ||
      savedScale.y != m_motionScale.y || savedAngle != m_motionAngle)
    m_state |= kStateGeometry;
  if (!UpdateBounds()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool CObject::UpdateBounds() {
  // The list is built even when there is no task, so Draw finds it ready. All that follows needs
  // the task.
  if (m_state & (kStateDirty | kStateWholeDirty)) BuildDirtyList();
  if (!m_task) return true;
  const Placement p = GetPlacement();
  const bool hasPicture = m_picture.GetCount() > 0;
  Rect rect{p.left, p.top, p.left + m_size.cx, p.top + m_size.cy};
  bool empty = false;
  if (hasPicture) {
    if (p.transformed) {
      const TransformNumbers t = GetTransformNumbers(p);
      const Rect frame{0, 0, static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight())};
      const Rect src{0, 0, m_size.cx, m_size.cy};
      // A turned or scaled picture covers other pixels than its plain rectangle, so its bounds are
      // worked out within the screen. When nothing of it is visible the task gets no rectangle at
      // all.
      if (!GetTransformBltBounds(&rect, &frame, &src, t.cx16, t.cy16, t.scaleX, t.scaleY, t.angle)) empty = true;
    }
    if (!empty && IsClipped() && !ClipRect(nullptr, &m_clip, &rect)) empty = true;
  }
  m_task->SetRect(empty ? nullptr : &rect);
  if ((hasPicture && !p.transformed) || (!hasPicture && m_activeCount == 0))
    m_task->AddFlags(GameTask::kNoAutoInvalidate);
  else
    m_task->RemoveFlags(GameTask::kNoAutoInvalidate);
  // After a move, a turn or a new picture, the dirty rectangles no longer describe what changed on
  // screen, so the whole task is invalidated.
  if (m_state & kStateGeometry) {
    InvalidateTask(m_task, nullptr);
  } else if (m_state & kStateDirty) {
    const bool whole = (m_state & kStateWholeDirty) || m_dirty.IsWhole() || m_dirtyCount == 0;
    // Dirty rectangles are in picture coordinates and can be moved onto the layer by a plain
    // shift, which does not hold for a transformed picture.
    if (p.transformed || whole) {
      InvalidateTask(m_task, nullptr);
    } else {
      const u32 layer = m_task->GetDrawLayer();
      for (u32 i = 0; i < m_dirtyCount; ++i) {
        Rect r = m_dirtyRects[i];
        // With the picture's left edge at 190, a rectangle from 10 to 20 becomes 200 to 210 on the
        // layer.
        r.left += p.left;
        r.right += p.left;
        r.top += p.top;
        r.bottom += p.top;
        InvalidateLayerRect(layer, &r, GetName());
      }
    }
  }
  return true;
}

bool CObject::RebuildWork(CDDS* frame) {
  // A dirty object with an empty list has no known area, so all of it is rebuilt; null areas tell
  // the blits and modules so.
  const bool whole = (m_state & kStateWholeDirty) || m_dirty.IsWhole() || m_dirtyCount == 0;
  AreaList list{m_dirtyCount, m_dirtyBounds, m_dirtyRects.data()};
  const AreaList* areas = whole ? nullptr : &list;
  // These samples were taken from the old contents of m_work and would show them again in a
  // transformed draw.
  m_turnedSamples.Clear();
  // The picture frame is copied back first and the modules then draw over it in draw order.
  // Without the copy they would work on their own earlier output.
  BlendBltList(&m_work, m_work.GetAlpha(), static_cast<i32>(m_work.GetAlphaPitch()), nullptr, 0, 0, frame,
               frame->GetAlpha(), static_cast<i32>(frame->GetAlphaPitch()), nullptr, 256, kCopyMode, nullptr, areas);
  m_work.GetMosaicAreas().Copy(&frame->GetMosaicAreas(), nullptr);
  const Rect bounds{0, 0, frame->GetWidth(), frame->GetHeight()};
  const std::vector<CModule*> modules = m_byDraw;
  for (CModule* m : modules)
    m->Draw(&m_work, m_work.GetAlpha(), static_cast<i32>(m_work.GetAlphaPitch()), &m_scratch, m_scratch.GetAlpha(),
            static_cast<i32>(m_scratch.GetAlphaPitch()), &bounds, areas);
  // m_work now matches the picture and its modules, so later draws reuse it until something is
  // invalidated.
  m_state &= ~(kStateDirty | kStateWholeDirty);
  m_dirty.Clear();
  m_dirtyCount = 0;
  return true;
}

// Untransformed pictures whose tasks follow one another on one layer (the
// bust-ups of a scene) are drawn together band by band: the frame's rows are
// still in the cache when the pictures above blend over them, where drawing
// each picture over the whole area first would fetch them again for each.
// Every pixel takes the same blends in the same order.
namespace {
// The limit is also the length of the fixed arrays in Draw, DrawRunOverBelow and DrawRun, so a run
// must not be collected with a larger capacity.
constexpr u32 kMostInRun = 16;
// An area of 200 rows is drawn in bands of 64, 64, 64 and 8 rows.
constexpr i32 kRunBandRows = 64;
}  // namespace

bool CObject::JoinsDrawRun(const GameTask* task, CDDS* target) const {
  // The exact type is required because a derived class may draw differently. An object already
  // drawn in a run this frame must not be blended twice.
  if (typeid(*this) != typeid(CObject) || m_task != task || m_drawnInRun) return false;
  if (!task->IsVisible() || task->IsSuspended()) return false;
  if ((m_drawTarget ? m_drawTarget : GetDrawTarget()) != target) return false;
  // DrawRun blends m_work as it stands and does not rebuild it, so a dirty object has to go
  // through its own Draw. A transformed one cannot be drawn with the plain blit used there.
  if (m_picture.GetCount() == 0 || (m_state & (kStateDirty | kStateWholeDirty)) || GetPlacement().transformed)
    return false;
  CDDS* frame = const_cast<CObject*>(this)->GetPictureFrame(m_pictureIndex);
  return frame && frame->GetWidth() > 0 && m_work.GetWidth() > 0;
}

u32 CObject::CollectDrawRun(CDDS* target, CObject** run, u32 capacity) {
  // The object itself is entered without a test, so the caller must know that it can be drawn in a
  // run.
  run[0] = this;
  u32 count = 1;
  if (!m_task) return count;
  const u32 layer = m_task->GetDrawLayer();
  // Walks on in draw order and stops at the first task that cannot join. Skipping over it would
  // change which picture lies on top.
  for (LinkNode* node = m_task->GetDrawNode()->GetNext(); count < capacity; node = node->GetNext()) {
    GameTask* t = GameTask::FromDrawNode(node);
    if (!t || t == m_task || t->GetDrawLayer() != layer || t->GetDrawNode()->GetAction() != ObjectDrawAction) break;
    CObject* o = static_cast<CObject*>(t->GetWork());
    if (!o || !o->JoinsDrawRun(t, target)) break;
    run[count++] = o;
  }
  return count;
}

bool CObject::DrawRunOverBelow(CDDS* below, const AreaList* areas) {
  CDDS* target = GetDrawTarget();
  // The object must itself fit a run and the two frames must have the same size. On false nothing
  // has been drawn, and the caller copies the frame below by itself.
  if (!target || below == target || !m_task || !JoinsDrawRun(m_task, target)) return false;
  if (below->GetWidth() != target->GetWidth() || below->GetHeight() != target->GetHeight()) return false;
  CObject* run[kMostInRun];
  const u32 count = CollectDrawRun(target, run, kMostInRun);
  // When the run ends its layer and an object opens the next, each finished
  // band is copied up at once, while it is still in the cache, and the layer
  // change copies only the rest.
  GameTask* next = GameTask::FromDrawNode(run[count - 1]->m_task->GetDrawNode()->GetNext());
  const bool endsLayer = next && next->GetDrawLayer() != m_task->GetDrawLayer() &&
                         next->GetDrawNode()->GetAction() == ObjectDrawAction;
  CDDS* ahead = endsLayer ? GetFrameAhead() : nullptr;
  DrawRun(target, run, count, areas, below, ahead);
  if (ahead) NoteCopiedAhead(areas);
  // This is set after the run is drawn, since JoinsDrawRun refuses an object that has the flag.
  // ObjectDrawAction calls Draw right afterwards, which uses the flag up.
  m_drawnInRun = true;  // its own Draw only clears its state
  return true;
}

void CObject::DrawRun(CDDS* target, CObject* const* run, u32 count, const AreaList* areas, CDDS* below,
                      CDDS* ahead) {
  const Rect whole{0, 0, target->GetWidth(), target->GetHeight()};
  const u32 rects = areas ? areas->count : 1;
  Placement places[kMostInRun];
  // The placements are worked out once and used for every rectangle, band and mosaic area, which
  // keeps a picture in one place throughout the run.
  for (u32 k = 0; k < count; ++k) places[k] = run[k]->GetPlacement();
  u8* alpha = target->GetAlpha();
  const i32 alphaPitch = static_cast<i32>(target->GetAlphaPitch());
  for (u32 i = 0; i < rects; ++i) {
    const Rect r = areas ? areas->rects[i] : whole;
    for (i32 y = r.top; y < r.bottom; y += kRunBandRows) {
      const Rect band{r.left, y, r.right, std::min(y + kRunBandRows, r.bottom)};
      // The update rectangles do not overlap, so each band's copy lands only on pixels not yet drawn.
      // Without an alpha plane on the frame the first picture blends straight over the frame below.
      const bool over = below && !alpha;
      if (below && alpha)
        BlendBlt(target, nullptr, 0, &band, 0, 0, below, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr);
      for (u32 k = 0; k < count; ++k) {
        CObject* o = run[k];
        // Each object starts again from the full band, so one object's clip does not narrow those
        // drawn above it.
        Rect c = band;
        if (o->IsClipped()) {
          c.left = std::max(c.left, o->m_clip.left);
          c.top = std::max(c.top, o->m_clip.top);
          c.right = std::min(c.right, o->m_clip.right);
          c.bottom = std::min(c.bottom, o->m_clip.bottom);
        }
        if (over && k == 0)
          BlendBltOver(target, below, &band, &c, places[k].left, places[k].top, &o->m_work, o->m_work.GetAlpha(),
                       static_cast<i32>(o->m_work.GetAlphaPitch()), o->m_opacity, o->m_blend);
        else
          BlendBlt(target, alpha, alphaPitch, &c, places[k].left, places[k].top, &o->m_work, 0, 0,
                   o->m_work.GetAlpha(), static_cast<i32>(o->m_work.GetAlphaPitch()), nullptr, o->m_opacity,
                   o->m_blend, nullptr);
      }
      // The copy comes after the last object, so the frame ahead receives the finished band.
      if (ahead)
        BlendBlt(ahead, nullptr, 0, &band, 0, 0, target, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr);
    }
  }
  // Mosaic areas are added once for each object, not once for each band. Followers are marked so
  // that their own Draw skips them. The first object is left unmarked, since either its Draw is
  // running now or DrawRunOverBelow marks it.
  for (u32 k = 0; k < count; ++k) {
    CObject* o = run[k];
    MosaicAreaEs::AddTranslated(&target->GetMosaicAreas(), &o->m_work.GetMosaicAreas(),
                                o->IsClipped() ? &o->m_clip : nullptr, places[k].left, places[k].top);
    if (k > 0) o->m_drawnInRun = true;
  }
}

bool CObject::Draw(const AreaList* areas) {
  // The picture is on the target already, so the mark is used up and the frame's state bits are
  // cleared as after a normal draw.
  if (m_drawnInRun) {
    m_drawnInRun = false;
    m_state &= ~(kStateDirty | kStateDirtyListBuilt | kStateGeometry);
    return true;
  }
  CDDS* target = m_drawTarget ? m_drawTarget : GetDrawTarget();
  if (!target) {
    TRACE_ERROR();
    return false;
  }
  const Placement p = GetPlacement();
  const Rect* clip = IsClipped() ? &m_clip : nullptr;
  bool ok = true;
  if (m_picture.GetCount() > 0) {
    CDDS* frame = GetPictureFrame(m_pictureIndex);
    if (!frame || frame->GetWidth() <= 0) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "画像がロードされていません。");
      return false;
    }
    if (m_state & (kStateDirty | kStateWholeDirty)) {
      // Update normally has the list ready; it is built here when none was made since the last
      // draw.
      if (!(m_state & kStateDirtyListBuilt)) {
        m_dirty.SetSizeXY(m_size.cx, m_size.cy);
        BuildDirtyList();
      }
      RebuildWork(frame);
    }
    CObject* run[kMostInRun];
    // The run is collected after m_work is rebuilt, because the first object's work surface is
    // blended as it stands. Followers that still need a rebuild do not join and are drawn in their
    // own turn.
    const u32 inRun = p.transformed ? 1 : CollectDrawRun(target, run, kMostInRun);
    if (inRun > 1) {
      DrawRun(target, run, inRun, areas);
    } else if (!p.transformed) {
      ok = BlendBltList(target, target->GetAlpha(), static_cast<i32>(target->GetAlphaPitch()), clip, p.left, p.top,
                        &m_work, m_work.GetAlpha(), static_cast<i32>(m_work.GetAlphaPitch()), nullptr, m_opacity,
                        m_blend, nullptr, areas);
      MosaicAreaEs::AddTranslated(&target->GetMosaicAreas(), &m_work.GetMosaicAreas(), clip, p.left, p.top);
    } else {
      const TransformNumbers t = GetTransformNumbers(p);
      ok = BlendBltTransformList(target, clip, &m_work, m_work.GetAlpha(), static_cast<i32>(m_work.GetAlphaPitch()),
                                 nullptr, m_opacity, m_blend, t.cx16, t.cy16, t.scaleX, t.scaleY, t.angle, areas,
                                 &m_turnedSamples);
      // The centre goes back from 16.16 to whole pixels here, while the scales and the angle stay
      // in fixed point.
      MosaicAreaEs::AddTransformed(&target->GetMosaicAreas(), &m_work.GetMosaicAreas(), clip, t.cx16 >> 16,
                                   t.cy16 >> 16, m_work.GetWidth() / 2, m_work.GetHeight() / 2, t.scaleX, t.scaleY,
                                   t.angle);
    }
  } else if (!m_byDraw.empty() && m_manager) {
    const Rect bounds{p.left, p.top, p.left + m_size.cx, p.top + m_size.cy};
    // Without a picture there is no m_work, so the first module in draw order draws straight onto
    // the target, with the manager's surface as its scratch space.
    CDDS* scratch = m_manager->GetWorkSurface();
    m_byDraw.front()->Draw(target, nullptr, 0, scratch, scratch->GetAlpha(), static_cast<i32>(scratch->GetAlphaPitch()),
                           &bounds, areas);
  }
  m_state &= ~(kStateDirty | kStateDirtyListBuilt | kStateGeometry);
  return ok;
}

bool CObject::Restore() {
  if (m_task) SetTaskVisible(m_task, IsVisible());
  // The reload bit makes UpdateImage load the picture again although its id has not changed.
  m_state |= kStateReload;
  if (!UpdateImage()) {
    TRACE_ERROR();
    return false;
  }
  // The picture is loaded before the modules are restored, so the object's size and work surfaces
  // are settled by then. The first module that fails ends the restore.
  const std::vector<CModule*> modules = m_bySlot;
  for (CModule* m : modules) {
    if (!m->Restore()) {
      TRACE_ERROR();
      return false;
    }
  }
  m_state |= kStateGeometry;
  if (!UpdateBounds()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool CObject::IsSaved() const {
  // Ids below kBankSize belong to bank 0, whose blank surfaces have no file to be loaded from
  // again. A callback also rules out saving, and so does a single module flagged as not to be
  // saved.
  if ((m_flags & kFlagNeverSaved) || m_callback || m_imageId < kBankSize) return false;
  for (CModule* m : m_bySlot)
    if (m->GetFlags() & CModule::kFlagNeverSaved) return false;
  return true;
}

bool CObject::EndTask() {
  if (!m_task) return false;
  m_task->SetFlags(0);
  m_task->CallAliveCallback(0);
  return true;
}

bool CObject::CreateTask(u32 drawPriority, u32 execPriority, const char* name) {
  // With a task already present, a second call changes its name and nothing else; the priorities
  // passed are not applied.
  if (m_task) {
    m_task->SetName(name);
    return true;
  }
  GameTask* task = ::CreateTask(&m_task, name);
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  task->SetWork(this);
  task->SetReleaseCallback(ObjectTaskRelease);
  task->SetAction(ObjectAction, 0);
  task->SetDrawAction(ObjectDrawAction, 0);
  task->SetPriority(execPriority);
  task->SetDrawPriority(drawPriority);
  const Rect zero{0, 0, 0, 0};
  task->SetRect(&zero);
  task->ClearRectChanged();
  if (m_backdropCount > 0) task->AddFlags(GameTask::kOpaqueBackdrop);
  // Its draw action copies the frame below up when it opens a layer (ObjectDrawAction).
  task->AddFlags(GameTask::kCoversLayer);
  // The target current at this moment is kept, and Draw prefers it to the one current at drawing
  // time.
  m_drawTarget = GetDrawTarget();
  return true;
}

// Kills the task without letting its release callback delete the object.
void KillObjectTask(CObject* object) {
  GameTask* task = object->GetTask();
  if (!task) return;
  // The callback and the work pointer are replaced before the kill; otherwise ObjectTaskRelease
  // would have the manager delete the object. The object drops its own pointer last.
  task->SetReleaseCallback(ReleaseNothing);
  task->SetWork(nullptr);
  KillTaskAndSlot(task);
  object->DropTask();
}

// ---- saved form ----

u32 CObject::GetRecordSize() const {
  // The object's block plus, for each module, a header and the module's own data. A buffer for
  // WriteObjc followed by WriteModules needs this much room.
  u32 size = kObjcSize;
  for (CModule* m : m_bySlot) size += kOmodHeaderSize + m->GetModlSize();
  return size;
}

namespace {

// The saved fields of the "OBJC" block, in order, for writer and reader alike.
u32 FillObjcItems(BufferItem* items, u32* id, u32* flags, Point* pos, Point* off, u32* prio, Size* size,
                  Rect* clip, u32* image, u32* index, Point* scale, i16* angle, u16* opacity, u8* blend) {
  // Seventeen items of 73 bytes in all. They hold pointers, so the variables must outlive the
  // list, and any change of order or width changes the saved form.
  u32 n = 0;
  items[n++] = {id, 4};
  items[n++] = {flags, 4};
  items[n++] = {&pos->x, 4};
  items[n++] = {&pos->y, 4};
  items[n++] = {&off->x, 4};
  items[n++] = {&off->y, 4};
  items[n++] = {prio, 4};
  items[n++] = {&size->cx, 4};
  items[n++] = {&size->cy, 4};
  items[n++] = {clip, 16};
  items[n++] = {image, 4};
  items[n++] = {index, 4};
  items[n++] = {&scale->x, 4};
  items[n++] = {&scale->y, 4};
  items[n++] = {angle, 2};
  items[n++] = {opacity, 2};
  items[n++] = {blend, 1};
  return n;
}

}  // namespace

bool CObject::WriteObjc(u8** cursor, u32* room) const {
  // The whole block after the tag must fit before anything is written.
  if (!cursor || !*cursor || (room && *room < kObjcSize)) {
    TRACE_ERROR();
    return false;
  }
  // The items need pointers they could write through, which a const method cannot give to its
  // members, so the values are copied first.
  u32 id = m_id, flags = m_flags, prio = m_priority, image = m_imageId, index = m_pictureIndex;
  Point pos = m_position, off = m_offset, scale = m_scale;
  Size size = m_size;
  Rect clip = m_clip;
  i16 angle = m_angle;
  u16 opacity = m_opacity;
  u8 blend = m_blend;
  BufferItem items[17];
  const u32 n = FillObjcItems(items, &id, &flags, &pos, &off, &prio, &size, &clip, &image, &index, &scale,
                              &angle, &opacity, &blend);
  char name[kNameBytes] = {};
  // The name is padded with zeros and cut at kNameBytes, so a long one is stored without a
  // terminator. The reader allows for that with an extra byte and strnlen.
  std::memcpy(name, m_name.data(), std::min<size_t>(m_name.size(), kNameBytes));
  u32 modules = static_cast<u32>(m_bySlot.size());
  u16 crc = 0;
  if (!BufferWrite(cursor, room, kObjcTag, 4, &crc) || !BufferWriteList(items, n, cursor, room, &crc) ||
      !BufferWrite(cursor, room, name, kNameBytes, &crc) || !BufferWrite(cursor, room, &modules, 4, &crc)) {
    TRACE_ERROR();
    return false;
  }
  // The high byte goes first, 0x1234 as 0x12 and 0x34, so that a checksum over the block and these
  // two bytes comes out as 0. ReadObjc relies on this.
  const u8 tail[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc)};
  if (!BufferWrite(cursor, room, tail, 2, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

i64 CObject::ReadObjc(const u8** cursor, u32* remaining) {
  if (!cursor || !*cursor || !remaining || *remaining < kObjcSize) {
    TRACE_ERROR();
    return -1;
  }
  const u8* p = *cursor;
  // The tag and the checksum of the full block are tested before any field is used.
  if (std::memcmp(p, kObjcTag, 4) != 0 || Crc16(p, kObjcSize, nullptr) != 0) {
    TRACE_ERROR();
    return -1;
  }
  u32 id, flags, prio, image, index;
  Point pos, off, scale;
  Size size;
  Rect clip;
  i16 angle;
  u16 opacity;
  u8 blend;
  BufferItem items[17];
  const u32 n = FillObjcItems(items, &id, &flags, &pos, &off, &prio, &size, &clip, &image, &index, &scale,
                              &angle, &opacity, &blend);
  const u8* c = p + 4;
  u32 left = kObjcSize - 4;
  char name[kNameBytes + 1] = {};
  u32 modules = 0;
  if (!BufferReadList(items, n, &c, &left, nullptr) || !BufferRead(&c, &left, name, kNameBytes, nullptr) ||
      !BufferRead(&c, &left, &modules, 4, nullptr)) {
    TRACE_ERROR();
    return -1;
  }
  if (size.cx < 0 || size.cy < 0) {
    TRACE_ERROR();
    return -1;
  }
  // The members change after the last check, so a refused block leaves the object and the cursor
  // as they were.
  m_id = id;
  m_flags = flags;
  m_position = pos;
  m_offset = off;
  // The low 24 bits are kept: 0x05001234 becomes 0x001234.
  m_priority = prio & 0xFFFFFF;
  SetSize(size.cx, size.cy);
  m_clip = clip;
  // The picture is not loaded here; UpdateImage does that once it sees that the id differs from
  // the loaded one.
  m_imageId = image;
  m_pictureIndex = index;
  m_scale = scale;
  m_angle = angle;
  m_opacity = opacity;
  m_blend = blend;
  m_name.assign(name, strnlen(name, kNameBytes));
  *cursor = p + kObjcSize;
  *remaining -= kObjcSize;
  // The number of module records that follow, to be given to ReadModules. The 64-bit result keeps
  // -1 distinct from every 32-bit count.
  return modules;
}

bool CObject::WriteModules(u8** cursor, u32* room) const {
  for (CModule* m : m_bySlot) {
    // This checksum covers the tag and the type byte, which with its two bytes make a 7-byte
    // header. WriteModl writes the module's data separately.
    u16 crc = 0;
    const u8 type = static_cast<u8>(m->GetType());
    if (!BufferWrite(cursor, room, kOmodTag, 4, &crc) || !BufferWrite(cursor, room, &type, 1, &crc)) {
      TRACE_ERROR();
      return false;
    }
    const u8 tail[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc)};
    if (!BufferWrite(cursor, room, tail, 2, nullptr) || !m->WriteModl(cursor, room)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool CObject::ReadModules(const u8** cursor, u32* remaining, u32 count) {
  // The old modules go before anything is read, so they are gone even if the read fails. Modules
  // read before a failure stay attached.
  DeleteAllModules();
  if (!m_manager) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < count; ++i) {
    u16 crc = 0;
    char tag[4];
    u8 type = 0, tail[2];
    // Each record's running checksum must be 0 once its two tail bytes are included. The type is
    // held below kMaxModuleType before it is used to create a module.
    if (!BufferRead(cursor, remaining, tag, 4, &crc) || std::memcmp(tag, kOmodTag, 4) != 0 ||
        !BufferRead(cursor, remaining, &type, 1, &crc) || type >= kMaxModuleType ||
        !BufferRead(cursor, remaining, tail, 2, &crc) || crc != 0) {
      TRACE_ERROR();
      return false;
    }
    CModule* module = m_manager->CreateModule(type);
    if (!module) {
      TRACE_ERROR();
      return false;
    }
    // The slot comes from the saved data, so a second module for the same slot is refused by
    // AttachModule. The object does not own a refused module, so it is destroyed here.
    if (!module->ReadModl(cursor, remaining) || !AttachModule(module->GetSlot(), module)) {
      module->Destroy();
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}
