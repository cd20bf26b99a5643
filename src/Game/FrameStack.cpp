/*
 * Composes the screen from a stack of frames: a layer change either brings the changed areas up
 * from the frame below or lets the new layer draw into the backdrop frame. Invalidate files
 * rectangles by layer, CollectDirtyRects gathers a span of layers into m_dirty, and
 * BuildUpdateList turns that into the list Compose copies by. m_state holds the call order: a pass
 * and its layer changes need the idle state, and a task draws between BeginTaskDraw and
 * EndTaskDraw. Reset clears the gathered changes but keeps the frames, so the next pass can
 * compare itself with the last one.
 */
#include "Game/FrameStack.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Game/SurfaceUtility.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "Game/TaskControler.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/RectHelpers.h"
#include "LibGame/GameTask.h"

namespace {

constexpr u32 kSubCaller = 0;
// Reasons PushLayer hands to Invalidate, which keeps them in the low byte of the rectangle node's
// key.
constexpr u32 kSubAliasChanged = 6;
constexpr u32 kSubNoLongerBackdrop = 11;
constexpr u32 kSubOtherLayer = 12;

// Layer 37 is bit 5 of word 1. Neither helper checks the range, so callers must keep n below
// kLayers.
bool TestBit(const u32* bits, u32 n) { return (bits[n >> 5] >> (n & 31)) & 1; }
void SetBit(u32* bits, u32 n) { bits[n >> 5] |= 1u << (n & 31); }

}  // namespace

FrameStack* GetFrameStack() { return GetTaskSystemState().frameStack; }

bool FrameSurface::Create(i32 width, i32 height, u32 caps) {
  layer = 0;
  alias = nullptr;
  stale = false;
  if (!CreateSurface(width, height, caps, kNoColorKey)) return false;
  return m_mosaic.Create(kMosaicPool, width, height) == MosaicAreaEs::kOk;
}

FrameStack::~FrameStack() {
  Release();
  m_work.Release();
  m_drawView.Release();
}

FrameSurface* FrameStack::NewFrame() {
  FrameSurface* f = new (std::nothrow) FrameSurface;
  if (!f) return nullptr;
  if (!f->Create(m_width, m_height, m_caps)) {
    delete f;
    return nullptr;
  }
  return f;
}

// The state becomes idle only after the last allocation, so a failure past Release leaves
// kNotCreated, in which passes, drawing and Invalidate are refused.
u32 FrameStack::Create(u32 width, u32 height, u32 frameCount, u32 rectCapacity) {
  if (width == 0 || height == 0) {
    TRACE_ERROR();
    return 1;
  }
  if (rectCapacity == 0) return 1;
  frameCount = std::min(frameCount, kMaxFrames);
  Release();
  m_width = static_cast<i32>(width);
  m_height = static_cast<i32>(height);
  m_minFrames = frameCount;
  m_caps = DDSCAPS_SYSTEMMEMORY;

  m_frames.reserve(frameCount);
  for (u32 i = 0; i < frameCount; ++i) {
    FrameSurface* f = NewFrame();
    if (!f) {
      TRACE_ERROR();
      // The loop goes on after a failure; the size check below turns the shortfall into code 2.
      continue;
    }
    m_frames.push_back(f);
  }
  if (m_frames.size() != frameCount) return 2;
  if (!m_work.Create(m_width, m_height, m_caps)) return 3;
  if (!m_dirty.Init(rectCapacity, rectCapacity) || !m_dirty.SetSizeXY(m_width, m_height)) return 4;
  m_rects.assign(rectCapacity, Rect{0, 0, 0, 0});
  // The update list borrows this vector's storage, so m_rects must not be resized while the list
  // is in use.
  m_updates.rects = m_rects.data();
  if (!m_ring.Reserve(rectCapacity)) return 6;
  m_state = kIdle;
  m_topIndex = 0;
  m_prevBackdropIndex = -1;
  m_lastPicture = nullptr;
  Reset();
  return 0;
}

void FrameStack::Release() {
  // An open draw has the frame's pixels swapped into m_drawView; they must go back before the
  // frames are deleted.
  if (m_state == kDrawing) EndTaskDraw();
  for (FrameSurface* f : m_frames) delete f;
  m_frames.clear();
  m_dirty.Release();
  m_rects.clear();
  m_rects.shrink_to_fit();
  m_updates = FrameUpdateList{0, {0, 0, 0, 0}, nullptr};
  m_ring.FreeAll();
  m_width = m_height = 0;
  m_state = kNotCreated;
  m_topIndex = m_currentIndex = 0;
  m_lastPicture = nullptr;
}

