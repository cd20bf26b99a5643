/*
 * Runs one small animation at a time on a picture item, with an optional glow beside it. Update
 * calls the step that state selects; the steps write position, opacity or the blink flag, and a
 * refreshed rectangle raises rectChanged. Draw paints from the same fields and clears that flag,
 * so an owner has to read it between Update and Draw. State 1 leads to 2 and state 3 to 4, while
 * 2, 4 and 5 end in 0, idle.
 */
#include "Game/Game/SubModeCommon/ChocoItemA.h"

#include "LibApp/Random.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"

namespace {
// The glow is drawn about 1.3 times the item's size.
constexpr i32 kGlowScale = 0x14CCC;
}  // namespace

bool ChocoItemA::SetPosition(const Point* point) {
  if (!point) {
    TRACE_ERROR();
    return false;
  }
  x = point->x;
  y = point->y;
  return true;
}

bool ChocoItemA::SetSize(i32 w, i32 h) {
  if (w < 1 || h < 1) return false;
  width = w;
  height = h;
  return true;
}

bool ChocoItemA::SetPicture(CDDS* surface, i32 sx, i32 sy) {
  picture = surface;
  sourceX = sx;
  sourceY = sy;
  return true;
}

// The fade starts from the item's present opacity and position, so set those first. Kind is
// recorded beside state 5 because Stop uses it to find the end values.
bool ChocoItemA::StartMoveFade(const Point& target, i32 targetOpacity, u32 delayMs, u32 durationMs) {
  kind = kKindMoveFade;
  SetState(5);
  fade.aStart = opacity;
  fade.bStart = x;
  fade.cStart = y;
  fade.aEnd = targetOpacity;
  fade.bEnd = target.x;
  fade.cEnd = target.y;
  fade.Start(delayMs, durationMs);
  fade.Update(0);
  return true;
}

void ChocoItemA::Stop() {
  // Goes by kind rather than state, so one case serves both the blink and the drop after it. An
  // item without an animation keeps its place and just becomes idle.
  switch (kind) {
    case kKindSwing: {
      swing.Stop();
      Point p{};
      swing.GetPosition(&p);
      x = p.x;
      y = p.y;
      break;
    }
    case kKindBlinkDrop:
      blink.Stop();
      y = dropTarget;
      break;
    case kKindMoveFade:
      fade.Finish();
      opacity = fade.aEnd;
      x = fade.bEnd;
      y = fade.cEnd;
      break;
    default:
      break;
  }
  SetState(0);
  UpdateRect();
}

void ChocoItemA::UpdateRect() {
  rect.left = x + offsetX;
  rect.top = y + offsetY;
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  rectChanged = 1;
}

// A number above 5 is ignored and the old state stays.
void ChocoItemA::SetState(u32 s) {
  if (s <= 5) state = s;
}

void ChocoItemA::Update(u32 elapsedMs) {
  if (flags & kGlow) {
    glowCountdown -= static_cast<i32>(elapsedMs);
    if (glowCountdown <= 0) {
      // The next change comes at most 109 ms later, with a level of at most 127 out of 256.
      // UpdateRect is called although nothing moved, because its flag is what makes the owner
      // redraw.
      glowCountdown = 10 + static_cast<i32>(EngineRandom() % 100);
      glowLevel = static_cast<i32>(EngineRandom() % 128);
      UpdateRect();
    }
  }
  switch (state) {
    case 1: StepDelay(elapsedMs); break;
    case 2: StepSwing(elapsedMs); break;
    case 3: StepBlink(elapsedMs); break;
    case 4: StepDrop(elapsedMs); break;
    case 5: StepFade(elapsedMs); break;
    default: break;
  }
}

void ChocoItemA::StepDelay(u32 ms) {
  delay -= static_cast<i32>(ms);
  if (delay <= 0) SetState(2);
}

void ChocoItemA::StepSwing(u32 ms) {
  const bool settled = swing.Step(ms);
  x = swing.currentX;
  y = swing.currentY;
  UpdateRect();
  if (settled) {
    kind = kKindNone;
    SetState(0);
  }
}

void ChocoItemA::StepBlink(u32 ms) {
  const u32 bits = blink.Step(ms);
  if (bits & BlinkCounter::kHalfEnded) {
    UpdateRect();
    showNormal = (bits & BlinkCounter::kOddHalf) ? 1 : 0;
  }
  if (bits & BlinkCounter::kFinished) {
    // The last half may have left the picture switched off, so it is put back before the drop
    // begins.
    showNormal = 1;
    SetState(4);
  }
}

void ChocoItemA::StepDrop(u32 ms) {
  const float dt = static_cast<float>(ms) * 0.001f;
  // Position moves with the old velocity before that grows: at velocity 100 and acceleration 500,
  // a 16 ms step adds 1.6 to the position and raises the velocity to 108. dropPosition keeps the
  // fraction that y loses.
  dropPosition += dropVelocity * dt;
  dropVelocity += dropAcceleration * dt;
  if (dropVelocity > dropMaximum) dropVelocity = dropMaximum;
  y = static_cast<i32>(dropPosition);
  UpdateRect();
  if (y >= dropTarget) {
    kind = kKindNone;
    SetState(0);
  }
}

void ChocoItemA::StepFade(u32 ms) {
  fade.Update(ms);
  opacity = fade.aCurrent;
  x = fade.bCurrent;
  y = fade.cCurrent;
  UpdateRect();
  if (fade.GetState() == FadeTimer::kDone) {
    kind = kKindNone;
    SetState(0);
  }
}

bool ChocoItemA::Draw(CDDS* target, const FrameUpdateList* updates) {
  prevRect = rect;
  rectChanged = 0;
  if (!picture) return false;
  // The strip has one row per picture state and a second column for lit items. A lit 103 x 34 item
  // in state 1 with source 0, 0 takes the piece from 103, 34 to 206, 68. While blinked off, row 2
  // is shown.
  const u32 row = showNormal ? pictureState : 2;
  const i32 left = sourceX + (lit ? width : 0);
  const i32 top = sourceY + static_cast<i32>(row) * height;
  const Rect piece{left, top, left + width, top + height};
  const i32 drawX = x + offsetX, drawY = y + offsetY;
  BlendBltList(target, nullptr, 0, nullptr, drawX, drawY, picture, picture->GetAlpha(),
               static_cast<i32>(picture->GetAlphaPitch()), &piece, opacity, blendMode, nullptr, updates);
  if ((flags & kGlow) && (row == 1 || row == 2)) {
    const i32 centreX = drawX + width / 2, centreY = drawY + height / 2;
    // Centre and scale are in 1/65536 units, so 65536 is one pixel or full size. The glow weakens
    // with the item: level 100 at opacity 128 gives 50.
    BlendBltTransformList(target, nullptr, picture, picture->GetAlpha(), static_cast<i32>(picture->GetAlphaPitch()),
                          &piece, glowLevel * opacity / 256, kBlendDissolve, centreX * 65536, centreY * 65536,
                          kGlowScale, kGlowScale, 0, updates);
  }
  return true;
}
