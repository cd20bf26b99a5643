/*
 * Appends pages of text to a text field and reveals them over time through a task's actions.
 * SetMessage has AddLines fill the field, copies the line lengths and starts TypingAction, which
 * feeds frame time to Advance. Advance moves the position held in m_typedLine and m_typedChars,
 * InvalidateTyped marks the newly shown glyphs, and DrawTyped draws up to that position. Finish
 * ends typing and hands the task to IdleAction. Create must come before SetMessage, which needs
 * its task and callbacks.
 */
#include "Game/TextControl/AdvText.h"

#include <algorithm>
#include <cstring>

#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/ProgramStrings.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/TextCharDefColor.h"
#include "Game/TextControl/TextFont.h"
#include "Game/TextControl/TextIndent.h"
#include "Game/TextControl/TextRuby.h"
#include "Game/TextControl/TextUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "LibApp/Trace.h"
#include "LibDx/DDS.h"

namespace {

constexpr u32 kAllChars = 0xFFFFFFFFu;

// The flag any tells whether into holds a rectangle yet; without it the zeroed start value would
// stretch the union to the origin. Empty rectangles are skipped.
void Unite(Rect* into, const Rect& r, bool* any) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!*any) {
    *into = r;
    *any = true;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// Right and bottom edges are exclusive: a rectangle ending at 10 does not overlap one starting at
// 10.
bool Overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

AdvText::~AdvText() { Destroy(); }

i32 AdvText::ReleaseWork(GameTask* task) {
  // The window owns the object: the task only forgets it.
  task->SetWork(nullptr);
  return 0;
}

bool AdvText::Create(u32 maxLines, u32 priority, u32 drawPriority, AdvTextStyleCallback style,
                     AdvTextDecorationCallback decoration, TextColourCallback colour, void* context,
                     const char* name) {
  return Create(maxLines, priority, drawPriority, nullptr, 0, style, decoration, colour, context, name);
}

void AdvText::EnableLinks(bool on) {
  if (UIFItem* item = m_field.GetInputItem()) item->Enable(on);
}

// A repeated call reuses the task while both priorities match. The task starts hidden and idle, so
// text shows only after SetVisible(true) and SetMessage. The colour callback is not checked for
// null here.
bool AdvText::Create(u32 maxLines, u32 priority, u32 drawPriority, UIFItem* inputParent, u16 itemId,
                     AdvTextStyleCallback style, AdvTextDecorationCallback decoration, TextColourCallback colour,
                     void* context, const char* name) {
  if (maxLines == 0 || !style || !decoration) {
    TRACE_ERROR();
    return false;
  }
  if (inputParent && !m_field.AttachItem(inputParent, itemId)) {
    TRACE_ERROR();
    return false;
  }
  m_field.SetPosition(m_x, m_y);
  m_lineLengths.clear();
  m_lineLengths.reserve(maxLines);
  m_drawTarget = GetDrawTarget();
  m_lineCount = m_typedLine = m_typedChars = m_carryMs = m_startDelay = 0;
  m_field.Clear();
  m_styleCallback = style;
  m_decorationCallback = decoration;
  m_context = context;
  m_field.SetColourCallback(colour, context);
  // CreateTask hands back a task already in the slot, so one with other priorities is killed first
  // to get a new one.
  if (m_task && (m_task->GetPriority() != priority || m_task->GetDrawPriority() != drawPriority)) {
    KillTaskAndSlot(m_task);
    m_task = nullptr;
  }
  GameTask* task = CreateTask(&m_task, name ? name : "");
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  task->SetWork(this);
  task->SetReleaseCallback(ReleaseWork);
  task->SetPriority(priority);
  task->SetDrawPriority(drawPriority);
  task->RemoveFlags(GameTask::kVisible);
  task->CallVisibleCallback(0);
  task->AddFlags(GameTask::kNoAutoInvalidate);
  task->SetAction(IdleAction, 0);
  task->SetDrawAction(DrawAction, 0);
  // Drawn by the controller in its layer, so the typed part reaches the frame.
  if (!task->IsLinked() && !AddTask(0, task, true)) {
    TRACE_ERROR();
    task->ClearSlot();
    delete task;
    m_task = nullptr;
    return false;
  }
  return true;
}

void AdvText::Destroy() {
  if (m_task) {
    // Cut the link before the kill, so that the task's callbacks can no longer reach an object
    // that may be in its destructor.
    m_task->SetWork(nullptr);
    KillTaskAndSlot(m_task);
    m_task = nullptr;
  }
  m_lineLengths.clear();
  m_lineCount = 0;
}

// Mode 0 types line after line, mode 1 shows everything on the first step, and mode 2 types all
// lines side by side with one shared count. Counting, drawing and invalidation read m_typedChars
// according to this mode.
bool AdvText::SetTypingMode(u8 mode) {
  if (mode >= 3) {
    TRACE_ERROR();
    return false;
  }
  m_typingMode = mode;
  return true;
}

bool AdvText::SetCharAlign(u32 value) {
  if (value & ~0x3Fu) {
    TRACE_ERROR();
    return false;
  }
  m_charAlign = static_cast<u8>(value);
  return true;
}

bool AdvText::IsTyping() const { return m_task && m_task->GetAction() == TypingAction; }

u32 AdvText::CountTypedChars() const {
  u32 n = 0;
  for (u32 i = 0; i < m_lineCount; ++i) {
    const u32 len = m_lineLengths[i];
    if (m_typingMode == 2)
      n += std::min(len, m_typedChars);
    else if (i < m_typedLine)
      n += len;
    else if (i == m_typedLine)
      n += std::min(len, m_typedChars);
  }
  return n;
}

bool AdvText::AddLines(const TextFontBase& base, const TextRunStyle& style, u32 lineCount, const PekTextRecord* lines,
                       u32 startLine, u32 startByte, const TextFont* fonts, const TextRuby* ruby,
                       const TextIndent* indents, const TextCharDefColor* colours) {
  m_field.SetLineSpace(style.lineSpacing);
  m_field.SetCharSpace(style.charSpacing);
  m_field.SetTextFlags(0);
  TextRun run;
  run.runFlags = m_charAlign & 0x3Fu;
  if (!m_decorationCallback(&run.style, &base, &style, m_context)) {
    TRACE_ERROR();
    return false;
  }
  run.faceId = style.faceId;
  run.height = style.fontSize;
  run.weight = style.weight;
  // Done after the decoration callback to override its colour. Only the first entry's category
  // counts, and it colours every line added by this call.
  if (colours && !colours->GetEntries().empty() && GetSystemInf().IsCharaColorOn())
    run.style.colour = static_cast<u32>(GetSystemInf().GetCharaColor(colours->GetEntries()[0].category, false));

  u32 skippedColumn = 0;
  char expanded[kExpandedTextSize];
  const char* hero1 = ProgramStrings[PS_HeroFamilyName];
  const char* hero2 = ProgramStrings[PS_HeroGivenName];
  for (u32 i = startLine; i < lineCount; ++i) {
    const char* bytes = lines[i].bytes;
    u32 length = lines[i].length;
    if (!bytes && length != 0) {
      TRACE_ERROR();
      return false;
    }
    // With length 10 and startByte 4, six bytes are left to add; an offset equal to the length
    // leaves none. Fonts, ruby and indents are placed by displayed column, so the display length
    // of the skipped bytes is kept for them.
    if (i == startLine && startByte != 0) {
      if (length < startByte) {
        SrcPos pos = SRCPOS;
        Trace(&pos, 0, "追加オフセットが範囲外です。\n:char=%u, offset=%u\n", length, startByte);
        return false;
      }
      const i32 shown = PekTextDisplayLength(bytes, startByte);
      skippedColumn = shown < 0 ? 0 : static_cast<u32>(shown);
      bytes += startByte;
      length -= startByte;
    }
    // The first line gets no line feed and so continues the text already in the field. With
    // startLine 1 and lineCount 3, only lines[2] is preceded by one.
    if (i != startLine) {
      TextRun feed = run;
      feed.text = "\n";
      if (!m_field.AddText(&feed)) {
        TRACE_ERROR();
        return false;
      }
    }
    ExpandNamePlaceholders(expanded, bytes ? bytes : "", static_cast<i32>(std::min<u32>(length, 1024)), hero1,
                           hero2);
    run.text = expanded;
    if (!m_field.AddText(&run)) {
      TRACE_ERROR();
      return false;
    }
  }
  const u16 line = static_cast<u16>(startLine), column = static_cast<u16>(skippedColumn);
  if (fonts && !fonts->Apply(&m_field, line, column, style, base)) {
    TRACE_ERROR();
    return false;
  }
  if (ruby) {
    GlyphStyle rubyStyle = run.style;
    rubyStyle.cellSize = style.rubySize;
    if (!ruby->Apply(&m_field, line, column, style.faceId, style.rubySize, 600, rubyStyle,
                     static_cast<u16>(m_lineCounter))) {
      TRACE_ERROR();
      return false;
    }
  }
  if (indents && !indents->Apply(&m_field, line, column)) {
    TRACE_ERROR();
    return false;
  }
  if (!m_field.Update()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Appends to the page without clearing it; a fresh page needs Clear first. Each failure returns
// before the task's action is changed, so typing does not start.
bool AdvText::SetMessage(u32 key, u32 lineCount, const PekTextRecord* lines, u32 startLine, u32 startByte,
                         u32 msPerChar, const TextFont* fonts, const TextRuby* ruby, const TextIndent* indents,
                         const TextCharDefColor* colours) {
  if (!m_task || lineCount == 0 || !lines) {
    TRACE_ERROR();
    return false;
  }
  m_field.SetPosition(m_x, m_y);
  m_field.SetCurrentLinkId(static_cast<i32>(key));
  TextFontBase base;
  TextRunStyle style;
  if (!m_styleCallback(&base, &style, m_context)) {
    TRACE_ERROR();
    return false;
  }
  if (startLine >= lineCount) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "追加オフセットが範囲外です。\n:line=%u, offset=%u\n", lineCount, startLine);
    return false;
  }
  if (!AddLines(base, style, lineCount, lines, startLine, startByte, fonts, ruby, indents, colours)) {
    TRACE_ERROR();
    return false;
  }
  const std::vector<LineBox>& boxes = m_field.GetLineBoxes();
  m_lineLengths.resize(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) m_lineLengths[i] = static_cast<u32>(boxes[i].count);
  m_lineCount = static_cast<u32>(boxes.size());
  // Advance and DrawTyped report an error for a position past the line count, so pull it back if
  // the new layout has fewer lines.
  if (m_typedLine > m_lineCount) m_typedLine = m_lineCount;
  m_msPerChar = msPerChar;
  m_task->SetAction(TypingAction, 0);
  // Needs the line lengths set above. Finish puts the task back to IdleAction, so IsTyping is
  // false below and the links stay enabled.
  if (msPerChar == 0) Finish();
  Rect bounds;
  if (m_field.GetBounds(&bounds)) {
    Rect r{bounds.left + m_x, bounds.top + m_y, bounds.right + m_x, bounds.bottom + m_y};
    m_task->SetRect(&r);
  }
  // The next two typing steps in Advance only count this down, and their elapsed time is dropped.
  m_startDelay = 2;
  if (IsTyping()) EnableLinks(false);
  if (msPerChar == 0) Invalidate(nullptr);
  return true;
}

void AdvText::Finish() {
  // The end of the text, kept on its last line so that text appended to the
  // page later starts typing at its first new character.
  if (m_lineCount == 0) {
    m_typedLine = m_typedChars = 0;
  } else {
    // In mode 2 the one count has to cover the longest line: lengths 3 and 5 give 5.
    m_typedLine = m_lineCount - 1;
    m_typedChars = m_typingMode == 2 ? *std::max_element(m_lineLengths.begin(), m_lineLengths.end())
                                     : m_lineLengths[m_lineCount - 1];
  }
  m_carryMs = 0;
  if (m_task) m_task->SetAction(IdleAction, 0);
  EnableLinks(true);
}

// Returns true only if typing was cut short. The position is saved before Finish moves it, so that
// InvalidateTyped can mark all the text skipped over.
bool AdvText::FinishTyping() {
  EnableLinks(true);
  if (!IsTyping()) return false;
  const u32 line = m_typedLine, chars = m_typedChars;
  Finish();
  InvalidateTyped(line, chars);
  return true;
}

void AdvText::Invalidate(const Rect* rect) {
  if (m_task) InvalidateTask(m_task, rect);
}

void AdvText::InvalidateTyped(u32 fromLine, u32 fromChars) {
  // The characters that became visible since (fromLine, fromChars), and the ruby over them.
  const auto& chars = m_field.GetChars();
  const auto& boxes = m_field.GetLineBoxes();
  Rect changed{0, 0, 0, 0};
  bool any = false;
  std::vector<const TextChar*> fresh;
  for (u32 i = 0; i < m_lineCount && i < boxes.size(); ++i) {
    const u32 len = static_cast<u32>(boxes[i].count);
    u32 before, now;
    if (m_typingMode == 2) {
      before = std::min(len, fromChars);
      now = std::min(len, m_typedChars);
    } else {
      before = i < fromLine ? len : i == fromLine ? std::min(len, fromChars) : 0;
      now = i < m_typedLine ? len : i == m_typedLine ? std::min(len, m_typedChars) : 0;
    }
    for (u32 k = before; k < now; ++k) {
      const TextChar* c = chars[boxes[i].first + k].get();
      fresh.push_back(c);
      Rect r;
      c->GetImageRect(&r);
      Unite(&changed, Rect{r.left + c->x, r.top + c->y, r.right + c->x, r.bottom + c->y}, &any);
    }
  }
  if (fresh.empty()) return;
  // Only ruby whose base character has just appeared is added; ruby without a base is skipped.
  for (const auto& r : m_field.GetRubyChars()) {
    if (!r->base || std::find(fresh.begin(), fresh.end(), r->base) == fresh.end()) continue;
    Rect ir;
    r->GetImageRect(&ir);
    Unite(&changed, Rect{ir.left + r->x, ir.top + r->y, ir.right + r->x, ir.bottom + r->y}, &any);
  }
  if (!any) return;
  const i32 fx = m_field.GetX(), fy = m_field.GetY();
  const Rect screen{changed.left + fx, changed.top + fy, changed.right + fx, changed.bottom + fy};
  Invalidate(&screen);
}

// Types one character per m_msPerChar and carries the rest over: at 50 ms per character, 120 ms
// type two and leave 20 ms for the next call. The starting position is kept so that
// InvalidateTyped covers all steps of this call.
bool AdvText::Advance(u32 elapsedMs) {
  const u32 line = m_typedLine, chars = m_typedChars;
  if (m_typingMode == 1 || m_msPerChar == 0) {
    // A speed of 0 shows everything at once rather than stepping for ever.
    Finish();
    InvalidateTyped(line, chars);
    return true;
  }
  if (m_startDelay != 0) {
    --m_startDelay;
    return true;
  }
  u32 t = m_carryMs + elapsedMs;
  bool finished = false;
  if (m_typingMode == 2) {
    while (t >= m_msPerChar) {
      t -= m_msPerChar;
      ++m_typedChars;
      // Typing ends one step past the longest line: lengths 3 and 5 finish when the count reaches
      // 6, and Finish sets it back to 5.
      bool all = true;
      for (u32 i = 0; i < m_lineCount; ++i) all = all && m_lineLengths[i] < m_typedChars;
      if (all) {
        finished = true;
        break;
      }
    }
  } else {
    if (m_typedLine > m_lineCount) {
      TRACE_ERROR();
      return false;
    }
    while (t >= m_msPerChar) {
      t -= m_msPerChar;
      ++m_typedChars;
      // Passing a line's end shows the next line's first character in the same step: after 3 of 3,
      // the position is the next line with 1. This also lets typing go on from a finished page
      // when new lines are appended.
      if (m_typedLine >= m_lineCount || m_typedChars > m_lineLengths[m_typedLine]) {
        ++m_typedLine;
        m_typedChars = 1;
        if (m_typedLine >= m_lineCount) {
          finished = true;
          break;
        }
      }
    }
  }
  if (finished) {
    Finish();
  } else {
    m_carryMs = t;
  }
  InvalidateTyped(line, chars);
  return true;
}

bool AdvText::DrawTyped(const AreaList* areas) {
  if (!m_drawTarget) {
    TRACE_ERROR();
    return false;
  }
  if (areas && areas->count > 0 && m_task) {
    // No rectangle, or one outside the bounds of the update areas, means nothing to draw, which
    // counts as success.
    const Rect* rect = m_task->GetRect();
    if (!rect || !Overlaps(*rect, areas->bounds)) return true;
  }
  if (m_typingMode != 2 && m_typedLine > m_lineCount) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < m_lineCount; ++i) {
    // Mode 2 passes the shared count even for lines shorter than it. Otherwise earlier lines are
    // drawn whole and the loop stops after the line being typed.
    u32 count;
    if (m_typingMode == 2)
      count = m_typedChars;
    else if (i < m_typedLine)
      count = kAllChars;
    else if (i == m_typedLine)
      count = m_typedChars;
    else
      break;
    if (count == 0) continue;
    if (!m_field.DrawLine(m_drawTarget, nullptr, 0, i, count, 256, 0, areas)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// Typing advances only while the task is visible, so a message set on a hidden text waits until it
// is shown.
i32 AdvText::TypingAction(GameTask* task) {
  auto* self = static_cast<AdvText*>(task->GetWork());
  if (!self || !task->IsVisible()) return 0;
  if (!self->Advance(GetFrameElapsed())) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  if (self->m_field.WantsRedraw()) self->Invalidate(nullptr);
  return 0;
}

// Nothing is typed here, but the field can still ask for a redraw, and the task does not
// invalidate itself.
i32 AdvText::IdleAction(GameTask* task) {
  auto* self = static_cast<AdvText*>(task->GetWork());
  if (self && self->m_field.WantsRedraw()) self->Invalidate(nullptr);
  return 0;
}

i32 AdvText::DrawAction(GameTask* task) {
  auto* self = static_cast<AdvText*>(task->GetWork());
  if (!self) return 0;
  if (!self->DrawTyped(GetFrameUpdateList())) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  return 0;
}

// The task's action is left as it is; if that is still TypingAction, Advance finds no lines and
// finishes.
bool AdvText::Clear() {
  m_field.Clear();
  if (!m_field.Update()) {
    TRACE_ERROR();
    return false;
  }
  m_lineLengths.clear();
  m_lineCount = m_typedLine = m_typedChars = m_carryMs = 0;
  m_lineCounter = 0;
  Invalidate(nullptr);
  return true;
}

// SetPosition only stores the coordinates; this call moves a page already laid out, along with its
// task rectangle. Both callbacks are asked again, so the restyle uses their present answers. An
// empty page only has its field moved.
bool AdvText::Relayout() {
  m_field.SetPosition(m_x, m_y);
  if (m_lineCount == 0) return true;
  TextFontBase base;
  TextRunStyle style;
  GlyphStyle glyph;
  if (!m_styleCallback(&base, &style, m_context) || !m_decorationCallback(&glyph, &base, &style, m_context)) {
    TRACE_ERROR();
    return false;
  }
  TextRestyle r;
  r.count = 0xFFFFFFFFu;
  r.style = glyph;
  r.mask = 0x800 | 0x040;
  // From the first character to the end of the page.
  if (!m_field.Restyle(&r)) {
    TRACE_ERROR();
    return false;
  }
  Rect bounds;
  if (m_task && m_field.GetBounds(&bounds)) {
    Rect rect{bounds.left + m_x, bounds.top + m_y, bounds.right + m_x, bounds.bottom + m_y};
    m_task->SetRect(&rect);
  }
  Invalidate(nullptr);
  return true;
}

void AdvText::SetVisible(bool visible) {
  if (!m_task || m_task->IsVisible() == visible) return;
  if (visible) {
    m_task->AddFlags(GameTask::kAlive | GameTask::kVisible);
    m_task->CallVisibleCallback(1);
  } else {
    // Invalidate before the visible flag goes, while the task still counts as shown, so that its
    // area is redrawn.
    InvalidateTaskRect(m_task, true, nullptr);
    m_task->RemoveFlags(GameTask::kVisible);
    m_task->CallVisibleCallback(0);
  }
  if (UIFItem* item = m_field.GetInputItem()) {
    item->SetShown(visible);
    item->SetHidden(!visible);
    item->Enable(visible);
  }
  Invalidate(nullptr);
}

// Converts the last character's rectangle from field to screen coordinates; false when the field
// has none.
bool AdvText::GetTextRect(Rect* out) {
  if (!out || !m_field.GetLastCharRect(out)) return false;
  out->left += m_field.GetX();
  out->right += m_field.GetX();
  out->top += m_field.GetY();
  out->bottom += m_field.GetY();
  return true;
}

bool AdvText::GetTaskRect(Rect* out) const {
  if (!out || !m_task || !m_task->GetRect()) return false;
  *out = *m_task->GetRect();
  return true;
}