// Keeps m_topIndex, m_prevBackdropIndex, m_lastPicture and the layer and alias of each frame: the
// next pass tests against them to find out what must be recomposed.
void FrameStack::Reset() {
  if (m_state == kDrawing) EndTaskDraw();
  std::fill(std::begin(m_dirtyLayers), std::end(m_dirtyLayers), 0u);
  std::fill(std::begin(m_lostLayers), std::end(m_lostLayers), 0u);
  m_lowestDirty = 255;
  m_currentIndex = 0;
  m_flags = 0;
  m_backdropLayer = -1;
  m_backdropIndex = -1;
  m_dirty.Clear();
  m_updates.count = 0;
  m_updates.bounds = Rect{0, 0, 0, 0};
  m_ring.ReturnAll();
  m_passEnded = false;
}

// Capture requests and capture levels are accepted in this state alone, while drawing and layer
// changes are refused until EndTaskExecute.
u32 FrameStack::BeginTaskExecute() {
  if (m_state != kIdle) return 1;
  m_state = kExecuting;
  return 0;
}

u32 FrameStack::EndTaskExecute() {
  if (m_state != kExecuting) return 1;
  m_state = kIdle;
  return 0;
}

// Trades the pixel members of the frame with those of m_drawView, so tasks can hold one surface
// pointer while the frame behind it changes. A second call with the same frame undoes the first.
void FrameStack::SwapDrawView(FrameSurface* frame) {
  std::swap(m_drawView.m_surface, frame->m_surface);
  std::swap(m_drawView.m_width, frame->m_width);
  std::swap(m_drawView.m_height, frame->m_height);
  std::swap(m_drawView.m_flags, frame->m_flags);
  std::swap(m_drawView.m_colorKey, frame->m_colorKey);
  m_drawView.m_mosaic.Swap(&frame->m_mosaic);
}

u32 FrameStack::BeginTaskDraw() {
  if (m_state != kIdle || m_currentIndex >= m_frames.size()) return 1;
  m_state = kDrawing;
  // Remembered so that EndTaskDraw swaps back the very frame that was lent out here.
  m_drawingIndex = m_currentIndex;
  SwapDrawView(m_frames[m_drawingIndex]->Resolve());
  return 0;
}

u32 FrameStack::EndTaskDraw() {
  if (m_state != kDrawing) return 1;
  if (m_drawingIndex < m_frames.size()) SwapDrawView(m_frames[m_drawingIndex]->Resolve());
  m_state = kIdle;
  return 0;
}

CDDS* FrameStack::GetCurrentFrameSurface() {
  if (m_state == kDrawing) return &m_drawView;
  if (m_state != kIdle && m_state != kExecuting) return nullptr;
  FrameSurface* top = GetFrame(m_topIndex);
  return top ? top->Resolve() : nullptr;
}

// While executing, the frames of the last pass up to its top can be read; while drawing, those up
// to the current one, whose pixels sit in m_drawView for the time being. Higher indices give null,
// as does the idle state.
CDDS* FrameStack::GetFrameSurface(u32 index) {
  if (m_state == kExecuting) {
    FrameSurface* f = index <= m_topIndex ? GetFrame(index) : nullptr;
    return f ? f->Resolve() : nullptr;
  }
  if (m_state == kDrawing) {
    if (index == m_currentIndex) return &m_drawView;
    FrameSurface* f = index < m_currentIndex ? GetFrame(index) : nullptr;
    return f ? f->Resolve() : nullptr;
  }
  return nullptr;
}

CDDS* FrameStack::GetDrawingSurface() { return m_state == kDrawing ? &m_drawView : nullptr; }
CDDS* FrameStack::GetDrawTarget() { return &m_drawView; }
i32 FrameStack::GetCurrentFrameIndex() { return m_state == kDrawing ? static_cast<i32>(m_currentIndex) : -1; }
FrameSurface* FrameStack::GetWorkSurface() { return &m_work; }

void FrameStack::RequestCapture() {
  if (m_state == kExecuting) m_flags |= kFlagCapture;
}

void FrameStack::SetCaptureLevel(u32 layer) {
  if (m_state != kExecuting) return;
  // The layer itself is left out of the capture: 30 gives level 29. Several calls in one frame
  // keep the lowest level.
  m_captureLevel = layer == 0 ? 0 : std::min(m_captureLevel, layer - 1);
}

bool FrameStack::CurrentFrameNeedsRedraw() {
  FrameSurface* f = GetFrame(m_currentIndex);
  return f && f->layer >= m_lowestDirty;
}

