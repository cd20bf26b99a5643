#include "Game/FrameStack.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Game/SurfaceUtility.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "Game/TaskControler.h"
#include "LibDx/BlendBlt.h"
#include "LibGame/GameTask.h"

namespace {

constexpr u32 kSubCaller = 0;
constexpr u32 kSubAliasChanged = 6;
constexpr u32 kSubNoLongerBackdrop = 11;
constexpr u32 kSubOtherLayer = 12;

bool TestBit(const u32* bits, u32 n) { return (bits[n >> 5] >> (n & 31)) & 1; }
void SetBit(u32* bits, u32 n) { bits[n >> 5] |= 1u << (n & 31); }

}  // namespace

FrameStack* GetFrameStack() { return GetTaskSystemState().frameStack; }

bool FrameSurface::Create(i32 width, i32 height, u32 caps) {
  layer = 0;
  alias = nullptr;
  if (!CreateSurface(width, height, caps, kNoColorKey)) return false;
  return m_mosaic.Create(kMosaicPool, width, height) == MosaicAreaEs::kOk;
}

FrameStack::~FrameStack() {
  Release();
  work_.Release();
  drawView_.Release();
}

FrameSurface* FrameStack::NewFrame() {
  FrameSurface* f = new (std::nothrow) FrameSurface;
  if (!f) return nullptr;
  if (!f->Create(width_, height_, caps_)) {
    delete f;
    return nullptr;
  }
  return f;
}

u32 FrameStack::Create(u32 width, u32 height, u32 frameCount, u32 rectCapacity) {
  if (width == 0 || height == 0) {
    TRACE_ERROR();
    return 1;
  }
  if (rectCapacity == 0) return 1;
  frameCount = std::min(frameCount, kMaxFrames);
  Release();
  width_ = static_cast<i32>(width);
  height_ = static_cast<i32>(height);
  minFrames_ = frameCount;
  caps_ = DDSCAPS_SYSTEMMEMORY;

  frames_.reserve(frameCount);
  for (u32 i = 0; i < frameCount; ++i) {
    FrameSurface* f = NewFrame();
    if (!f) {
      TRACE_ERROR();
      continue;
    }
    frames_.push_back(f);
  }
  if (frames_.size() != frameCount) return 2;
  if (!work_.Create(width_, height_, caps_)) return 3;
  if (!dirty_.Init(rectCapacity, rectCapacity) || !dirty_.SetSizeXY(width_, height_)) return 4;
  rects_.assign(rectCapacity, Rect{0, 0, 0, 0});
  updates_.rects = rects_.data();
  if (!ring_.Reserve(rectCapacity)) return 6;
  state_ = kIdle;
  topIndex_ = 0;
  prevBackdropIndex_ = -1;
  lastPicture_ = nullptr;
  Reset();
  return 0;
}

void FrameStack::Release() {
  if (state_ == kDrawing) EndTaskDraw();
  for (FrameSurface* f : frames_) delete f;
  frames_.clear();
  dirty_.Release();
  rects_.clear();
  rects_.shrink_to_fit();
  updates_ = FrameUpdateList{0, {0, 0, 0, 0}, nullptr};
  ring_.FreeAll();
  width_ = height_ = 0;
  state_ = kNotCreated;
  topIndex_ = currentIndex_ = 0;
  lastPicture_ = nullptr;
}

void FrameStack::Reset() {
  if (state_ == kDrawing) EndTaskDraw();
  std::fill(std::begin(dirtyLayers_), std::end(dirtyLayers_), 0u);
  std::fill(std::begin(lostLayers_), std::end(lostLayers_), 0u);
  lowestDirty_ = 255;
  currentIndex_ = 0;
  flags_ = 0;
  backdropLayer_ = -1;
  backdropIndex_ = -1;
  dirty_.Clear();
  updates_.count = 0;
  updates_.bounds = Rect{0, 0, 0, 0};
  ring_.ReturnAll();
  passEnded_ = false;
}

u32 FrameStack::BeginTaskExecute() {
  if (state_ != kIdle) return 1;
  state_ = kExecuting;
  return 0;
}

u32 FrameStack::EndTaskExecute() {
  if (state_ != kExecuting) return 1;
  state_ = kIdle;
  return 0;
}

void FrameStack::SwapDrawView(FrameSurface* frame) {
  std::swap(drawView_.m_surface, frame->m_surface);
  std::swap(drawView_.m_width, frame->m_width);
  std::swap(drawView_.m_height, frame->m_height);
  std::swap(drawView_.m_flags, frame->m_flags);
  std::swap(drawView_.m_colorKey, frame->m_colorKey);
  drawView_.m_mosaic.Swap(&frame->m_mosaic);
}

u32 FrameStack::BeginTaskDraw() {
  if (state_ != kIdle || currentIndex_ >= frames_.size()) return 1;
  state_ = kDrawing;
  drawingIndex_ = currentIndex_;
  SwapDrawView(frames_[drawingIndex_]->Resolve());
  return 0;
}

