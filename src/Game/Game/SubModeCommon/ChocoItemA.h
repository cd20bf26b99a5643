// The animated picture item behind every button and thumbnail of the
// sub-mode family: a piece of a picture strip at a position with an opacity
// and a picture state, one of a few small animations, and the rectangle it
// was last drawn in so that its owner invalidates exactly that area.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/BlinkCounter.h"
#include "LibGame/FadeTimer.h"

class CDDS;
class UIFItem;
struct FrameUpdateList;

class ChocoItemA {
 public:
  static constexpr u32 kGlow = 0x1;
  enum : u32 { kKindNone = 0, kKindSwing = 1, kKindBlinkDrop = 2, kKindMoveFade = 3 };

  bool SetPosition(const Point* point);
  bool SetSize(i32 w, i32 h);
  bool SetPicture(CDDS* surface, i32 sx, i32 sy);
  bool StartMoveFade(const Point& target, i32 targetOpacity, u32 delayMs, u32 durationMs);
  void Stop();
  bool IsIdle() const { return state == 0; }
  void UpdateRect();
  void Update(u32 elapsedMs);
  void SetState(u32 s);
  // Draws the piece of the picture state (limited to the update list when
  // one is given); false without a picture.
  bool Draw(CDDS* target, const FrameUpdateList* updates);

  Rect GetRect() const { return rect; }
  Rect GetPrevRect() const { return prevRect; }

  u32 flags = 0;
  CDDS* picture = nullptr;
  i32 sourceX = 0, sourceY = 0;
  i32 width = 0, height = 0;
  i32 x = 0, y = 0;
  i32 offsetX = 0, offsetY = 0;
  i32 opacity = 256;
  u8 blendMode = 0;
  i32 delay = 0;
  i32 dropTarget = 0;
  float dropAcceleration = 0;
  SwingMotion swing;
  float dropPosition = 0, dropVelocity = 0, dropMaximum = 0;
  BlinkCounter blink;
  FadeTimer fade;
  u32 pictureState = 0;
  u8 lit = 0;
  u32 state = 0;
  u32 kind = kKindNone;
  u8 rectChanged = 0;
  u8 showNormal = 1;
  Rect rect{0, 0, 0, 0};
  Rect prevRect{0, 0, 0, 0};
  i32 glowCountdown = 0;
  i32 glowLevel = 0;
  UIFItem* widget = nullptr;

 private:
  void StepDelay(u32 ms);
  void StepSwing(u32 ms);
  void StepBlink(u32 ms);
  void StepDrop(u32 ms);
  void StepFade(u32 ms);
};