// A layer at or above the lowest dirty one counts as well, because it lies on top of pixels that
// are about to change.
bool FrameStack::LayerNeedsRedraw(u32 layer) {
  return layer >= m_lowestDirty || (layer < kLayers && TestBit(m_dirtyLayers, layer));
}

void FrameStack::MarkDirty(u32 layer) {
  SetBit(m_dirtyLayers, layer);
  m_flags |= kFlagUpdates;
  LowerDirty(layer);
}

u32 FrameStack::Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char*) {
  if (m_state == kDrawing || m_state == kNotCreated) return 1;
  if (layer >= kLayers) {
    TRACE_ERROR();
    return 1;
  }
  MarkDirty(layer);
  RectListNode* node = m_ring.AcquireNode();
  if (!node) {
    // Without a node the area would be lost: the layer's group redraws everything.
    SetBit(m_lostLayers, layer);
    return 0;
  }
  // The layer sits above the reason byte, so layer 20 with reason 6 gives 5126 and sorting by key
  // groups the nodes by ascending layer.
  node->key = static_cast<i32>(layer << 8 | (subLevel & 0xFF));
  Rect r = rect ? *rect : Rect{0, 0, m_width, m_height};
  if (rect) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, m_width);
    r.bottom = std::min(r.bottom, m_height);
    // A rectangle wholly outside collapses to an empty one instead of turning inside out: with
    // width 800, 900 to 950 is cut to 900 to 800 and then becomes 900 to 900.
    r.bottom = std::max(r.bottom, r.top);
    r.right = std::max(r.right, r.left);
  }
  node->rect = r;
  m_ring.InsertSorted(node);
  return 0;
}

void FrameStack::SetCaptureTask(GameTask* task) { m_captureTask = task; }

void FrameStack::SetBackdropLayer(u32 layer) { m_backdropLayer = layer < kLayers ? static_cast<i32>(layer) : -1; }

// Null means the whole frame is to be redrawn, while a list with count 0 means nothing is; callers
// must tell the two apart.
const FrameUpdateList* FrameStack::BuildUpdateList() {
  if (m_dirty.IsWhole()) return nullptr;
  m_updates.bounds = m_dirty.GetBounds();
  m_updates.count = GetDirtyRects(m_updates.rects, &m_dirty);
  return &m_updates;
}

const FrameUpdateList* FrameStack::GetUpdateList() { return m_dirty.IsWhole() ? nullptr : &m_updates; }

void FrameStack::CollectDirtyRects(u32 firstLayer, u32 lastLayer) {
  for (const RectListNode* n = m_ring.First(); n != m_ring.End(); n = n->next) {
    u32 layer = static_cast<u32>(n->key) >> 8;
    // Nodes are in ascending layer order, so none after this one can belong to the span.
    if (layer > lastLayer) break;
    if (layer >= firstLayer) m_dirty.AddRect(&n->rect);
  }
  for (u32 layer = firstLayer; layer <= lastLayer && layer < kLayers; ++layer)
    if (TestBit(m_lostLayers, layer)) m_dirty.AddRect(nullptr);
}

void FrameStack::TrimFrames(u32 keep) {
  while (m_frames.size() > keep) {
    delete m_frames.back();
    m_frames.pop_back();
  }
}

u32 FrameStack::BeginDrawPass(u32 layer) {
  m_coverSource = nullptr;  // a pass cut short never ended its last layer
  DropFrameAhead();
  if (m_state != kIdle || m_frames.empty()) return 1;
  if (m_flags & kFlagCapture) {
    // Starts at the top of the last pass, since frames above it were not part of that picture, and
    // takes the highest one whose layer is within the capture level.
    for (i32 i = static_cast<i32>(std::min<size_t>(m_topIndex, m_frames.size() - 1)); i >= 0; --i) {
      if (m_frames[i]->layer <= m_captureLevel) {
        CopySurface(&m_work, m_frames[i]->Resolve());
        break;
      }
    }
    // The captured picture stands one layer above what it holds: level 29 gives 30, and the
    // capture task moves to layer 30 with its low 24 priority bits kept.
    const u32 captured = m_captureLevel >= 255 ? 255 : m_captureLevel + 1;
    m_work.layer = static_cast<u8>(captured);
    m_flags &= ~kFlagCapture;
    if (m_captureTask) {
      const u32 order = m_captureTask->GetDrawPriority() & 0xFFFFFF;
      SetTaskDrawPriority(m_captureTask, GameTask::MakeDrawPriority(captured, order));
      m_captureTask = nullptr;
    }
  }
  // Must follow the capture, which still reads frames that may be deleted here.
  TrimFrames(std::max(m_currentIndex + 1, m_minFrames));
  m_captureLevel = 255;
  m_frames[0]->layer = static_cast<u8>(layer);
  // The bottom frame has none below it to take mosaic areas from, as Compose does for the others,
  // so they are cleared here. The test reads the layer set just above.
  if (CurrentFrameNeedsRedraw()) m_frames[0]->GetMosaicAreas().Clear();
  return 0;
}