u32 FrameStack::EndTaskDraw() {
  if (state_ != kDrawing) return 1;
  if (drawingIndex_ < frames_.size()) SwapDrawView(frames_[drawingIndex_]->Resolve());
  state_ = kIdle;
  return 0;
}

CDDS* FrameStack::GetCurrentFrameSurface() {
  if (state_ == kDrawing) return &drawView_;
  if (state_ != kIdle && state_ != kExecuting) return nullptr;
  FrameSurface* top = GetFrame(topIndex_);
  return top ? top->Resolve() : nullptr;
}

CDDS* FrameStack::GetFrameSurface(u32 index) {
  if (state_ == kExecuting) {
    FrameSurface* f = index <= topIndex_ ? GetFrame(index) : nullptr;
    return f ? f->Resolve() : nullptr;
  }
  if (state_ == kDrawing) {
    if (index == currentIndex_) return &drawView_;
    FrameSurface* f = index < currentIndex_ ? GetFrame(index) : nullptr;
    return f ? f->Resolve() : nullptr;
  }
  return nullptr;
}

CDDS* FrameStack::GetDrawingSurface() { return state_ == kDrawing ? &drawView_ : nullptr; }
CDDS* FrameStack::GetDrawTarget() { return &drawView_; }
i32 FrameStack::GetCurrentFrameIndex() { return state_ == kDrawing ? static_cast<i32>(currentIndex_) : -1; }
FrameSurface* FrameStack::GetWorkSurface() { return &work_; }

void FrameStack::RequestCapture() {
  if (state_ == kExecuting) flags_ |= kFlagCapture;
}

void FrameStack::SetCaptureLevel(u32 layer) {
  if (state_ != kExecuting) return;
  captureLevel_ = layer == 0 ? 0 : std::min(captureLevel_, layer - 1);
}

bool FrameStack::CurrentFrameNeedsRedraw() {
  FrameSurface* f = GetFrame(currentIndex_);
  return f && f->layer >= lowestDirty_;
}

bool FrameStack::LayerNeedsRedraw(u32 layer) {
  return layer >= lowestDirty_ || (layer < kLayers && TestBit(dirtyLayers_, layer));
}

void FrameStack::MarkDirty(u32 layer) {
  SetBit(dirtyLayers_, layer);
  flags_ |= kFlagUpdates;
  LowerDirty(layer);
}

u32 FrameStack::Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char*) {
  if (state_ == kDrawing || state_ == kNotCreated) return 1;
  if (layer >= kLayers) {
    TRACE_ERROR();
    return 1;
  }
  MarkDirty(layer);
  RectListNode* node = ring_.AcquireNode();
  if (!node) {
    // Without a node the area would be lost: the layer's group redraws everything.
    SetBit(lostLayers_, layer);
    return 0;
  }
  node->key = static_cast<i32>(layer << 8 | (subLevel & 0xFF));
  Rect r = rect ? *rect : Rect{0, 0, width_, height_};
  if (rect) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width_);
    r.bottom = std::min(r.bottom, height_);
    r.bottom = std::max(r.bottom, r.top);
    r.right = std::max(r.right, r.left);
  }
  node->rect = r;
  ring_.InsertSorted(node);
  return 0;
}

void FrameStack::SetCaptureTask(GameTask* task) { captureTask_ = task; }

void FrameStack::SetBackdropLayer(u32 layer) { backdropLayer_ = layer < kLayers ? static_cast<i32>(layer) : -1; }

const FrameUpdateList* FrameStack::BuildUpdateList() {
  if (dirty_.IsWhole()) return nullptr;
  updates_.bounds = dirty_.GetBounds();
  updates_.count = GetDirtyRects(updates_.rects, &dirty_);
  return &updates_;
}

const FrameUpdateList* FrameStack::GetUpdateList() { return dirty_.IsWhole() ? nullptr : &updates_; }

void FrameStack::CollectDirtyRects(u32 firstLayer, u32 lastLayer) {
  for (const RectListNode* n = ring_.First(); n != ring_.End(); n = n->next) {
    u32 layer = static_cast<u32>(n->key) >> 8;
    if (layer > lastLayer) break;
    if (layer >= firstLayer) dirty_.AddRect(&n->rect);
  }
  for (u32 layer = firstLayer; layer <= lastLayer && layer < kLayers; ++layer)
    if (TestBit(lostLayers_, layer)) dirty_.AddRect(nullptr);
}

void FrameStack::TrimFrames(u32 keep) {
  while (frames_.size() > keep) {
    delete frames_.back();
    frames_.pop_back();
  }
}

