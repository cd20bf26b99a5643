/*
 * Plays the ending as a state machine: state 0 sets up, 2 loads the pictures, 4 plays the roll, 5
 * hides it, and 6 and 9 each run a closing fade before the task moves on to its continuation. Roll
 * takes the credit records one at a time and turns them into display items. Draw moves those items
 * by the clock and marks them finished; Roll tests them for its waits and removes the finished
 * ones. The waits for lines and pictures therefore end only if Draw keeps running.
 */
#include "Game/Game/Ending/GameEndingAction.h"

#include <algorithm>
#include <cstring>

#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameStack.h"
#include "Game/PictureById.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/FontTable.h"
#include "Game/TextControl/TextImage.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibGame/InputPlus.h"
#include "Platform/Clock.h"

namespace {

constexpr u32 kEndingMusic = 15;
constexpr u32 kCutShortButtons = 0x2102;  // right click, cancel, menu
constexpr u32 kClosingFadeMs = 500;
constexpr i32 kNameSize = 26, kHeadingSize = 16;
// 0xAARRGGBB
constexpr u32 kNameColour = 0xFFFFFFFFu, kHeadingColour = 0xFFA0C0FFu;
// Pixels a line climbs in kLineMs: 640 in 16000 ms is one pixel every 25 ms, from y 600 to y -40.
constexpr i32 kLineRise = 640;
constexpr i32 kLineWaitY = 559;  // a new line waits while one stands lower
// The rectangle the fade-in shrinks to, so the change to kShown makes no jump: 700 - 200 = 500
// across and 500 - 150 = 350 down.
constexpr Rect kPictureFrame{100, 50, 500, 350};

u32 Now() { return plat::GetTickMs(); }

// 0xAARRGGBB to the blitter's 0x00BBGGRR.
u32 ColourRef(u32 argb) { return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16); }

// Opacity 0..255 to the blitter's 0..256.
i32 Opacity(u32 level) { return static_cast<i32>(level) * 256 / 255; }

void FillBlack(CDDS* target, const Rect& rect, u32 level) {
  if (level == 0) return;
  BlendFillMask(target, nullptr, 0, &rect, 0, 0, 0, nullptr, 0, nullptr, Opacity(level), kBlendNormal, nullptr);
}

// A picture that does not load keeps its place in the roll as black.
std::unique_ptr<CDDS> LoadRollPicture(u32 id) {
  auto picture = std::make_unique<CDDS>();
  if (LoadBgPicture(picture.get(), id)) return picture;
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "ending : background %u not loaded, shown black", id);
  picture = std::make_unique<CDDS>();
  // The size does not matter, because Roll stretches the picture over the whole picture surface.
  // Null comes back only when even this small surface cannot be made.
  if (!picture->CreateSurface(8, 6, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) return nullptr;
  picture->Cls(0, nullptr);
  return picture;
}

}  // namespace

GameEndingAction::GameEndingAction() { SetName("GameEndingAction"); }

GameEndingAction::~GameEndingAction() {
  BgmCommand(0, 0, false, 100, 256);
  SetDrawEnabled(false);
  m_pictureSurface.Release();
  m_pictures.clear();
  m_items.clear();
}