u32 FrameStack::ChangeLayer(u32 layer) { return PushLayer(layer, false); }
u32 FrameStack::ChangeLayerCovered(u32 layer) { return PushLayer(layer, true); }

CDDS* FrameStack::GetCoverSource() const { return m_state == kDrawing ? m_coverSource : nullptr; }

CDDS* FrameStack::GetFrameAhead() {
  const u32 next = m_currentIndex + 1;
  if (m_state != kDrawing || m_backdropIndex >= 0 || next >= m_frames.size() || m_frames[next]->alias) return nullptr;
  if (m_aheadIndex != static_cast<i32>(next)) DropFrameAhead();
  m_aheadIndex = static_cast<i32>(next);
  // Until NoteCopiedAhead runs, the content of that frame counts as unknown, and the next layer
  // change marks it stale.
  m_aheadNoted = false;
  return m_frames[next];
}

void FrameStack::NoteCopiedAhead(const AreaList* areas) {
  if (m_state != kDrawing || m_aheadIndex != static_cast<i32>(m_currentIndex + 1)) return;
  m_aheadNoted = true;
  m_aheadWhole = !areas;
  // The rectangles are copied, so the caller's list need not outlive the call. Null areas stand
  // for the whole frame and leave this list empty.
  m_aheadRects.assign(areas ? areas->rects : nullptr, areas ? areas->rects + areas->count : nullptr);
}

// A frame written ahead whose layer change did not come holds pixels of no
// layer: its next use recomposes it whole.
void FrameStack::DropFrameAhead() {
  if (m_aheadIndex >= 0 && static_cast<size_t>(m_aheadIndex) < m_frames.size()) m_frames[m_aheadIndex]->stale = true;
  m_aheadIndex = -1;
  m_aheadNoted = false;
  m_aheadRects.clear();
}

u32 FrameStack::PushLayer(u32 layer, bool covered) {
  m_coverSource = nullptr;
  // Rows copied ahead into this frame count only when what was copied was
  // noted; otherwise the frame is stale and recomposed whole below.
  const bool ahead = m_aheadIndex == static_cast<i32>(m_currentIndex + 1) && m_aheadNoted;
  if (!ahead) DropFrameAhead();
  // Forgotten now that the frame is being taken into use, so a later DropFrameAhead does not mark
  // it stale. m_aheadRects stays filled for Compose.
  m_aheadIndex = -1;
  if (m_state != kIdle || layer >= kLayers) {
    TRACE_ERROR();
    return 1;
  }
  const bool above = m_backdropLayer >= 0 && static_cast<u32>(m_backdropLayer) <= layer;
  const u32 newIndex = m_currentIndex + 1;
  if (newIndex > kMaxFrames) {
    TRACE_ERROR();
    return 2;
  }
  if (m_frames.size() <= newIndex) {
    FrameSurface* f = NewFrame();
    if (!f) {
      TRACE_ERROR();
      return 2;
    }
    m_frames.push_back(f);
  }
  // If the backdrop layer has no frame of its own, the frame below serves. With backdrop layer 10
  // and layers 5, 10, 20, frame 1 is the backdrop; with only 5 and 20, frame 0 is, and layer 20
  // draws into it.
  i32 candidate = m_backdropLayer == static_cast<i32>(layer) ? static_cast<i32>(newIndex)
                                                            : static_cast<i32>(m_currentIndex);
  m_currentIndex = newIndex;
  FrameSurface* f = m_frames[m_currentIndex];

  // All ones means no reason was found. Later tests overwrite earlier ones, so at most one
  // invalidation is filed, with the last reason.
  u32 reason = 0xFFFFFFFFu;
  if (f->stale) {
    f->stale = false;
    reason = kSubOtherLayer;
    LowerDirty(layer);
  }
  if (f->layer != layer) {
    reason = kSubOtherLayer;
    f->layer = static_cast<u8>(layer);
    LowerDirty(layer);
  }
  // As last pass's backdrop this frame also took the drawing of the layers above it, so its pixels
  // cannot serve as those of a single layer.
  if (static_cast<i32>(m_currentIndex) == m_prevBackdropIndex && !above) {
    reason = kSubNoLongerBackdrop;
    m_prevBackdropIndex = -1;
    LowerDirty(layer);
  }
  if (above && m_backdropIndex < 0) {
    m_backdropIndex = candidate;
    // A new backdrop frame: everything from it upward is drawn afresh.
    if (m_backdropIndex != m_prevBackdropIndex) {
      reason = kSubAliasChanged;
      LowerDirty(m_frames[m_backdropIndex]->layer);
    }
  }
  // The alias this frame takes now; a change from the last pass recomposes it.
  FrameSurface* alias = m_backdropIndex >= 0 && static_cast<i32>(m_currentIndex) != m_backdropIndex
                            ? m_frames[m_backdropIndex]
                            : nullptr;
  if (f->alias != alias) {
    // The frame drawn into until now holds this layer's pixels too, so its own layer has to be
    // redrawn as well.
    if (f->alias) LowerDirty(f->alias->layer);
    reason = kSubAliasChanged;
    LowerDirty(layer);
  }
  if (reason != 0xFFFFFFFFu) {
    Invalidate(layer, nullptr, reason, "frame stack");
    // The node just filed reaches m_dirty only when CollectDirtyRects runs, so the whole area is
    // added directly for Compose to see.
    m_dirty.AddRect(nullptr);
    BuildUpdateList();
  }
  Compose(covered, ahead);
  return 0;
}

