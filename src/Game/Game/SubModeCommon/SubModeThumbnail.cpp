/*
 * Lays out one page of thumbnails as focusable widgets, fades them in and out one after another,
 * and records what the user focuses, chooses or cancels. Build loads the sheet and makes the
 * widgets and two hidden layer tasks; Open or Close then picks an animation, and Step runs it
 * until state 0. ShowNow reaches the shown page without animating. One task draws the pictures and
 * new marks, the other the highlight, both from the same item array. Thumbnail n is item
 * kFirstThumbnailId + n throughout, and that same number is its widget id and its click value.
 */
#include "Game/Game/SubModeCommon/SubModeThumbnail.h"

#include <cstdio>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/FrameSurfaces.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/SubModeCommon/SubModeInterface.h"
#include "Game/Game/SubModeCommon/SubModeWidgets.h"
#include "Game/GridCursor.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcArchive.h"

namespace {

constexpr u32 kLayerTaskPriority = 20;
constexpr u32 kHiddenDrawPriority = 0x14000000;
// The cursor layer keeps the higher number either way: ShowNow gives it 0x1400000B over
// 0x1400000A, while an animated opening leaves the images at 0x14000000 and the cursor at
// 0x1400000A.
constexpr u32 kImageShownPriority = 0x1400000A;
constexpr u32 kCursorShownPriority = 0x1400000B;
constexpr u32 kHighlightFrame = 14;
constexpr u32 kNewMarkFrame = 15;
constexpr i32 kHighlightWidth = 100, kHighlightHeight = 75;
// Each thumbnail's fade lasts 300 ms and is staggered by 10 ms, so the one with index 4 gets a
// delay of 40.
constexpr u32 kFadeStepMs = 10, kFadeMs = 300;

// Used when the caller gives no query, so RefreshMarks can call m_query without a null test.
u32 NothingIsNew(u32, const u32*, void*) { return 0; }

}  // namespace

Point SubModeThumbnail::ThumbnailPosition(u32 n) {
  const i32 c = static_cast<i32>(n % kColumns), r = static_cast<i32>(n / kColumns);
  // Columns are 110 pixels apart and rows 90, so column 2 of row 1 lies at 286 + 220 = 506 and 132
  // + 90 = 222.
  return Point{286 + 110 * c, 132 + 90 * r};
}

SubModeThumbnail::~SubModeThumbnail() { Release(); }