bool GameEndingAction::RenderLine(CDDS* surface, const char* text, i32 size, u32 colour) {
  if (!surface || !text || size <= 0) return false;
  const i32 bytes = static_cast<i32>(std::strlen(text));
  // A line is measured in bytes, at half the type size each, so a two-byte character takes a full
  // size. Ten bytes at size 26 give (130 + 10) * 4 + 4 = 564 by 108.
  const i32 width = (bytes * size / 2 + 10) * 4 + 4, height = size * 4 + 4;
  // Only a surface without a size is created here; one that already has a size keeps it, and the
  // mask below is made to match.
  if (surface->GetWidth() == 0 &&
      (!surface->CreateSurface(width, height, DDSCAPS_SYSTEMMEMORY, kNoColorKey) || !surface->CreateAlpha(4))) {
    TRACE_ERROR();
    return false;
  }
  std::unique_ptr<plat::Font> font = FontTableCreateFont(0, size, false, 600);
  TextImage mask;
  if (!font || !mask.Create(static_cast<u32>(surface->GetWidth()), static_cast<u32>(surface->GetHeight())) ||
      !mask.SetTextAndRender(text, bytes, font.get(), 3, 0, 0)) {
    TRACE_ERROR();
    return false;
  }
  // Colour and alpha both start at zero, so only the pixels the mask fills become visible, and a
  // surface used before loses its old text.
  surface->Cls(0, nullptr);
  surface->FillAlpha(0);
  // Black at the four diagonal neighbours, then the colour between them: an outline.
  constexpr i32 kOffsets[5][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}};
  for (u32 i = 0; i < 5; ++i) {
    // The blitter wants red in the low byte: the heading colour 0xFFA0C0FF goes in as 0x00FFC0A0.
    const u32 fill = i < 4 ? 0 : ColourRef(colour);
    if (!BlendFillMask(surface, surface->GetAlpha(), static_cast<i32>(surface->GetAlphaPitch()), nullptr,
                       kOffsets[i][0], kOffsets[i][1], fill, mask.GetTopRow(), mask.GetPitch(), nullptr, 256,
                       kBlendNormal, nullptr)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

i32 GameEndingAction::Start() {
  SetDrawEnabled(true);
  if (!m_pictureSurface.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    TRACE_ERROR();
    return -1;
  }
  m_pictureSurface.Cls(0, nullptr);
  BgmCommand(1, kEndingMusic, false, 0, 256);
  m_nextRecord = 0;
  m_nextPicture = 0;
  // This is a copy, so the picture numbers written below do not reach the shared built-in roll. A
  // show-picture record beyond the seventeenth would keep picture 0.
  m_credits = BuiltInCredits();
  const u32* ids = EndingPictureIds(m_endingNumber);
  u32 picture = 0;
  for (CreditRecord& r : m_credits)
    if (r.kind == kCreditShowPicture && picture < kEndingPictures) r.pictureId = ids[picture++];
  SetState(2);
  return 0;
}

// Loads the pictures before the roll starts, one for each show-picture record and in the same
// order. Roll counts through m_pictures by position, so a picture left out would shift all the
// later ones; that is why a failed load is replaced by black.
i32 GameEndingAction::LoadPictures() {
  for (const CreditRecord& r : m_credits) {
    if (r.kind != kCreditShowPicture) continue;
    std::unique_ptr<CDDS> picture = LoadRollPicture(r.pictureId);
    if (!picture) {
      TRACE_ERROR();
      return -1;
    }
    m_pictures.push_back(std::move(picture));
  }
  m_current = m_credits.empty() ? CreditRecord{} : m_credits[0];
  m_nextRecord = 1;
  m_step = 0;
  if (GameTask* d = CreateDrawTask()) {
    d->SetDrawPriority(0xFE000000u);
    AddTask(0, d, true);
  }
  SetState(4);
  return 0;
}

// m_nextRecord is the index after the current record. Past the end the current record becomes a
// default one, whose kind is kCreditEnd, so a roll without an end record still closes.
void GameEndingAction::Advance() {
  m_current = m_nextRecord < m_credits.size() ? m_credits[m_nextRecord] : CreditRecord{};
  ++m_nextRecord;
}

bool GameEndingAction::IsTextBelow(i32 y) const {
  return std::any_of(m_items.begin(), m_items.end(),
                     [&](const DisplayItem& i) { return i.type == kTextLine && i.y > y; });
}

bool GameEndingAction::HasText() const {
  return std::any_of(m_items.begin(), m_items.end(), [](const DisplayItem& i) { return i.type == kTextLine; });
}

bool GameEndingAction::IsPictureFading() const {
  return std::any_of(m_items.begin(), m_items.end(), [](const DisplayItem& i) {
    return i.type == kPictureItem && (i.kind == kFadingIn || i.kind == kFadingOut);
  });
}

// Adds one line to the display list. The text is measured by the same byte count and size as in
// RenderLine, so ten bytes at size 26 start at 760 - 130 = 630.
bool GameEndingAction::StartLine(const CreditRecord& record) {
  const bool name = record.kind == kCreditName;
  const i32 size = name ? kNameSize : kHeadingSize;
  DisplayItem line;
  line.surface = std::make_unique<CDDS>();
  const char* text = record.text ? record.text : "";
  if (!RenderLine(line.surface.get(), text, size, name ? kNameColour : kHeadingColour)) return false;
  line.x = LineX(static_cast<u32>(std::strlen(text)), size);
  // 574 for a name and 584 for a heading. Both are lower than kLineWaitY, so the new line holds
  // back the next one even before Draw first moves it.
  line.y = 600 - size;
  line.start = Now();
  line.duration = kLineMs;
  line.type = kTextLine;
  line.kind = kScrolling;
  m_items.push_back(std::move(line));
  return true;
}

// Handles at most one record per call; a record that has to wait stays current and is tested again
// on the next call.
void GameEndingAction::Roll() {
  if (m_canCutShort && (g_dwButtonPressed() & kCutShortButtons)) {
    SetState(5);
    return;
  }
  if (drawTask) InvalidateTask(drawTask, nullptr);
  switch (m_current.kind) {
    case kCreditName:
    case kCreditHeading:
      // A line reaches y 559 after 41 pixels, just over 1000 ms after its start, so lines follow
      // each other about a second apart.
      if (IsTextBelow(kLineWaitY)) break;
      // A line that cannot be made is traced and skipped; the roll goes on without it.
      if (!StartLine(m_current)) TRACE_ERROR();
      Advance();
      break;
    case kCreditShowPicture: {
      if (m_nextPicture < m_pictures.size()) m_pictureSurface.Blt(nullptr, m_pictures[m_nextPicture].get(), nullptr, 0);
      ++m_nextPicture;
      DisplayItem picture;
      picture.start = Now();
      picture.duration = kPictureFadeMs;
      picture.type = kPictureItem;
      picture.kind = kFadingIn;
      // The picture goes in front of the list, so Draw paints it first and the text lines come out
      // on top.
      m_items.insert(m_items.begin(), std::move(picture));
      Advance();
      break;
    }
    case kCreditHidePicture: {
      auto it = std::find_if(m_items.begin(), m_items.end(), [](const DisplayItem& i) { return i.type == kPictureItem; });
      if (it != m_items.end()) {
        it->kind = kFadingOut;
        it->duration = kPictureFadeMs;
        it->start = Now();
      }
      Advance();
      break;
    }
    case kCreditWaitPictures:
      if (!IsPictureFading()) Advance();
      break;
    case kCreditWaitTime:
      // The start time is kept in the current record, which is a copy, so m_credits stays as it
      // was. Changing the kind makes sure the time is taken only once.
      m_current.spare = Now();
      m_current.kind = kCreditWaiting;
      break;
    case kCreditWaiting:
      // The unsigned difference stays right when the tick counter wraps round to zero.
      if (Now() - m_current.spare >= m_current.value) Advance();
      break;
    case kCreditWaitLines:
      if (!HasText()) Advance();
      break;
    case kCreditEnd:
    default:
      SetState(5);
      break;
  }
  // Draw only marks items as finished because it is walking the list at the time; they are taken
  // out here.
  m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const DisplayItem& i) { return i.kind == kFinished; }),
                m_items.end());
}

