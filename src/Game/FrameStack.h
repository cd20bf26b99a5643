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
  bool stale = false;  // written ahead for a layer change that never came: recomposed whole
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
  u32 GetWidth() override { return static_cast<u32>(m_width); }
  u32 GetHeight() override { return static_cast<u32>(m_height); }
  virtual void SetCaptureTask(GameTask* task);
  void SetBackdropLayer(u32 layer) override;
  bool HasUpdates() override { return (m_flags & kFlagUpdates) != 0; }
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
  u32 ChangeLayerCovered(u32 layer) override;
  // While a task draws on a layer pushed covered: the frame below, which was
  // not copied up; null when the draw target already holds what lies below.
  CDDS* GetCoverSource() const;
  // While a task draws: the next frame up, into which it may copy rows of the
  // frame being drawn that nothing on this layer changes any more, ahead of
  // the layer change that copies them there; null when there is none to
  // write (not made yet, or frames draw into a backdrop frame).
  CDDS* GetFrameAhead();
  // What was copied ahead: the update list's rectangles (areas) hold in the
  // frame ahead what they hold in the frame being drawn, and stay so; the
  // layer change then copies only the rest of its update list.
  void NoteCopiedAhead(const AreaList* areas);
  u32 EndDrawPass() override;
  void CollectDirtyRects(u32 firstLayer, u32 lastLayer) override;

  // What changed on the finished picture since the last pass: null when the
  // whole picture must be presented (the top frame changed, everything was
  // redrawn, or no pass ran in this frame).
  const FrameUpdateList* GetPresentList() const;

  u32 GetState() const { return m_state; }
  u32 GetFlags() const { return m_flags; }
  u32 GetFrameCount() const { return static_cast<u32>(m_frames.size()); }
  u32 GetTopFrameIndex() const { return m_topIndex; }
  u32 GetLowestDirtyLayer() const { return m_lowestDirty; }
  // The eight words of the dirty-layer set.
  const u32* GetDirtyLayerWords() const { return m_dirtyLayers; }
  FrameSurface* GetFrame(u32 index) const { return index < m_frames.size() ? m_frames[index] : nullptr; }
  const DirtyArea& GetDirtyArea() const { return m_dirty; }
  const RectNodeList& GetRing() const { return m_ring; }

 private:
  FrameSurface* NewFrame();
  void TrimFrames(u32 keep);
  void SwapDrawView(FrameSurface* frame);
  u32 PushLayer(u32 layer, bool covered);
  void Compose(bool covered, bool ahead);
  void CopyOutsideAhead(FrameSurface* f, CDDS* below, const FrameUpdateList* list);
  void DropFrameAhead();
  void MarkDirty(u32 layer);
  void LowerDirty(u32 layer) {
    if (layer < m_lowestDirty) m_lowestDirty = layer;
  }

  u32 m_state = kNotCreated;
  u32 m_flags = 0;
  u32 m_minFrames = 0;
  u32 m_dirtyLayers[kLayers / 32] = {};
  u32 m_lostLayers[kLayers / 32] = {};  // layers whose invalidation found no node
  u32 m_lowestDirty = 255;
  std::vector<FrameSurface*> m_frames;
  CDDS m_drawView;
  FrameSurface m_work;
  i32 m_width = 0;
  i32 m_height = 0;
  u32 m_caps = 0;
  u32 m_currentIndex = 0;
  u32 m_topIndex = 0;
  u32 m_captureLevel = 255;
  u32 m_drawingIndex = 0;
  i32 m_backdropLayer = -1;
  i32 m_backdropIndex = -1;
  i32 m_prevBackdropIndex = -1;
  GameTask* m_captureTask = nullptr;
  FrameSurface* m_coverSource = nullptr;  // the frame below a layer pushed covered
  i32 m_aheadIndex = -1;                  // a frame written ahead in this pass
  bool m_aheadNoted = false;              // and what was written (m_aheadRects, or everything)
  bool m_aheadWhole = false;
  std::vector<Rect> m_aheadRects;
  RectNodeList m_ring;
  DirtyArea m_dirty;
  FrameUpdateList m_updates{0, {0, 0, 0, 0}, nullptr};
  std::vector<Rect> m_rects;
  // The finished picture of the last pass, to tell a partial present from a whole one.
  bool m_passEnded = false;
  bool m_presentWhole = true;
  CDDS* m_lastPicture = nullptr;
};

// The program's one compositor (the task system's frame stack; also the
// utilities' and the controller's compositor).
FrameStack* GetFrameStack();