// Can be called again for a new page. It leaves the images hidden and the last click untouched;
// the opening clears the click and shows the layers.
bool SubModeThumbnail::Build(SubModeCommon* shared, SubModeInterface* frame, bool /*hasNext*/,
                             bool /*hasPrevious*/, u32 count, const u8* openFlags, u32 character,
                             u32 /*categoryCount*/, u32 category, bool keepShown, bool closedChoice,
                             ThumbnailQuery query, void* owner) {
  if (!shared || !frame || count > kMaxThumbnails) {
    TRACE_ERROR();
    return false;
  }
  m_drawTarget = ::GetDrawTarget();
  m_shared = shared;
  // The grid hangs under the frame's root, so the frame must have been initialized before.
  m_parent = frame->GetRootWidget();
  m_query = query ? query : NothingIsNew;
  m_owner = owner;
  for (u32 k : {12u, 13u, kHighlightFrame, kNewMarkFrame}) {
    if (!shared->LoadFrame(k)) {
      TRACE_ERROR();
      return false;
    }
  }
  // Loaded before the old widgets are destroyed, so a page that cannot be read fails with those
  // widgets still in place.
  if (!LoadThumbnailSheet(&m_sheet, character, category)) {
    TRACE_ERROR();
    return false;
  }
  m_closedFrame = closedChoice ? 12 : 13;
  // Rounded up, so a partly filled last row counts; a count of 0 gives 0 rows.
  const u32 rows = (count + kColumns - 1) / kColumns;
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  // Clears the whole array, not just count entries: a shorter page would otherwise keep pointers
  // to destroyed widgets of a longer one.
  for (ChocoItemA& item : m_items) item.widget = nullptr;
  m_root = CreateSubModeRoot(this, m_parent, 0, &m_rootBehaviour);
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  for (u32 n = 0; n < count; ++n) {
    const Point at = ThumbnailPosition(n);
    const u32 id = kFirstThumbnailId + n;
    UIFItemDesc desc = SubModeItemDesc(id, kUIFCanFocus, at.x, at.y, kCellWidth, kCellHeight);
    // The grid moves work on indices from 0, while the widgets need ids, hence the shift on all
    // four.
    desc.neighbour[0] = kFirstThumbnailId + GridMoveUp(count, kColumns, rows, n);
    desc.neighbour[1] = kFirstThumbnailId + GridMoveDown(count, kColumns, rows, n);
    desc.neighbour[2] = kFirstThumbnailId + GridMoveLeft(count, kColumns, rows, n);
    desc.neighbour[3] = kFirstThumbnailId + GridMoveRight(count, kColumns, rows, n);
    ChocoItemA& item = m_items[id];
    item.widget = CreateSubModeButton(m_root, desc);
    if (!item.widget) {
      TRACE_ERROR();
      return false;
    }
    // No flags given: every entry is closed.
    const bool open = openFlags && openFlags[n] != 0;
    // The sheet is laid out like the grid: the thumbnail in column 2 of row 1 is cut at twice the
    // cell width and one cell height. Closed entries all share one picture.
    if (open)
      item.SetPicture(&m_sheet, kCellWidth * static_cast<i32>(n % kColumns),
                      kCellHeight * static_cast<i32>(n / kColumns));
    else
      item.SetPicture(shared->GetFrame(m_closedFrame), 0, 0);
    item.pictureState = 0;
    item.SetSize(kCellWidth, kCellHeight);
    item.SetPosition(&at);
    item.opacity = 256;
    item.UpdateRect();
    m_open[id] = open ? 1 : 0;
  }
  // Read before the task is created anew and before m_keepShown is overwritten below, because it
  // asks how the previous page was left.
  const bool cursorShown = m_keepShown && m_cursorTask && m_cursorTask->IsVisible();
  if (!CreateSubModeLayerTask(&m_cursorTask, kLayerTaskPriority, kHiddenDrawPriority, this, "ThumbnailCursorDraw",
                              cursorShown) ||
      !CreateSubModeLayerTask(&m_imageTask, kLayerTaskPriority, kHiddenDrawPriority, this, "ThumbnailImageDraw",
                              false)) {
    TRACE_ERROR();
    return false;
  }
  if (!cursorShown) m_cursorTask->RemoveFlags(GameTask::kVisible);
  m_imageTask->RemoveFlags(GameTask::kVisible);
  const Rect screen{0, 0, 800, 600};
  m_cursorTask->SetRect(&screen);
  m_imageTask->SetRect(&screen);
  m_cursorTask->SetDrawAction(CursorDraw, 0);
  m_imageTask->SetDrawAction(ImageDraw, 0);
  m_keepShown = keepShown ? 1 : 0;
  // Count and category must be in place before RefreshMarks, which loops over the one and passes
  // on the other.
  m_count = count;
  m_category = category;
  m_focused = -1;
  m_cancel = 0;
  RefreshMarks();
  if (m_keepShown) SetTaskVisible(m_cursorTask, true);
  return true;
}

void SubModeThumbnail::Release() {
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  for (ChocoItemA& item : m_items) item.widget = nullptr;
  KillTaskAndSlot(m_imageTask);
  KillTaskAndSlot(m_cursorTask);
  m_imageTask = m_cursorTask = nullptr;
  // Released last, after the tasks that draw from it are gone.
  m_sheet.Release();
}