// Runs one step per call: start the cross-fade, change the background on the next call, then wait
// for the transition, which any command input stops. m_step is left at 2, so it must be set back
// to 0 before another run, as states 5 and 8 do.
bool GameEndingAction::ClosingFade() {
  if (m_step == 0) {
    CrossFade(kClosingFadeMs, 0xFFFFFFFFu);
    m_step = 1;
  } else if (m_step == 1) {
    BgSetPicture(0);
    m_step = 2;
  } else if (!IsTransitionRunning()) {
    return true;
  } else if (IsAnyCommandInput()) {
    StopTransition();
  }
  return false;
}

i32 GameEndingAction::Execute(GameTask*) {
  switch (state) {
    case 0:
      return Start();
    case 2:
      return LoadPictures();
    case 4:
      Roll();
      return 0;
    case 5:
      m_step = 0;
      // The roll stays on screen as it was until the fade covers it.
      if (drawTask) {
        drawTask->SetFlags(drawTask->GetFlags() & ~GameTask::kVisible);
        drawTask->CallVisibleCallback(0);
      }
      SetState(6);
      return 0;
    case 6:
      if (ClosingFade()) SetState(8);
      return 0;
    case 8:
      m_step = 0;
      SetState(9);
      return 0;
    case 9:
      if (!ClosingFade()) return 0;
      // SetContinuation must have been called by now; without a continuation the task ends in an
      // error.
      if (!m_continuation) {
        TRACE_ERROR();
        return -1;
      }
      SetNextAction(m_continuation, 0);
      return 0;
    default: {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "error.");
      return -1;
    }
  }
}

