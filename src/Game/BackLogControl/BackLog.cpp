/*
 * Shows the story's past messages as a task of its own, with a scroll bar, a close button and
 * voice replay. BackLogInit makes the history and checks the art, and BackLogOpen then pushes a
 * task whose work is a BackLogWork. The task steps from OpeningStep (snapshot and cross-fade) to
 * SecondStep (the drawing tasks) and, after the transition, to MainStep, which runs Update until
 * something asks to close. Input only changes state in the work and invalidates the content task;
 * DrawContent later brings the text fields up to date and paints them.
 */
#include "Game/BackLogControl/BackLog.h"

#include <algorithm>
#include <new>

#include "Game/BackLogControl/TextHistory.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EngineContext.h"
#include "Game/FrameSurfaces.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/GuiElement.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Trace.h"
#include "LibDx/DDS.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"

namespace {

constexpr u32 kLeftButton = 0x01, kRightButton = 0x02, kDecideKey = 0x80, kCancelKey = 0x100, kHistoryKey = 0x1000;
constexpr u32 kWhite = 0xFFFFFF, kVoicedColour = 0x80FFFF;
constexpr u32 kArtFrames = 6;
constexpr i32 kRowX = 67, kRowY = 54, kRowStep = 30, kBandTop = 44, kBandRight = 607;
constexpr i32 kArrowW = 18, kArrowH = 22, kThumbW = 18, kThumbCellH = 508, kCloseW = 52, kCloseH = 28;

Picture004& Art() { return GetScreenArtState().backLogArt; }

// Null also when ~BackLogWork has detached itself from a drawing task, so each step tests the
// result.
BackLogWork* WorkOf(GameTask* task) { return task ? static_cast<BackLogWork*>(task->GetWork()) : nullptr; }

i32 EtaFailed() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "ETA_FAILED\n");
  return -1;
}

i32 Nothing(GameTask*) { return 0; }

void StopVoice() {
  if (IsVoicePlaying(0)) VoiceCommand(0, 0, 0, false, 100);
}

// The look is the column DrawContent cuts from the part's art: 0 at rest, 1 entered, 2 pressed.
// The bound keeps other part numbers out of m_partLooks; their events still cause a redraw.
bool PartLookStep(u32 event, u32 part, void* context) {
  auto* work = static_cast<BackLogWork*>(context);
  if (part < 5) {
    switch (event) {
      case kScrollEventEnter:
        work->m_partLooks[part] = 1;
        RequestSystemSe(0);
        break;
      case kScrollEventPress:
        work->m_partLooks[part] = 2;
        break;
      case kScrollEventLeft:
      case kScrollEventEnd:
        work->m_partLooks[part] = 0;
        break;
      default:
        break;
    }
  }
  work->InvalidateContent();
  return true;
}

bool CloseButtonStep(u32 event, const ButtonRecord* button, void* context) {
  auto* work = static_cast<BackLogWork*>(context);
  switch (event) {
    case kButtonEventFocus:
      work->m_closeLook = 1;
      RequestSystemSe(0);
      break;
    case kButtonEventPress:
      work->m_closeLook = 2;
      break;
    case kButtonEventLeft:
    case kButtonEventBlur:
      work->m_closeLook = 0;
      break;
    case kButtonEventClick:
    case kButtonEventDecide:
      // Only raises the flag. The task is ended by MainStep, once Update has returned.
      work->m_closeFlag = true;
      work->m_closeLook = 2;
      RequestSystemSe(2);
      break;
    default:
      break;
  }
  if (button) work->InvalidateContent();
  return true;
}

i32 DrawBackground(GameTask*) {
  BlitArtFrame(Art().GetFrame(0), 0, 0, GetSystemInf().GetWindowOpacity());
  BlitArtFrame(Art().GetFrame(1), 0, 0, 256);
  return 0;
}

i32 DrawContent(GameTask* task) {
  if (BackLogWork* work = WorkOf(task)) work->DrawContent();
  return 0;
}

i32 MainStep(GameTask* task) {
  BackLogWork* work = WorkOf(task);
  if (!work) return EtaFailed();
  work->Update();
  // Update runs first, so a flag it raises closes the backlog in the same frame. The right button
  // is tested only here.
  if ((g_InputPlus().GetPressed() & kRightButton) || work->m_closeFlag) {
    task->SetFlags(0);
    task->CallAliveCallback(0);
    RequestSystemSe(4);
    StopVoice();
  }
  return 0;
}