void SubModeThumbnail::OnRootDestroyed(UIFItem* item) {
  // Notice of any other item is ignored, so it cannot clear the present widgets.
  if (item != m_root) return;
  m_root = nullptr;
  for (ChocoItemA& i : m_items) i.widget = nullptr;
}

void SubModeThumbnail::Open(bool keepShown) {
  SetState(1);
  m_skip = 0;
  // The opening itself does not look at this; it tells the next Build whether the cursor layer may
  // stay visible.
  m_keepShown = keepShown ? 1 : 0;
}

void SubModeThumbnail::Close(bool keepShown) {
  SetState(3);
  m_skip = 0;
  // True suppresses the fade-out in the next Step, leaving the page as it stands.
  m_keepShown = keepShown ? 1 : 0;
}

bool SubModeThumbnail::Step(u32 elapsedMs) { return (this->*m_handler)(elapsedMs); }

// Puts each item at its final place and full opacity. It leaves m_state alone, so an animation
// already started would go on.
void SubModeThumbnail::ShowNow() {
  for (u32 n = 0; n < m_count; ++n) {
    ChocoItemA& item = m_items[kFirstThumbnailId + n];
    const Point at = ThumbnailPosition(n);
    item.SetPosition(&at);
    item.opacity = 256;
    item.UpdateRect();
  }
  // Shown as well as added: the grid appears without its opening.
  const struct {
    GameTask* task;
    u32 priority;
  } layers[] = {{m_cursorTask, kCursorShownPriority}, {m_imageTask, kImageShownPriority}};
  for (const auto& layer : layers) {
    if (!layer.task) continue;
    layer.task->SetDrawPriority(layer.priority);
    AddTask(0, layer.task, true);
    ShowSubModeLayerTask(layer.task);
  }
  InvalidateTask(m_cursorTask, nullptr);
  InvalidateTask(m_imageTask, nullptr);
}

void SubModeThumbnail::ResetButtons() {
  m_clicked = -1;
  for (ChocoItemA& item : m_items) item.pictureState = 0;
}

void SubModeThumbnail::FocusFirst() {
  if (!m_root) return;
  // An empty page has no first widget, and the focus then stays where it is.
  if (UIFItem* first = m_items[kFirstThumbnailId].widget) first->SetFocus();
}

void SubModeThumbnail::RefreshMarks() {
  for (u32 n = 0; n < m_count; ++n) {
    const u32 character = m_shared ? static_cast<u32>(m_shared->GetCharacter()) : 0;
    // Lives only for this one call; a query that needs the values later must copy them.
    const u32 context[3] = {character, m_category, n};
    m_newMarks[kFirstThumbnailId + n] = m_query(1, context, m_owner) != 0 ? 1 : 0;
  }
  InvalidateTask(m_imageTask, nullptr);
}

