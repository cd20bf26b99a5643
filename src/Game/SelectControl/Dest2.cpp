/*
 * Runs the choice menu as a task whose work object steps a small state machine and draws itself
 * each frame. DestOpen creates the task and has Setup parse the choices, lay out the rows and make
 * the widgets. Button notifications travel through RootProc to ItemProc, which only records the
 * chosen row. PollResult must then be called repeatedly: it starts the closing animation, and it
 * gives the value only once Step has finished that animation.
 */
#include "Game/SelectControl/Dest2.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/FontTable.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibGame/InputPlus.h"
#include "LibGame/VarcLoader.h"

namespace {

constexpr i32 kItemWidth = 540, kItemHeight = 62;
constexpr u32 kRootId = 100;
constexpr u32 kChoicePriority = 15, kChoiceDraw = 0xFE000005u;

// Records are packed without padding, so a length can sit at any address: after a 5-byte text the
// next one starts at offset 9. Copying avoids an unaligned read.
u32 U32At(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// Notifications go to the menu and its answer is final; other messages, and notifications arriving
// when no menu exists, get the default handling.
i32 RootProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  Dest2* menu = GetChoiceMenu();
  if (message == kUIFNotify && menu) return menu->ItemProc(item, message, data);
  return UIFItemDefaultProc(item, message, data, behaviour);
}

i32 Dest2Action(GameTask* task) {
  Dest2* menu = dynamic_cast<Dest2*>(task->GetWork());
  if (!menu || !menu->Step(GetFrameElapsed())) return TaskActionFailed(SRCPOS);
  return 0;
}

i32 Dest2Draw(GameTask* task) {
  Dest2* menu = dynamic_cast<Dest2*>(task->GetWork());
  if (!menu || !menu->Draw()) return TaskActionFailed(SRCPOS);
  return 0;
}

// The root widget takes input only while the menu is both alive and visible.
void Dest2OnState(GameTask* task, u32) {
  // The state limit keeps a closing menu from taking input again when its task is hidden and
  // shown, and kReady does the same for the opening animation.
  Dest2* menu = dynamic_cast<Dest2*>(task->GetWork());
  if (menu && menu->GetRoot())
    menu->GetRoot()->Enable(task->IsAlive() && task->IsVisible() && (menu->GetFlags() & Dest2::kReady) &&
                            menu->GetState() < 5);
}

}  // namespace

Dest2::~Dest2() {
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
}

