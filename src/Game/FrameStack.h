// The layered frame compositor. Tasks draw in ascending layer order; each
// layer change pushes a frame that starts as a copy of the one below, and
// frames persist between game frames, so only the invalidated rectangles are
// copied and redrawn. From an opaque backdrop layer upward every layer draws
// into one frame. The top frame of the last pass is the finished picture.
#pragma once
#include <vector>

#include "Game/FrameCompositor.h"
#include "LibDx/DDS.h"
#include "LibGame/DirtyArea.h"
#include "LibGame/RectNodeList.h"

class GameTask;

// A frame of the stack: the layer it holds and, when it draws into another
// frame (the backdrop frame), that frame.
class FrameSurface : public CDDS {
 public:
  static constexpr i32 kMosaicPool = 20;
  FrameSurface* Resolve() { return alias ? alias : this; }
  bool Create(i32 width, i32 height, u32 caps);

  u8 layer = 0;
  FrameSurface* alias = nullptr;
};

class FrameStack : public FrameCompositor {
 public:
  enum : u32 { kNotCreated = 0, kExecuting = 1, kDrawing = 2, kIdle = 3 };
  enum : u32 { kFlagCapture = 0x1, kFlagUpdates = 0x2 };
  static constexpr u32 kMaxFrames = 255;
  static constexpr u32 kLayers = 256;

  FrameStack() = default;
  ~FrameStack() override;
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  virtual CDDS* GetCurrentFrameSurface();
  virtual CDDS* GetFrameSurface(u32 index);
  virtual CDDS* GetDrawingSurface();
  virtual CDDS* GetDrawTarget();
  virtual i32 GetCurrentFrameIndex();
  virtual FrameSurface* GetWorkSurface();
  virtual void RequestCapture();
  virtual void SetCaptureLevel(u32 layer);
  virtual bool CurrentFrameNeedsRedraw();
  bool LayerNeedsRedraw(u32 layer) override;
  u32 Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name) override;
  u32 GetWidth() override { return static_cast<u32>(width_); }
  u32 GetHeight() override { return static_cast<u32>(height_); }
  virtual void SetCaptureTask(GameTask* task);
  void SetBackdropLayer(u32 layer) override;
  bool HasUpdates() override { return (flags_ & kFlagUpdates) != 0; }
  const FrameUpdateList* BuildUpdateList() override;
  const FrameUpdateList* GetUpdateList() override;

  // 0, or 1 (a size of 0 or no rectangles), 2 (frames), 3 (work surface),
  // 4 (dirty area), 5 (rectangle array), 6 (rectangle nodes).
  u32 Create(u32 width, u32 height, u32 frameCount, u32 rectCapacity);
  void Release();
  void Reset() override;
  u32 BeginTaskExecute() override;
  u32 EndTaskExecute() override;
  u32 BeginTaskDraw() override;
  u32 EndTaskDraw() override;
  u32 BeginDrawPass(u32 layer) override;
  u32 ChangeLayer(u32 layer) override;
  u32 EndDrawPass() override;
  void CollectDirtyRects(u32 firstLayer, u32 lastLayer) override;

  // What changed on the finished picture since the last pass: null when the
  // whole picture must be presented (the top frame changed, everything was
  // redrawn, or no pass ran in this frame).
  const FrameUpdateList* GetPresentList() const;

  u32 GetState() const { return state_; }
  u32 GetFlags() const { return flags_; }
  u32 GetFrameCount() const { return static_cast<u32>(frames_.size()); }
  u32 GetTopFrameIndex() const { return topIndex_; }
  u32 GetLowestDirtyLayer() const { return lowestDirty_; }
  FrameSurface* GetFrame(u32 index) const { return index < frames_.size() ? frames_[index] : nullptr; }
  const DirtyArea& GetDirtyArea() const { return dirty_; }
  const RectNodeList& GetRing() const { return ring_; }

 private:
  FrameSurface* NewFrame();
  void TrimFrames(u32 keep);
  void SwapDrawView(FrameSurface* frame);
  void Compose();
  void MarkDirty(u32 layer);
  void LowerDirty(u32 layer) {
    if (layer < lowestDirty_) lowestDirty_ = layer;
  }

  u32 state_ = kNotCreated;
  u32 flags_ = 0;
  u32 minFrames_ = 0;
  u32 dirtyLayers_[kLayers / 32] = {};
  u32 lostLayers_[kLayers / 32] = {};  // layers whose invalidation found no node
  u32 lowestDirty_ = 255;
  std::vector<FrameSurface*> frames_;
  CDDS drawView_;
  FrameSurface work_;
  i32 width_ = 0;
  i32 height_ = 0;
  u32 caps_ = 0;
  u32 currentIndex_ = 0;
  u32 topIndex_ = 0;
  u32 captureLevel_ = 255;
  u32 drawingIndex_ = 0;
  i32 backdropLayer_ = -1;
  i32 backdropIndex_ = -1;
  i32 prevBackdropIndex_ = -1;
  GameTask* captureTask_ = nullptr;
  RectNodeList ring_;
  DirtyArea dirty_;
  FrameUpdateList updates_{0, {0, 0, 0, 0}, nullptr};
  std::vector<Rect> rects_;
  // The finished picture of the last pass, to tell a partial present from a whole one.
  bool passEnded_ = false;
  bool presentWhole_ = true;
  CDDS* lastPicture_ = nullptr;
};

// The program's one compositor (the task system's frame stack; also the
// utilities' and the controller's compositor).
FrameStack* GetFrameStack();