bool SubModeThumbnail::SetState(u32 state) {
  static constexpr Handler kHandlers[] = {&SubModeThumbnail::StepIdle, &SubModeThumbnail::StepStartOpen,
                                          &SubModeThumbnail::StepRunOpen, &SubModeThumbnail::StepStartClose,
                                          &SubModeThumbnail::StepRunClose};
  if (state > 4) return false;
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

void SubModeThumbnail::InvalidateButton(ChocoItemA* item) {
  if (!item) return;
  const Rect r = item->GetRect();
  // The highlight is 100 by 75 pixels, set in by 4. For a thumbnail at 286, 132 this gives 290,
  // 136 to 390, 211, matching DrawHighlight.
  const Rect cursor{item->x + 4, item->y + 4, item->x + 104, item->y + 79};
  InvalidateTask(m_imageTask, &r);
  InvalidateTask(m_cursorTask, &cursor);
}

void SubModeThumbnail::OnButton(UIFItem* widget, u32 code) {
  if (!widget) return;
  const u32 id = widget->GetId();
  // The range test protects the array, and the pointer test rejects a widget that merely has the
  // same id.
  if (id >= kItemCount || m_items[id].widget != widget) return;
  ChocoItemA& item = m_items[id];
  switch (code) {
    case kUIFCodeFocusGot:
      item.pictureState = 1;
      m_focused = static_cast<i32>(id);
      RequestSystemSe(0);
      break;
    case kUIFButtonPressed:
      item.pictureState = 2;
      break;
    case kUIFButtonLeft:
      item.pictureState = 0;
      break;
    case kUIFCodeFocusLost:
      item.pictureState = 0;
      // Moving the focus relies on this arriving before the next thumbnail's gain; in the other
      // order the new id would be overwritten with -1.
      m_focused = -1;
      break;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      // A closed thumbnail keeps its highlight but gives neither click nor sound.
      if (!m_open[id]) {
        item.pictureState = 1;
        break;
      }
      item.pictureState = 2;
      m_clicked = static_cast<i32>(id);
      RequestSystemSe(1);
      break;
    case kUIFButtonCancel:
      // The owner clears this after handling it. The picture state is left alone, so nothing is
      // redrawn here.
      m_cancel = 1;
      m_clicked = -1;
      m_focused = -1;
      return;
    default:
      return;
  }
  InvalidateButton(&item);
}

i32 SubModeThumbnail::ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  return SubModeRootBehaviour<SubModeThumbnail>::Proc(item, message, data, behaviour);
}

bool SubModeThumbnail::StepIdle(u32) { return true; }

bool SubModeThumbnail::StepStartOpen(u32) {
  for (u32 k = 0; k < m_count; ++k) {
    ChocoItemA& item = m_items[kFirstThumbnailId + k];
    const Point at = ThumbnailPosition(k);
    item.SetPosition(&at);
    item.opacity = 0;
    // Start and target are the same place, so only the opacity changes, from 0 to 256.
    item.StartMoveFade(at, 256, kFadeStepMs * k, kFadeMs);
  }
  ShowSubModeLayerTask(m_cursorTask);
  ShowSubModeLayerTask(m_imageTask);
  // Build keeps the click of the previous page; left here, it would be taken again once the page
  // is open.
  m_clicked = -1;
  return SetState(2);
}

bool SubModeThumbnail::RunItems(u32 ms) {
  bool idle = true;
  // Starts at 0, so the items below the first thumbnail are stepped too, and the page is not idle
  // before they are.
  for (u32 i = 0; i < kFirstThumbnailId + m_count; ++i) {
    ChocoItemA& item = m_items[i];
    if (m_skip) item.Stop();
    item.Update(ms);
    // Asked after Update and without leaving the loop, so every item advances even when an earlier
    // one is still busy.
    idle = idle && item.IsIdle();
  }
  InvalidateTask(m_imageTask, nullptr);
  return idle;
}

bool SubModeThumbnail::StepRunOpen(u32 ms) {
  if (!RunItems(ms)) return true;
  SetSubModeLayerPriority(m_cursorTask, kImageShownPriority);
  return SetState(0);
}

bool SubModeThumbnail::StepStartClose(u32) {
  // With no fades started, the next Step finds resting items idle and the close ends at once.
  if (!m_keepShown) {
    for (u32 k = 0; k < m_count; ++k) {
      ChocoItemA& item = m_items[kFirstThumbnailId + k];
      item.StartMoveFade(Point{item.x, item.y}, 0, kFadeStepMs * k, kFadeMs);
    }
  }
  // Takes back the higher priority that ShowNow may have given the images.
  SetSubModeLayerPriority(m_imageTask, kHiddenDrawPriority);
  return SetState(4);
}

bool SubModeThumbnail::StepRunClose(u32 ms) {
  if (!RunItems(ms)) return true;
  // The layers are not hidden at the end; a page that faded out is still drawn, at opacity 0.
  return SetState(0);
}