// A false return can come after the root and some buttons have been made. The caller then has to
// delete the menu, whose destructor destroys the root.
bool Dest2::Setup(GameTask* task, u32 count, const u8* texts, u32 textBytes, const u32* modes, i32 hintId) {
  if (!texts || count > kMaxChoices) {
    TRACE_ERROR();
    return false;
  }
  m_task = task;
  m_hintId = hintId;
  u32 selectable = 0;
  m_visible = 0;
  const u8* p = texts;
  u32 left = textBytes;
  std::string items[kMaxChoices];
  u32 itemValue[kMaxChoices], itemMode[kMaxChoices];
  for (u32 i = 0; i < count; ++i) {
    // The first test keeps left - 4 from wrapping below zero. With 10 bytes left, a length of 7
    // fails because only 6 follow the length field.
    if (left < 4 || left - 4 < U32At(p)) {
      TRACE_ERROR();
      return false;
    }
    const u32 len = U32At(p);
    const u32 mode = modes ? modes[i] : 0;
    // Hidden choices take no row but still use up a position. Modes 0, 2, 0 give two rows with the
    // values 1 and 3, so the script's numbering holds.
    if (mode != 2) {
      items[m_visible].assign(reinterpret_cast<const char*>(p + 4), len);
      itemValue[m_visible] = i + 1;
      itemMode[m_visible] = mode;
      ++m_visible;
    }
    if (mode == 0) ++selectable;
    p += 4 + len;
    left -= 4 + len;
  }
  // Rows that are only shown cannot be chosen, so a menu without a selectable one could not be
  // closed by its choices. A count of zero ends here too.
  if (selectable == 0) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "", "%s", "選択可能な選択肢が１つもありません。\n");
    return false;
  }
  // The hint row comes after the visible choices, so its index is m_visible; this is why the
  // record array has one slot more than kMaxChoices.
  m_recordCount = m_visible + (hintId != -1 ? 1 : 0);
  VarcLoader loader;
  const std::string archive = std::string(DataFolder()) + "wnd.arc";
  // The row frame needs pictures 0 and 1. Pictures 2 and 3 belong to the hint row and may be
  // absent, since Draw tests them.
  if (loader.Open(archive.c_str(), "Dest.4ag") != 0 || loader.LoadPicture(&m_art) != 0 || m_art.GetCount() < 2) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error. (Dest.4ag in %s)", archive.c_str());
    return false;
  }
  m_pieces[0].frame = m_art.GetFrame(0);
  m_pieces[1].frame = m_art.GetFrame(1);
  m_pieces[1].secondOpacity = 0;
  m_pieces[0].secondOpacity = 1;  // the inner part takes the window opacity
  if (!m_pieces[0].frame || !m_pieces[1].frame ||
      !m_frame.SetPieces(m_pieces, 2, kItemWidth, kItemHeight, kWindowCellsStacked)) {
    TRACE_ERROR();
    return false;
  }
  m_antialias = GetSystemInf().GetAntialias();
  m_chosen = -1;
  for (u32 k = 0; k < m_visible; ++k) {
    Dest2Record& r = m_records[k];
    r.value = itemValue[k];
    r.mode = itemMode[k];
    r.look = r.mode == 1 ? 3 : 0;
    r.kind = 0;
    if (!r.text.Create(kItemWidth, kItemHeight) ||
        !r.text.SetText(items[k].c_str(), static_cast<i32>(items[k].size()))) {
      TRACE_ERROR();
      return false;
    }
  }
  if (hintId != -1) {
    m_records[m_visible].kind = 1;
    m_records[m_visible].value = 0;
  }
  if (!RenderTexts()) return false;
  i32 widest = 0;
  for (u32 k = 0; k < m_visible; ++k) {
    const Rect& e = m_records[k].text.GetExtent();
    widest = std::max<i32>(widest, e.right - e.left);
  }
  // The widest text sets the width of all rows. A widest text of 200 gives 440, and centring on x
  // 400 puts the left edge at 180.
  m_width = widest + 240;
  if (!m_frame.SetSize(m_width, kItemHeight)) {
    TRACE_ERROR();
    return false;
  }
  m_height = m_frame.GetHeight() > 0 ? m_frame.GetHeight() : kItemHeight;
  // Rows are spaced by kItemHeight, while the last one takes the frame's real height. Three rows
  // of 62 make 186, so the menu starts at y 300 - 93 = 207.
  const i32 total = m_height + static_cast<i32>(m_recordCount - 1) * kItemHeight;
  m_x = 400 - m_width / 2;
  m_y = 300 - total / 2;
  const Rect rect{m_x - 10, m_y - 10, m_x + m_width + 10, m_y + total + 10};
  task->SetRect(&rect);
  // Widgets: a root over the menu, a button per visible item.
  UIFControl& control = GetUIFControl();
  UIFItemDesc root;
  root.id = kRootId;
  // The root starts disabled so that no button reacts during the opening animation; Step enables
  // it when the rows have arrived.
  root.flags = kUIFDisabled;
  root.x = m_x;
  root.y = m_y;
  root.width = m_width;
  root.height = total;
  m_root = control.CreateItem(control.GetRoot(), "Item", &root, nullptr);
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  m_root->SetProc(RootProc);
  for (u32 k = 0; k < m_recordCount; ++k) {
    UIFItemDesc b;
    b.id = k + 1;
    b.flags = kUIFCanFocus | kUIFTabStop | (m_records[k].mode == 1 ? kUIFDisabled : 0);
    b.x = m_records[k].kind == 1 ? 440 : 0;
    b.y = kItemHeight * static_cast<i32>(k);
    b.width = m_records[k].kind == 1 ? 1 : m_width;
    b.height = m_records[k].kind == 1 ? 1 : m_height;
    b.neighbour[0] = kUIFPrevSibling;
    b.neighbour[1] = kUIFNextSibling;
    m_records[k].button = control.CreateItem(m_root, "Button", &b, nullptr);
    if (!m_records[k].button) {
      TRACE_ERROR();
      return false;
    }
  }
  m_state = 1;
  return true;
}

bool Dest2::RenderTexts() {
  std::unique_ptr<plat::Font> font = FontTableCreateFont(0, 24, false, 600);
  if (!font) {
    TRACE_ERROR();
    return false;
  }
  for (u32 k = 0; k < m_visible; ++k)
    if (!m_records[k].text.Render(font.get(), m_antialias, 2, 25)) {
      TRACE_ERROR();
      return false;
    }
  return true;
}