i32 SecondStep(GameTask* task) {
  BackLogWork* work = WorkOf(task);
  if (!work) return EtaFailed();
  if (!CreateScreenDrawTask(&work->m_background, work, GameTask::MakeDrawPriority(0, 1), DrawBackground) ||
      !CreateScreenDrawTask(&work->m_content, work, GameTask::MakeDrawPriority(254, 0), DrawContent)) {
    TRACE_ERROR();
    return EtaFailed();
  }
  // The snapshot was taken by the step before; dimming it now sets the old scene back behind the
  // log.
  if (work->m_snapshot) {
    if (auto* snap = static_cast<ScreenSnapshotWork*>(work->m_snapshot->GetWork())) DimSurface(&snap->surface);
    InvalidateTask(work->m_snapshot, nullptr);
  }
  // MainStep travels as the argument, so Update does not run before the transition step hands over
  // to it.
  task->SetAction(WaitForTransition, TaskArg(MainStep));
  return 0;
}

i32 OpeningStep(GameTask* task) {
  BackLogWork* work = WorkOf(task);
  if (!work || !BgCreateSnapshotTask(&work->m_snapshot)) return EtaFailed();
  // With the effect switched off the condition ends at its first half and the opening goes on
  // without a fade; only a fade that was wanted and failed is an error.
  if (GetSystemInf().GetScreenEffect(0) && !CrossFade(300, 0xFFFFFFFFu)) return EtaFailed();
  RequestSystemSe(3);
  task->SetAction(SecondStep, 0);
  return 0;
}

bool RootPushPending() {
  CTaskControler* controler = GetTaskControler();
  return controler && controler->HasPendingPush();
}

}  // namespace

BackLogWork::BackLogWork() {
  m_cachedDecoration = GetSystemInf().IsTextDecoration() ? 1 : 0;
  // -1 marks a field with no row in it. Zero would not do, since it would pass for row 0 already
  // rendered.
  std::fill(std::begin(m_fieldRows), std::end(m_fieldRows), -1);
}

BackLogWork::~BackLogWork() {
  // The drawing tasks may outlive the work within the releasing frame.
  for (GameTask* t : {m_snapshot, m_background, m_content}) {
    if (!t) continue;
    // The owner slots are members of this work, so a task that still held one would point into
    // freed memory.
    t->SetOwnerSlot(nullptr, -1);
    // The snapshot task has a work of its own type and keeps it; the other two point at this
    // object.
    if (t != m_snapshot) t->SetWork(nullptr);
  }
}

void BackLogWork::InvalidateContent() {
  // There is no content task before SecondStep, and a request made until then is simply dropped.
  if (m_content) InvalidateTask(m_content, nullptr);
}

bool BackLogWork::Init(TextHistory* history) {
  if (!history) {
    TRACE_ERROR();
    return false;
  }
  // Borrowed, not owned: the history must outlive this work.
  m_history = history;
  std::fill(std::begin(m_fieldRows), std::end(m_fieldRows), -1);
  m_windowX = m_windowY = 0;
  std::fill(std::begin(m_partLooks), std::end(m_partLooks), 0u);
  const i32 rows = static_cast<i32>(history->GetRowCount());
  m_scroll.SetOrigin(0, 0);
  m_scroll.SetVertical(true);
  m_scroll.SetBackArrowRect(746, 40, 746 + kArrowW, 40 + kArrowH);
  m_scroll.SetForwardArrowRect(746, 568, 746 + kArrowW, 568 + kArrowH);
  m_scroll.SetTrackRect(746, 62, 746 + kThumbW, 62 + kThumbCellH);
  m_scroll.SetPageLimited(true);
  m_scroll.SetThumbLength(15);
  m_scroll.SetRange(rows);
  m_scroll.SetPage(static_cast<i32>(kLines));
  // Opens on the newest rows. Range and page are set before this because the last position follows
  // from them. With fewer rows than kLines the argument is negative, while the drawing code casts
  // the position to u32 and so relies on it being at least 0.
  m_scroll.SetPosition(rows - static_cast<i32>(kLines));
  m_scroll.SetEventCallback(PartLookStep, this);
  m_scroll.Reset();
  m_close.SetOrigin(0, 0);
  ButtonRecord close;
  close.x = 680;
  close.y = 566;
  close.width = kCloseW;
  close.height = kCloseH;
  if (!m_close.AddButton(&close)) {
    TRACE_ERROR();
    return false;
  }
  m_close.SetEventCallback(CloseButtonStep, this);
  m_close.ResetFocus();
  m_closeLook = 0;
  // kNone matches no position, so the first DrawContent fills the fields, and until then Update
  // finds no line under the mouse.
  m_topRow = kNone;
  m_hoveredLine = kNone;
  m_highlightSerial = kNone;
  m_highlightVoice = 0;
  m_pendingVoice = 0;
  m_closeFlag = false;
  return true;
}