void SubModeThumbnail::DrawImages() {
  if (!m_drawTarget) return;
  const FrameUpdateList* updates = GetFrameUpdateList();
  CDDS* mark = m_shared ? m_shared->GetFrame(kNewMarkFrame) : nullptr;
  for (u32 n = 0; n < m_count; ++n) {
    const u32 index = kFirstThumbnailId + n;
    ChocoItemA& item = m_items[index];
    // The thumbnail always shows its plain cell; the highlight is drawn apart.
    const u32 pictureState = item.pictureState;
    item.pictureState = 0;
    item.Draw(m_drawTarget, updates);
    item.pictureState = pictureState;
    // The mark is anchored at its lower right corner. One of 30 by 20 pixels on a thumbnail at
    // 286, 132 goes to 286 + 105 - 30 = 361 and 132 + 80 - 20 = 192. It takes the item's opacity
    // and so fades with it.
    if (m_newMarks[index] && mark && mark->GetWidth() > 0)
      BlendBltList(m_drawTarget, nullptr, 0, nullptr, item.x + 105 - mark->GetWidth(), item.y + 80 - mark->GetHeight(),
                   mark, mark->GetAlpha(), static_cast<i32>(mark->GetAlphaPitch()), nullptr, item.opacity,
                   item.blendMode, nullptr, updates);
  }
}

void SubModeThumbnail::DrawHighlight() {
  if (!m_drawTarget || !m_shared) return;
  CDDS* strip = m_shared->GetFrame(kHighlightFrame);
  if (!strip || strip->GetWidth() <= 0) return;
  const FrameUpdateList* updates = GetFrameUpdateList();
  for (u32 n = 0; n < m_count; ++n) {
    const ChocoItemA& item = m_items[kFirstThumbnailId + n];
    if (item.pictureState != 1 && item.pictureState != 2) continue;
    // The strip holds pieces of 75 rows, one per picture state: focused uses rows 75 to 150,
    // pressed 150 to 225. State 0 draws nothing.
    const i32 top = kHighlightHeight * static_cast<i32>(item.pictureState);
    const Rect piece{0, top, kHighlightWidth, top + kHighlightHeight};
    BlendBltList(m_drawTarget, nullptr, 0, nullptr, item.x + 4, item.y + 4, strip, strip->GetAlpha(),
                 static_cast<i32>(strip->GetAlphaPitch()), &piece, 256, kBlendAdd, nullptr, updates);
  }
}

i32 SubModeThumbnail::ImageDraw(GameTask* task) {
  if (auto* self = static_cast<SubModeThumbnail*>(task->GetWork())) self->DrawImages();
  return 0;
}

i32 SubModeThumbnail::CursorDraw(GameTask* task) {
  if (auto* self = static_cast<SubModeThumbnail*>(task->GetWork())) self->DrawHighlight();
  return 0;
}

// Replaces the surface with one category's sheet from the archive; the caller keeps ownership of
// it.
bool LoadThumbnailSheet(CDDS* surface, u32 character, u32 category) {
  if (!surface) {
    TRACE_ERROR();
    return false;
  }
  char name[64];
  // Character 3 and category 1 give "SubModeThumb-03-1.png".
  std::snprintf(name, sizeof name, "SubModeThumb-%02u-%u.png", character, category);
  const std::string archive = std::string(DataFolder()) + "gd.arc";
  BoundedFile file;
  if (VarcOpenEntry(&file, archive.c_str(), name, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
    TRACE_ERROR();
    return false;
  }
  // Only after the entry has opened, so a missing entry leaves the old picture whole; a failed
  // read after this point does not.
  surface->Release();
  const bool read = LoadPngPicture(surface, &file, nullptr, DDSCAPS_SYSTEMMEMORY, kNoColorKey, true);
  // Closed before the result is tested, so both outcomes pass through it.
  file.Close();
  if (!read) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// The test for 0 comes first because count - 1 would wrap to the largest u32. With 3 pages,
// indices 0 and 1 have a next one and 2 has not.
bool HasNextPage(u32 count, u32 index) { return count != 0 && index < count - 1; }

bool HasPreviousPage(u32 index) { return index != 0; }