// Draws the picture with its top left corner fixed at (100, 50) while it shrinks and fades. Fading
// in takes it from 600x450 to 400x300, fading out from there to 200x150. Halfway in, at t = 1000,
// shrinkX is 100 and shrinkY 75, which gives 500x375 under black at level 128.
void GameEndingAction::DrawPicture(CDDS* target, DisplayItem& item, u32 now) {
  const u32 t = std::min(now - item.start, kPictureFadeMs);
  const u32 level = t * 255 / kPictureFadeMs;
  const u32 duration = item.duration ? item.duration : 1;
  const i32 shrinkX = static_cast<i32>(t * 800 / duration / 4), shrinkY = static_cast<i32>(t * 600 / duration / 4);
  switch (item.kind) {
    case kFadingIn: {
      const Rect rect{100, 50, 100 + 600 - shrinkX, 50 + 450 - shrinkY};
      target->Blt(&rect, &m_pictureSurface, nullptr, 0);
      FillBlack(target, rect, 255 - level);
      // The level reaches 255 only at the full 2000 ms, since t is capped there, so the state
      // changes on the frame that shows the final size.
      if (level == 255) item.kind = kShown;
      break;
    }
    case kFadingOut: {
      const Rect rect{100, 50, 100 + 400 - shrinkX, 50 + 300 - shrinkY};
      target->Blt(&rect, &m_pictureSurface, nullptr, 0);
      FillBlack(target, rect, level);
      if (level == 255) {
        m_pictureSurface.Cls(0, nullptr);
        item.kind = kFinished;
      }
      break;
    }
    case kShown:
      target->Blt(&kPictureFrame, &m_pictureSurface, nullptr, 0);
      break;
    default:
      break;
  }
}

i32 GameEndingAction::Draw(GameTask*) {
  CDDS* target = GetFrameStack() ? GetFrameStack()->GetDrawTarget() : nullptr;
  if (!target) return 0;
  target->Cls(0, nullptr);
  const u32 now = Now();
  for (DisplayItem& item : m_items) {
    if (item.type == kPictureItem) {
      DrawPicture(target, item, now);
      continue;
    }
    CDDS* s = item.surface.get();
    const u32 t = now - item.start;
    if (item.kind == kScrolling) {
      const u32 duration = item.duration ? item.duration : 1;
      // The time is capped before the multiplication, which keeps the product at 10,240,000 or
      // less. The division rounds up, so the line has already moved one pixel after the first
      // millisecond.
      const u32 risen = std::min(t, duration) * kLineRise;
      item.y = 600 - static_cast<i32>((risen + duration - 1) / duration);
    }
    if ((item.kind == kScrolling || item.kind == kStill) && s)
      BlendBlt(target, nullptr, 0, nullptr, item.x, item.y, s, 0, 0, s->GetAlpha(), static_cast<i32>(s->GetAlphaPitch()),
               nullptr, 256, kBlendNormal, nullptr);
    if (item.kind == kScrolling && t >= item.duration) item.kind = kFinished;
  }
  return 0;
}
