// The frame's present step over the compositor: the finished picture is
// copied to the back surface (only the changed rectangles while the picture
// is the same frame as last time) and the back surface is shown. How it is
// shown (windowed copy, flip, squeezed full screen) belongs to the window's
// show step; without one the back surface is drawn onto the primary surface
// at (0, 0).
#pragma once
#include "Game/FrameStack.h"
#include "Game/MainFrame.h"
#include "LibApp/Peer.h"

// Shows the back surface; rects null = the whole picture changed.
class FrameShow {
 public:
  virtual ~FrameShow() = default;
  virtual void Show(CDDS* back, CDDS* primary, const Rect* rects, u32 count) = 0;
};

class ShowOnPrimary : public FrameShow {
 public:
  void Show(CDDS* back, CDDS* primary, const Rect* rects, u32 count) override;
};

// The present step of the frame over the program's compositor.
class FrameStackPresenter : public FramePresenter {
 public:
  void Present() override;
};

// The surfaces the display set-up made (null for none: nothing is
// presented) and the show step, held by the engine context.
struct PresentState {
  CDDS* back = nullptr;
  CDDS* primary = nullptr;
  Peer<FrameShow, ShowOnPrimary> show;
  FrameStackPresenter presenter;
};
PresentState& GetPresentState();
CDDS* GetPresentBackSurface();

// The present step itself.
void PresentFrameStack();
// Makes the frame stack's present the frame driver's presenter.
void InstallFrameStackPresent();

// The program's compositor (800x600, 6 frames kept, 40 rectangles) over the
// drawing device, installed with its present step; 0 or the compositor's
// error code. The display set-up creates the device and the surfaces first.
u32 CreateProgramFrameStack();
void DestroyProgramFrameStack();