// Composes one row background for each look value, so Draw only has to pick a surface. The opacity
// used is stored in m_opacity, which Draw compares with the current setting.
bool Dest2::RenderLooks() {
  m_opacity = GetSystemInf().GetWindowOpacity();
  for (u32 look = 0; look < 4; ++look) {
    if (!m_frame.SetMode(look) || !m_frame.RenderTo(&m_looks[look], 256, m_opacity, nullptr)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

void Dest2::Invalidate() {
  if (m_task) InvalidateTask(m_task, nullptr);
}

// Advances the rows by ms and sets allDone only if each has reached its duration. Calling it with
// 0 applies the starting pose of a newly set animation.
void Dest2::StepRecords(u32 ms, bool* allDone) {
  *allDone = true;
  for (u32 k = 0; k < m_recordCount; ++k) {
    Dest2Record& r = m_records[k];
    u32 t = r.elapsed + ms;
    if (r.delay > 0) {
      r.delay = ms >= r.delay ? 0 : r.delay - ms;
      // Time left over from the delay is dropped: with 10 ms of delay and a 16 ms step, the
      // movement starts from zero on the next call.
      t = 0;
    }
    if (t >= r.duration) {
      t = r.duration;
      r.done = true;
    } else {
      r.done = false;
      *allDone = false;
    }
    r.elapsed = t;
    // A zero duration counts as complete, which also avoids dividing by zero. The square root
    // makes the width change fast at first: 75 of 300 ms gives p = 0.25 and a type 0 row already
    // at half width.
    const double p = r.duration ? static_cast<double>(t) / r.duration : 1.0;
    switch (r.type) {
      case 0:
        r.scaleX = static_cast<i32>(std::sqrt(p) * 65536.0);
        r.opacity = 256;
        break;
      case 1:
        r.scaleX = static_cast<i32>((1.0 - std::sqrt(p)) * 65536.0);
        r.opacity = 256;
        break;
      default:
        r.scaleX = 0x10000;
        r.opacity = static_cast<i32>((1.0 - p) * 256.0);
        break;
    }
    r.scaleY = 0x10000;
  }
  Invalidate();
}

// States 1 to 4 open and run the menu, 5 to 10 close it, and 0 is idle. One call advances at most
// one state.
bool Dest2::Step(u32 ms) {
  bool done = false;
  switch (m_state) {
    case 0:
      break;
    case 1:
      for (u32 k = 0; k < m_recordCount; ++k) {
        Dest2Record& r = m_records[k];
        // The rows start 100 ms apart, so three of them have delays of 0, 100 and 200 ms.
        r.delay = 100 * k;
        r.duration = 300;
        r.elapsed = 0;
        r.type = 0;
      }
      // The rows are set to zero width before the task becomes visible; otherwise their default
      // full size could show first.
      StepRecords(0, &done);
      m_task->AddFlags(GameTask::kAlive | GameTask::kVisible);
      m_state = 2;
      break;
    case 2:
      StepRecords(ms, &done);
      if (done) {
        m_state = 3;
        m_flags |= kReady;
        if (m_root) m_root->Enable(true);
        Invalidate();
      }
      break;
    case 3:
      m_task->AddFlags(GameTask::kAlive | GameTask::kVisible);
      if (GetSystemInf().IsAutoSelectDefault() && m_records[0].button) m_records[0].button->SetFocus();
      m_state = 4;
      break;
    case 4:
      // Only the text images are redone when the setting changes. The width measured in Setup
      // stays, as the widgets were sized from it.
      if (GetSystemInf().GetAntialias() != m_antialias) {
        m_antialias = GetSystemInf().GetAntialias();
        if (!RenderTexts()) return false;
        Invalidate();
      }
      break;
    case 5:
      m_blinkStep = 0;
      m_blinkTime = 0;
      if (m_root) m_root->Enable(false);
      m_state = 6;
      break;
    case 6: {
      // Six blinks of 50 ms on and 50 ms off.
      m_blinkTime += ms;
      // Even steps are lit and step 12, at 600 ms, ends the blinking. A long frame may skip steps.
      // The first call needs the time comparison below, because step 0 equals the initial
      // m_blinkStep and would not light the row.
      const u32 step = m_blinkTime / 50;
      if (step >= 12) {
        m_state = 7;
        if (m_chosen >= 0) m_records[m_chosen].blinkOn = false;
      } else if (step != m_blinkStep || m_blinkTime == ms) {
        m_blinkStep = step;
        if (m_chosen >= 0) m_records[m_chosen].blinkOn = (step % 2) == 0;
        Invalidate();
      }
      break;
    }
    case 7: {
      u32 order = 0;
      for (u32 k = 0; k < m_recordCount; ++k) {
        Dest2Record& r = m_records[k];
        r.duration = 300;
        r.elapsed = 0;
        // The chosen row fades in place after the others have gone. With three visible rows and no
        // hint, the others finish by 400 ms and the chosen one waits 700 ms. Counting order
        // separately leaves no gap at its position.
        if (static_cast<i32>(k) == m_chosen) {
          r.type = 2;
          r.delay = (m_visible + 4) * 100;
        } else {
          r.type = 1;
          r.delay = 100 * order++;
        }
      }
      StepRecords(0, &done);
      m_state = 8;
      break;
    }
    case 8:
      StepRecords(ms, &done);
      if (done) m_state = 9;
      Invalidate();
      break;
    case 9:
      m_state = 10;
      break;
    case 10:
      // The flag outlasts the return to the idle state, so PollResult keeps giving the result
      // until the task is removed.
      m_flags |= kFinished;
      m_state = 0;
      break;
    default:
      TRACE_ERROR();
      return false;
  }
  return true;
}

bool Dest2::Draw() {
  CDDS* target = GetDrawTarget();
  if (!target) return true;
  // The backgrounds are made on the first draw, when the surface has no alpha yet, and again
  // whenever the window opacity setting changes.
  if (GetSystemInf().GetWindowOpacity() != m_opacity || !m_looks[0].GetAlpha()) {
    if (!RenderLooks()) return false;
  }
  for (u32 k = 0; k < m_recordCount; ++k) {
    Dest2Record& r = m_records[k];
    const i32 x = m_x + (r.kind == 1 ? 440 : 0), y = m_y + kItemHeight * static_cast<i32>(k);
    // The hint row is drawn straight from the art and ignores the row animation, so it stays in
    // place while the choices move.
    if (r.kind == 1) {
      CDDS* a = m_art.GetFrame(2);
      CDDS* b = m_art.GetFrame(3);
      if (a) BlendBltList(target, nullptr, 0, nullptr, x, y, a, a->GetAlpha(), a->GetAlphaPitch(), nullptr, m_opacity, 0,
                          nullptr, GetFrameUpdateList());
      if (b) BlendBltList(target, nullptr, 0, nullptr, x, y, b, b->GetAlpha(), b->GetAlphaPitch(), nullptr, 256, 0,
                          nullptr, GetFrameUpdateList());
      continue;
    }
    if (r.scaleX <= 0 || r.opacity <= 0) continue;
    // Choose leaves the row at look 2, so the blinking alternates between looks 1 and 2.
    const u32 look = (static_cast<i32>(k) == m_chosen && r.blinkOn) ? 1 : r.look;
    CDDS& surface = m_looks[look & 3];
    const Rect src{0, 0, m_width, m_height};
    // Scales are 16.16 fixed point: a width of 440 at 0x8000 gives 220. Moving the centre keeps
    // one edge still: an opening row grows from its left edge, with its centre at x + 110, and a
    // closing row shrinks towards its right edge, with its centre at x + 330.
    const i32 scaled = static_cast<i32>((static_cast<i64>(m_width) * r.scaleX) >> 16);
    i32 cx = x + m_width / 2;
    if (r.type == 0) cx = x + scaled / 2;
    if (r.type == 1) cx = x + m_width - scaled / 2;
    BlendBltTransform(target, nullptr, &surface, surface.GetAlpha(), static_cast<i32>(surface.GetAlphaPitch()), &src,
                      r.opacity, 0, cx << 16, (y + m_height / 2) << 16, r.scaleX, r.scaleY, 0);
    // The text is not scaled, so it is drawn only at full size. It appears when a row has fully
    // opened and goes when the row starts to shrink, while the chosen row's text fades with it.
    if (r.scaleX == 0x10000 && r.scaleY == 0x10000) {
      if (GetSystemInf().IsTextDecoration()) r.text.Draw(target, x + 61, y + 25, 0x000000, r.opacity, nullptr);
      const u32 colour = (look == 1 || look == 2) ? 0x80FFFF : 0xFFFFFF;
      r.text.Draw(target, x + 60, y + 24, colour, r.opacity, nullptr);
    }
  }
  return true;
}

void Dest2::Choose(u32 record) {
  // The first choice wins. Later calls are ignored until PollResult clears a hint choice.
  if (record >= m_recordCount || m_chosen >= 0) return;
  m_chosen = static_cast<i32>(record);
  m_records[record].look = 2;
  RequestSystemSe(1);
  Invalidate();
}

i32 Dest2::ItemProc(UIFItem*, u32, void* data) {
  const UIFNotifyData* n = static_cast<const UIFNotifyData*>(data);
  // After a choice, notifications are dropped, so a pointer leaving the row cannot reset its look
  // before the blinking.
  if (!n || m_chosen >= 0 || n->code < 1 || n->code > 13) return 0;
  i32 index = -1;
  for (u32 k = 0; k < m_recordCount; ++k)
    if (m_records[k].button == n->child) index = static_cast<i32>(k);
  if (index < 0) return 0;
  Dest2Record& r = m_records[index];
  i32 result = 0;
  switch (n->code) {
    case 2:
      r.look = 1;
      m_hovered = index;
      RequestSystemSe(0);
      break;
    case 3:
      r.look = 2;
      break;
    case 4:
      r.look = 0;
      break;
    case 5:
      r.look = 0;
      m_hovered = -1;
      break;
    case 1:
      m_hovered = -1;
      break;
    case 8:
    case 9:
      Choose(static_cast<u32>(index));
      break;
    case 13:
      RequestSystemSe(2);
      result = 1;
      break;
    default:
      return 0;
  }
  Invalidate();
  return result;
}

// Zero means no result yet, which cannot clash with a choice because their values start at 1.
u32 Dest2::PollResult() {
  if (!(m_flags & kReady)) return 0;
  if (!(m_flags & kDecided)) {
    // The hint row gives no value to the caller; clearing m_chosen lets the player choose again.
    if (m_hintId != -1 && m_chosen == static_cast<i32>(m_visible)) {
      // The hint button: the menu stays open with every look reset.
      m_chosen = -1;
      if (m_records[m_visible].button) m_records[m_visible].button->KillFocus();
      for (u32 k = 0; k < m_visible; ++k) m_records[k].look = m_records[k].mode == 1 ? 3 : 0;
      Invalidate();
    } else if (m_chosen >= 0) {
      // kDecided makes this happen once. Without it, each poll would put the state back to 5 and
      // the closing would not end.
      m_flags |= kDecided;
      m_state = 5;
    }
  }
  if (!(m_flags & kFinished)) return 0;
  return m_chosen >= 0 ? m_records[m_chosen].value : 0;
}

GameTask* GetChoiceTask() { return GetWindowTask(kChoiceMenuTask); }
Dest2* GetChoiceMenu() {
  GameTask* t = GetChoiceTask();
  return t ? dynamic_cast<Dest2*>(t->GetWork()) : nullptr;
}

bool DestOpen(u32 count, const u8* texts, u32 textBytes, const u32* modes, i32 hintId) {
  if (count > kMaxChoices) {
    TRACE_ERROR();
    return false;
  }
  // The sound and the mouse move come before the menu is built, so they happen even if Setup
  // fails.
  RequestSystemSe(5);
  g_InputPlus().SetMousePos(0);
  GameTask* task = CreateTaskInTable(GetWindowTaskTable(), kChoiceMenuTask, "Dest2");
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  auto* menu = new Dest2;
  task->SetWork(menu);
  task->SetReleaseCallback(ReleaseTaskWork);
  if (!menu->Setup(task, count, texts, textBytes, modes, hintId)) {
    // The work pointer is cleared before the delete so that the task's release cannot reach the
    // freed menu.
    task->SetWork(nullptr);
    delete menu;
    // A task not yet in the ring is freed here; one in it ends with the frame.
    if (task->IsLinked()) {
      KillTask(task);
    } else {
      task->ClearSlot();
      delete task;
    }
    TRACE_ERROR();
    return false;
  }
  task->SetAction(Dest2Action, 0);
  task->SetDrawAction(Dest2Draw, 0);
  task->SetAliveCallback(Dest2OnState);
  task->SetVisibleCallback(Dest2OnState);
  // The task stays hidden until the first Step has put the rows in their starting pose.
  task->RemoveFlags(GameTask::kVisible);
  task->SetPriority(kChoicePriority);
  task->SetDrawPriority(kChoiceDraw);
  if (!task->IsLinked() && !AddTask(0, task, true)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// A null task, or one with other work, gives 0 just like a running menu, so a caller cannot tell
// them apart by this value.
u32 DestPollResult(GameTask* task) {
  Dest2* menu = task ? dynamic_cast<Dest2*>(task->GetWork()) : nullptr;
  return menu ? menu->PollResult() : 0;
}