void BackLogWork::Update() {
  const InputPlus& in = g_InputPlus();
  const u32 pressed = in.GetPressed();
  const i32 mx = in.GetMouseX(), my = in.GetMouseY();
  // A click only stores the voice and stops the old one; the new one starts here in a later frame,
  // when nothing is playing any more. While it waits, the early return also holds back hovering,
  // closing keys and scrolling.
  if (m_pendingVoice) {
    if (IsVoicePlaying(0)) {
      // Waiting for the old voice to end: said once, not every frame.
      if (!m_waitTraced) TRACE_ERROR();
      m_waitTraced = true;
      return;
    }
    const u32 character = GetVoiceCharacter(m_pendingVoice);
    // Marked even if the settings mute this character and no voice is started.
    GetScreenHostHooks().MarkCharacterHeard(character);
    if (GetSystemInf().IsCharaVoiceOn(character))
      VoiceCommand(1, static_cast<i32>(GetVoiceNumber(m_pendingVoice)), character, false, 0);
    m_pendingVoice = 0;
    m_waitTraced = false;
  }
  const u32 rows = m_history->GetRowCount();
  u32 hovered = kNone;
  // m_topRow is the position the fields were last filled for, so the mouse is matched with the
  // rows on screen even if the bar has moved since.
  if (m_topRow != kNone && m_topRow < rows) {
    // Keeps the empty lines below the last row from being hit: with 12 rows and m_topRow 10, at
    // most two lines count.
    const u32 lines = std::min(rows - m_topRow, kLines);
    for (u32 i = 0; i < lines; ++i) {
      const i32 top = kBandTop + kRowStep * static_cast<i32>(i);
      if (mx >= kRowX && mx < kBandRight && my >= top && my < top + kRowStep) {
        hovered = i;
        break;
      }
    }
  }
  if (hovered != m_hoveredLine) InvalidateContent();
  m_hoveredLine = hovered;
  const TextHistoryEntry* entry = hovered != kNone ? m_history->GetRow(m_topRow + hovered) : nullptr;
  if (entry && entry->kind != TextHistoryEntry::kBlankRow) {
    // A value of 0 means the row has no voice, and a click on it does nothing.
    if ((pressed & (kLeftButton | kDecideKey)) && entry->value >= 1) {
      m_pendingVoice = entry->value;
      StopVoice();
    }
    Highlight(entry->serial, entry->value);
  } else {
    // A separator belongs to no message.
    Highlight(kNone, 0);
  }
  if (pressed & (kCancelKey | kHistoryKey)) {
    m_closeFlag = true;
    return;
  }
  const WheelAccumulator& wheel = g_WheelAccumulator();
  // Tested before the scroll bar gets the wheel, so the notch that reaches the end only scrolls
  // and the next one closes. A log shorter than a page counts as being at its end from the start:
  // 0 + 20 >= 12 for a page of 20 and 12 rows.
  if (GetSystemInf().IsWheelDownCloseLog() && m_scroll.GetPosition() + m_scroll.GetPage() >= m_scroll.GetRange() &&
      wheel.GetWheelNotches() < 0) {
    m_closeFlag = true;
    return;
  }
  const u32 keys = GetGuiInputBits();
  m_scroll.Input(mx, my, wheel.GetWheelNotches(), keys, wheel.GetScrollLines());
  // The button gets no wheel movement, and of the keys only bits 0 to 3 and bit 31; the scroll bar
  // above sees them all.
  m_close.Input(mx, my, 0, keys & 0x8000000Fu, wheel.GetScrollLines());
}