u32 FrameStack::BeginDrawPass(u32 layer) {
  if (state_ != kIdle || frames_.empty()) return 1;
  if (flags_ & kFlagCapture) {
    for (i32 i = static_cast<i32>(std::min<size_t>(topIndex_, frames_.size() - 1)); i >= 0; --i) {
      if (frames_[i]->layer <= captureLevel_) {
        CopySurface(&work_, frames_[i]->Resolve());
        break;
      }
    }
    const u32 captured = captureLevel_ >= 255 ? 255 : captureLevel_ + 1;
    work_.layer = static_cast<u8>(captured);
    flags_ &= ~kFlagCapture;
    if (captureTask_) {
      const u32 order = captureTask_->GetDrawPriority() & 0xFFFFFF;
      SetTaskDrawPriority(captureTask_, GameTask::MakeDrawPriority(captured, order));
      captureTask_ = nullptr;
    }
  }
  TrimFrames(std::max(currentIndex_ + 1, minFrames_));
  captureLevel_ = 255;
  frames_[0]->layer = static_cast<u8>(layer);
  if (CurrentFrameNeedsRedraw()) frames_[0]->GetMosaicAreas().Clear();
  return 0;
}

u32 FrameStack::ChangeLayer(u32 layer) {
  if (state_ != kIdle || layer >= kLayers) {
    TRACE_ERROR();
    return 1;
  }
  const bool above = backdropLayer_ >= 0 && static_cast<u32>(backdropLayer_) <= layer;
  const u32 newIndex = currentIndex_ + 1;
  if (newIndex > kMaxFrames) {
    TRACE_ERROR();
    return 2;
  }
  if (frames_.size() <= newIndex) {
    FrameSurface* f = NewFrame();
    if (!f) {
      TRACE_ERROR();
      return 2;
    }
    frames_.push_back(f);
  }
  i32 candidate = backdropLayer_ == static_cast<i32>(layer) ? static_cast<i32>(newIndex)
                                                            : static_cast<i32>(currentIndex_);
  currentIndex_ = newIndex;
  FrameSurface* f = frames_[currentIndex_];

  u32 reason = 0xFFFFFFFFu;
  if (f->layer != layer) {
    reason = kSubOtherLayer;
    f->layer = static_cast<u8>(layer);
    LowerDirty(layer);
  }
  if (static_cast<i32>(currentIndex_) == prevBackdropIndex_ && !above) {
    reason = kSubNoLongerBackdrop;
    prevBackdropIndex_ = -1;
    LowerDirty(layer);
  }
  if (above && backdropIndex_ < 0) {
    backdropIndex_ = candidate;
    // A new backdrop frame: everything from it upward is drawn afresh.
    if (backdropIndex_ != prevBackdropIndex_) {
      reason = kSubAliasChanged;
      LowerDirty(frames_[backdropIndex_]->layer);
    }
  }
  // The alias this frame takes now; a change from the last pass recomposes it.
  FrameSurface* alias = backdropIndex_ >= 0 && static_cast<i32>(currentIndex_) != backdropIndex_
                            ? frames_[backdropIndex_]
                            : nullptr;
  if (f->alias != alias) {
    if (f->alias) LowerDirty(f->alias->layer);
    reason = kSubAliasChanged;
    LowerDirty(layer);
  }
  if (reason != 0xFFFFFFFFu) {
    Invalidate(layer, nullptr, reason, "frame stack");
    dirty_.AddRect(nullptr);
    BuildUpdateList();
  }
  Compose();
  return 0;
}

void FrameStack::Compose() {
  FrameSurface* f = frames_[currentIndex_];
  const FrameUpdateList* list = GetUpdateList();
  if (list && list->count == 0) return;
  if (backdropIndex_ >= 0 && static_cast<i32>(currentIndex_) != backdropIndex_) {
    f->alias = frames_[backdropIndex_];
  } else {
    FrameSurface* below = frames_[currentIndex_ - 1]->Resolve();
    const Rect whole{0, 0, width_, height_};
    BlendBltList(f, nullptr, 0, nullptr, 0, 0, below, nullptr, 0, &whole, 256, kBlendCopy, nullptr, list);
    f->GetMosaicAreas().Copy(&below->GetMosaicAreas(), nullptr);
    f->alias = nullptr;
  }
  flags_ |= kFlagUpdates;
}

u32 FrameStack::EndDrawPass() {
  if (state_ != kIdle) return 1;
  TrimFrames(std::max(currentIndex_ + 1, minFrames_));
  FrameSurface* top = GetFrame(currentIndex_);
  CDDS* picture = top ? top->Resolve() : nullptr;
  BuildUpdateList();
  presentWhole_ = dirty_.IsWhole() || currentIndex_ != topIndex_ || picture != lastPicture_;
  lastPicture_ = picture;
  passEnded_ = true;
  topIndex_ = currentIndex_;
  currentIndex_ = 0;
  prevBackdropIndex_ = backdropIndex_;
  return 0;
}

const FrameUpdateList* FrameStack::GetPresentList() const {
  return passEnded_ && !presentWhole_ ? &updates_ : nullptr;
}