// The update list outside what was copied ahead.
void FrameStack::CopyOutsideAhead(FrameSurface* f, CDDS* below, const FrameUpdateList* list) {
  if (m_aheadWhole) return;
  const Rect whole{0, 0, m_width, m_height};
  std::vector<Rect> pieces;
  if (list)
    pieces.assign(list->rects, list->rects + list->count);
  else
    pieces.push_back(whole);
  std::vector<Rect> next;
  // Each noted rectangle is cut out of what is left, and a piece may split into up to four. A
  // piece 100 by 100 less its top 40 rows leaves rows 40 to 99 to copy.
  for (const Rect& q : m_aheadRects) {
    next.clear();
    for (const Rect& r : pieces) {
      Rect out[4];
      const u32 n = RectSubtract(out, &r, &q);
      next.insert(next.end(), out, out + n);
    }
    pieces.swap(next);
  }
  for (const Rect& r : pieces)
    BlendBlt(f, nullptr, 0, &r, 0, 0, below, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr);
}

void FrameStack::Compose(bool covered, bool ahead) {
  FrameSurface* f = m_frames[m_currentIndex];
  const FrameUpdateList* list = GetUpdateList();
  // With nothing changed, the pixels, alias and mosaic areas of the last pass still hold; a change
  // of alias would have made the update whole in PushLayer.
  if (list && list->count == 0) return;
  if (m_backdropIndex >= 0 && static_cast<i32>(m_currentIndex) != m_backdropIndex) {
    f->alias = m_frames[m_backdropIndex];
  } else {
    FrameSurface* below = m_frames[m_currentIndex - 1]->Resolve();
    const Rect whole{0, 0, m_width, m_height};
    // Comes before the covered case: m_coverSource then stays null, which tells the task that its
    // target already holds the picture below.
    if (ahead)
      CopyOutsideAhead(f, below, list);
    else if (covered)
      m_coverSource = below;  // the layer's first task reads it and writes every pixel
    else
      BlendBltList(f, nullptr, 0, nullptr, 0, 0, below, nullptr, 0, &whole, 256, kBlendCopy, nullptr, list);
    f->GetMosaicAreas().Copy(&below->GetMosaicAreas(), nullptr);
    f->alias = nullptr;
  }
  m_flags |= kFlagUpdates;
}

u32 FrameStack::EndDrawPass() {
  if (m_state != kIdle) return 1;
  m_coverSource = nullptr;
  DropFrameAhead();
  TrimFrames(std::max(m_currentIndex + 1, m_minFrames));
  FrameSurface* top = GetFrame(m_currentIndex);
  CDDS* picture = top ? top->Resolve() : nullptr;
  BuildUpdateList();
  // Evaluated before m_topIndex and m_lastPicture are overwritten. If the top index or the surface
  // behind it differs, the rectangles do not describe the difference from the picture shown last.
  m_presentWhole = m_dirty.IsWhole() || m_currentIndex != m_topIndex || picture != m_lastPicture;
  m_lastPicture = picture;
  m_passEnded = true;
  m_topIndex = m_currentIndex;
  m_currentIndex = 0;
  m_prevBackdropIndex = m_backdropIndex;
  return 0;
}

// The list holds until Reset, which empties it and clears m_passEnded.
const FrameUpdateList* FrameStack::GetPresentList() const {
  return m_passEnded && !m_presentWhole ? &m_updates : nullptr;
}