// Recolours by message, not by line: a message spread over rows 12 and 13 has one serial, so both
// change when either is hovered. Update calls this every frame, and an unchanged serial returns at
// once.
void BackLogWork::Highlight(u32 serial, u32 voice) {
  if (serial == m_highlightSerial) return;
  auto restyle = [&](u32 which, u32 colour) {
    if (which == kNone) return;
    for (u32 k = 0; k < kLines; ++k) {
      if (m_fieldRows[k] < 0) continue;
      const TextHistoryEntry* row = m_history->GetRow(static_cast<u32>(m_fieldRows[k]));
      if (!row || row->serial != which) continue;
      TextRestyle r;
      r.count = 0xFFFFFFFFu;
      r.style.colour = colour;
      r.mask = kRestyleColour;
      if (!m_fields[k].Restyle(&r)) TRACE_ERROR();
    }
  };
  // The old message goes back to white before the new one is coloured; kNone on either side
  // restyles nothing.
  restyle(m_highlightSerial, kWhite);
  restyle(serial, voice >= 1 ? kVoicedColour : kWhite);
  m_highlightSerial = serial;
  m_highlightVoice = voice;
  InvalidateContent();
}

// Row r is kept in field r % kLines, so rows that stay in view are not rendered again. Moving from
// position 10 to 11 renders only row 10 + kLines, which takes over the field row 10 had.
bool BackLogWork::FillFields() {
  const SystemInf& settings = GetSystemInf();
  const u8 antialias = settings.GetAntialias();
  const u8 decoration = settings.IsTextDecoration() ? 1 : 0;
  // Rows rendered with other settings would keep their old look.
  if (antialias != m_cachedAntialias || decoration != m_cachedDecoration)
    std::fill(std::begin(m_fieldRows), std::end(m_fieldRows), -1);
  const u32 position = static_cast<u32>(m_scroll.GetPosition());
  // Noted before rendering, so a row that fails is not tried again at every draw, only after the
  // position or a setting has changed.
  m_topRow = position;
  m_cachedAntialias = antialias;
  m_cachedDecoration = decoration;
  const u32 end = std::min(position + kLines, m_history->GetRowCount());
  GlyphStyle style;
  style.colour = kWhite;
  style.flags = kGlyphStyleShadow;
  style.quality = antialias;
  style.shadowDx = 2;
  style.shadowDy = 2;
  style.shadowColour = 0;
  style.shadowOpacity = decoration ? 256 : 0;
  for (u32 r = position; r < end; ++r) {
    TextField& field = m_fields[r % kLines];
    if (m_fieldRows[r % kLines] == static_cast<i32>(r)) continue;
    const TextHistoryEntry* row = m_history->GetRow(r);
    if (!row) break;
    field.Clear();
    field.SetSize(720, 20);
    field.SetPosition(0, 0);
    field.SetTextFlags(0);
    TextRun run;
    run.text = row->text.c_str();
    run.faceId = 0;
    run.height = 20;
    run.weight = 0;
    run.style = style;
    run.runFlags = 0;
    if (!field.SetText(&run)) {
      TRACE_ERROR();
      // Makes DrawContent pass over this field, which was cleared and has no valid text.
      m_fieldRows[r % kLines] = -1;
      return false;
    }
    // The ruby is applied to the field's text, so it has to follow SetText.
    row->ruby.Apply(&field, 0, 0, 0, 8, 0, style, 0);
    m_fieldRows[r % kLines] = static_cast<i32>(r);
  }
  return true;
}

void BackLogWork::DrawContent() {
  // The look picks the column: look 1 of an 18 pixel wide arrow is x 18 to 36.
  auto cell = [](u32 look, i32 w, i32 h) { return Rect{w * static_cast<i32>(look), 0, w * static_cast<i32>(look + 1), h}; };
  ScrollRect part;
  if (m_scroll.GetPartRect(1, &part)) BlitArt(Art().GetFrame(4), cell(m_partLooks[1], kArrowW, kArrowH), part.left, part.top, 256);
  if (m_scroll.GetPartRect(2, &part)) {
    const i32 length = m_scroll.GetThumbLength();
    const i32 look = static_cast<i32>(m_partLooks[2]);
    // The thumb is drawn in two pieces so that its lower edge survives at any length. For length
    // 100 the top 95 pixel rows of the cell come first, then its last five, 503 to 507, at 95
    // below the part's top.
    const i32 body = std::max(0, length - 5);
    BlitArt(Art().GetFrame(2), Rect{kThumbW * look, 0, kThumbW * (look + 1), body}, part.left, part.top, 256);
    BlitArt(Art().GetFrame(2), Rect{kThumbW * look, kThumbCellH - 5, kThumbW * (look + 1), kThumbCellH}, part.left,
            part.top + body, 256);
  }
  if (m_scroll.GetPartRect(0, &part)) BlitArt(Art().GetFrame(3), cell(m_partLooks[0], kArrowW, kArrowH), part.left, part.top, 256);
  BlitArt(Art().GetFrame(5), cell(m_closeLook, kCloseW, kCloseH), 680, 566, 256);
  const SystemInf& settings = GetSystemInf();
  const u32 position = static_cast<u32>(m_scroll.GetPosition());
  if (m_topRow != position || settings.GetAntialias() != m_cachedAntialias ||
      (settings.IsTextDecoration() ? 1 : 0) != m_cachedDecoration)
    FillFields();
  CDDS* target = GetDrawTarget();
  if (!target) return;
  const u32 end = std::min(position + kLines, m_history->GetRowCount());
  for (u32 r = position; r < end; ++r) {
    TextField& field = m_fields[r % kLines];
    // A field that failed to render, or still holds another row, is left out rather than drawn in
    // the wrong place.
    if (m_fieldRows[r % kLines] != static_cast<i32>(r)) continue;
    // The place depends on the scroll position, not on the field's index: row 12 at position 10 is
    // the third line, at y 114 plus the window's offset.
    field.SetPosition(m_windowX + kRowX, m_windowY + kRowY + kRowStep * static_cast<i32>(r - position));
    field.Draw(target, target->GetAlpha(), static_cast<i32>(target->GetAlphaPitch()), 256, 0, GetFrameUpdateList());
  }
}

bool BackLogInit() {
  BackLogRelease();
  // Checked now, decoded when the backlog first opens.
  if (!CheckWindowArt(&GetScreenArtState().backLogPending, nullptr, "wnd.arc", "LogWnd.4ag", kArtFrames)) {
    TRACE_ERROR();
    return false;
  }
  auto history = std::unique_ptr<TextHistory>(new (std::nothrow) TextHistory);
  if (!history || !history->SetRowLimit(500) || !history->SetRowBytes(72)) {
    TRACE_ERROR();
    return false;
  }
  // Handed over only when fully set up, so a failure above leaves no history behind.
  // Engine().backLog must exist by now.
  Engine().backLog->history = std::move(history);
  return true;
}

void BackLogRelease() {
  // Both parts of the context are tested, so this can run when either is absent.
  if (Engine().backLog) Engine().backLog->history.reset();
  if (Engine().screens) {
    GetScreenArtState().backLogPending = DeferredArt{};
    Art().Release();
  }
}

GameTask* BackLogOpen(GameTask** slot) {
  if (RootPushPending()) {
    TRACE_ERROR();
    return nullptr;
  }
  GameTask* task = CreateTask(slot, "");
  auto* work = new (std::nothrow) BackLogWork;
  // Either of the two may have failed; deleting a null pointer does nothing, so one branch covers
  // both.
  if (!task || !work) {
    delete work;
    delete task;
    TRACE_ERROR();
    return nullptr;
  }
  task->SetWork(work);
  task->SetReleaseCallback(ReleaseTaskWork);
  work->m_task = task;
  if (!DecodeWindowArt(&GetScreenArtState().backLogPending, &Art()) || !work->Init(GetTextHistory())) {
    // Detached first, so that the task does not reach for a deleted work when it is destroyed
    // itself.
    task->SetWork(nullptr);
    delete work;
    delete task;
    TRACE_ERROR();
    return nullptr;
  }
  task->SetPriority(0);
  task->SetDrawPriority(0);
  task->SetAction(OpeningStep, 0);
  // The task paints nothing itself; the two tasks made in SecondStep do.
  task->SetDrawAction(Nothing, 0);
  PushRootTask(task);
  StopVoice();
  return task;
}
