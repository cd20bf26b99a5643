/*
 * Builds and runs the story's text window: frames cut from the skin's art, a message text, an
 * optional name text and the choice of wait icon. TextWindowLoadSkin has to come first, since it
 * fills the piece sets in WindowState from which TextWindowCreate renders the frames. Init then
 * creates the two texts, which run as tasks of their own, and Move lays everything out.
 * TextWindowSetMessage feeds lines to the texts, and the window's action picks the icon anew each
 * frame. The frames and the art live in WindowState and not in the window, so they outlast a
 * window that is rebuilt.
 */
#include "Game/WindowControl/TextWindow.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/FrameSurfaces.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/WindowState.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

namespace {

// Window, message and name share layer 6 and are told apart by the second number, 10040, 10060 and
// 10070, which keeps the texts separate from the frame behind them.
constexpr u32 kWindowPriority = 10050;
constexpr u32 kWindowDraw = GameTask::MakeDrawPriority(6, 10040);
constexpr u32 kMessagePriority = 10070;
constexpr u32 kMessageDraw = GameTask::MakeDrawPriority(6, 10060);
constexpr u32 kNamePriority = 10080;
constexpr u32 kNameDraw = GameTask::MakeDrawPriority(6, 10070);
constexpr u32 kFastForwardButton = 0x200;
// The name window's reserved area beside the text rectangle.
constexpr i32 kNameAreaWidth = 200;
// Least size of the name's part in the window rectangle; Move takes the larger of this and the
// name art.
constexpr i32 kNameAreaHeight = 100;

// Halves rounded towards minus infinity.
i32 Half(i32 v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Describes a frame as two layers of one cell size, taken from the background. Art that is too
// short leaves the set empty, with count 0, which callers read as no such frame. Only border is
// checked against the count, so back must not be the higher index.
void FillPieces(WindowPieceSet* set, Picture004& art, u32 back, u32 border, const SkinMargins* margins) {
  *set = WindowPieceSet{};
  if (art.GetCount() <= border) return;
  CDDS* b = art.GetFrame(back);
  set->pieces[0].frame = b;
  // The background follows Render's second opacity, the player's window setting, while the border
  // follows the first, which is 256.
  set->pieces[0].secondOpacity = 1;
  set->pieces[1].frame = art.GetFrame(border);
  set->pieces[1].secondOpacity = 0;
  set->count = 2;
  set->width = b->GetWidth();
  set->height = b->GetHeight();
  if (margins) {
    set->margins[0] = margins->left;
    set->margins[1] = margins->top;
    set->margins[2] = margins->right;
    set->margins[3] = margins->bottom;
  } else {
    // The face window uses the whole art.
    set->margins[0] = set->width;
    set->margins[1] = set->height;
  }
}

// Gives the frame its pieces before rendering it. The chain stops at the first failure, so Render
// does not run on a frame that was refused its pieces.
bool PrepareFrame(DDSWindowB* frame, const WindowPieceSet& set, const SkinMargins& margins) {
  const i32 m[4] = {margins.left, margins.top, margins.right, margins.bottom};
  if (!frame->SetPieces(set.pieces, set.count, set.width, set.height, 0) || !frame->SetRect(m) || !frame->SetMode(0) ||
      !frame->Render(256, GetSystemInf().GetWindowOpacity())) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// wasLinked is the state before Init. Init links the task as its last step, so a failed Init has
// not linked it newly and the old state still holds.
void DeleteHalfMade(GameTask* task, bool wasLinked) {
  if (!task) return;
  if (wasLinked) {
    // The controller releases it (and its work) at the end of the frame.
    KillTaskAndSlot(task);
    return;
  }
  ReleaseTaskWork(task);
  // Cleared while the task still exists, so that the slot does not keep a pointer to a deleted
  // task.
  task->ClearSlot();
  delete task;
}

}  // namespace

// Resources.

bool TextWindowLoadSkin(const char* folder) {
  WindowState& w = GetWindowState();
  // The skin file is read the first time the scenario needs a skin.
  if (!SkinDataLoad(folder)) {
    TRACE_ERROR();
    return false;
  }
  // Pack and skin are looked up before anything is released, so a missing skin leaves the window's
  // present art in place.
  AdvTextInfoPack* pack = TextScene().GetTextPack(static_cast<u32>(TextScene().GetTextWindowIndex()));
  const u32 number = pack ? pack->skin : 0xFFFFFFFFu;
  const SkinRecord* skin = pack ? w.skins.GetSkin(number) : nullptr;
  if (!skin) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "スキン %u が存在していません。", number);
    return false;
  }
  // The frames hold pointers into windowArt, so they must let go of their pieces before new art is
  // loaded over it.
  TextWindowReleaseSkin();
  if (!SkinDataLoadImageSet(folder, skin->imageSet, &w.windowArt) || w.windowArt.GetCount() < 2) {
    // The text window needs its background and border at least.
    w.windowArt.Release();
    const char* name = w.skins.GetImageName(skin->imageSet);
    ReportBrokenData(0, 0, 0, name ? name : "wnd.arc");
    return false;
  }
  FillPieces(&w.textPieces, w.windowArt, kWindowArtTextBack, kWindowArtTextBorder, &skin->textFrameMargin);
  // The name and face parts are optional: an image set without them gives empty sets and the
  // window works without those frames.
  FillPieces(&w.namePieces, w.windowArt, kWindowArtNameBack, kWindowArtNameBorder, &skin->nameFrameMargin);
  FillPieces(&w.facePieces, w.windowArt, kWindowArtFaceBack, kWindowArtFaceBorder, nullptr);
  return true;
}

// The frames and piece sets point at frames of windowArt, so the art goes last. Afterwards the
// frames have to be rendered again, which SetupFrames does on the next Init.
void TextWindowReleaseSkin() {
  WindowState& w = GetWindowState();
  w.textFrame.ReleasePieces();
  w.nameFrame.ReleasePieces();
  w.faceFrame.ReleasePieces();
  w.textPieces = WindowPieceSet{};
  w.namePieces = WindowPieceSet{};
  w.facePieces = WindowPieceSet{};
  w.windowArt.Release();
}

// Either pointer may be null when the caller wants only the other.
void GetFaceFrame(DDSWindowB** frame, const WindowPieceSet** pieces) {
  WindowState& w = GetWindowState();
  if (frame) *frame = &w.faceFrame;
  if (pieces) *pieces = &w.facePieces;
}

// Null when the image set has no frame for this role, which optional parts make possible.
CDDS* GetWindowArtFrame(u32 role) {
  Picture004& art = GetWindowState().windowArt;
  return role < art.GetCount() ? art.GetFrame(role) : nullptr;
}

GameTask* GetTextWindowTask() { return GetWindowState().textWindowTask; }
GameTask** GetTextWindowSlot() { return &GetWindowState().textWindowTask; }

// Creates the work on first use and hands it to the task, which then owns it. Work of another type
// gives null and is left in place.
TextWindow* GetTextWindowWork(GameTask* task) {
  if (!task) return nullptr;
  if (TaskWork* w = task->GetWork()) return dynamic_cast<TextWindow*>(w);
  auto* work = new (std::nothrow) TextWindow;
  if (!work) {
    TRACE_ERROR();
    return nullptr;
  }
  task->SetWork(work);
  task->SetReleaseCallback(ReleaseTaskWork);
  return work;
}

// The work.

TextWindow::~TextWindow() {
  GetGuiControl().RemoveControl(0);
  m_text.Destroy();
  m_name.Destroy();
}

// Serves a new window and one rebuilt with another skin: texts that already have a task are kept,
// and the rest is set again. The unnamed width and height are not used; the size comes from the
// art. On false the caller cleans up.
bool TextWindow::Init(GameTask* task, i32 x, i32 y, i32, i32, u32, u32 skinNumber, const SkinRecord* skin,
                      UIFControl* control, u32 messageItem, u32 nameItem) {
  // The ids are compared as 16 bits because the texts receive them in that width: 0x10001 and 1
  // would be the same item.
  if (!task || static_cast<u16>(messageItem) == static_cast<u16>(nameItem)) {
    TRACE_ERROR();
    return false;
  }
  m_task = task;
  // Read before the flags are set below; only a window that was not alive starts with its wait
  // icon reset.
  const bool wasAlive = task->IsAlive();
  m_drawTarget = GetDrawTarget();
  m_skinNumber = skinNumber;
  // The texts were given the address of m_skin as their callback context, so it is overwritten in
  // place: a text that already exists then formats by the new skin.
  if (skin)
    m_skin = *skin;
  else
    m_skin = SkinRecord{};
  m_messageItem = messageItem;
  m_nameItem = nameItem;
  if (!SetupFrames()) {
    TRACE_ERROR();
    return false;
  }
  UIFItem* parent = control ? control->GetRoot() : nullptr;
  // Null after the first build only if creation failed, so a rebuild keeps the text and its task.
  if (!m_text.GetTask()) {
    if (!m_text.Create(30, kMessagePriority, kMessageDraw, parent, static_cast<u16>(messageItem),
                       TextWindowTextFormat, TextWindowGlyphStyle, TextWindowCharColour, &m_skin, "")) {
      TRACE_ERROR();
      return false;
    }
    m_text.SetVisible(true);
  }
  if (HasNameWindow()) {
    if (!m_name.GetTask()) {
      if (!m_name.Create(1, kNamePriority, kNameDraw, parent, static_cast<u16>(nameItem), TextWindowNameFormat,
                         TextWindowGlyphStyle, TextWindowCharColour, &m_skin, "")) {
        TRACE_ERROR();
        return false;
      }
      m_name.SetVisible(true);
    }
  } else {
    // A rebuild can change to a skin without a name window while the name text still exists, so it
    // is hidden.
    m_name.SetVisible(false);
  }
  if (!wasAlive) {
    m_iconType = kWaitIconNone;
    m_iconChanged = true;
  }
  const Point at{x, y};
  // Needs the frames and the texts made above, since it sizes both.
  if (!Move(&at)) {
    TRACE_ERROR();
    return false;
  }
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  // On a rebuilt window this reaches TextWindowOnAlive, set by the earlier Init, and wakes the two
  // text tasks.
  task->CallAliveCallback(1);
  task->SetPriority(kWindowPriority);
  task->SetDrawPriority(kWindowDraw);
  task->AddFlags(GameTask::kNoAutoInvalidate);
  task->SetAction(TextWindowAction, 0);
  task->SetDrawAction(TextWindowDraw, 0);
  task->SetAliveCallback(TextWindowOnAlive);
  task->SetVisibleCallback(TextWindowOnVisible);
  // A window hidden while alive (the scenario start hides a rebuilt window
  // with no page on screen) hid its texts too: showing it again here must
  // bring them back, or the next message types into an invisible text.
  TextWindowOnVisible(task, 1);
  // Comes last, so that a failure above leaves an unlinked task that can simply be deleted.
  if (!task->IsLinked() && !AddTask(0, task, true)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// A frame already rendered is kept, so rebuilding the window with the same art costs nothing. The
// text frame is required; a name window without art keeps its frame unrendered, and HasNameShown
// then stays false.
bool TextWindow::SetupFrames() {
  WindowState& w = GetWindowState();
  m_textFrame = &w.textFrame;
  if (!m_textFrame->IsRendered()) {
    if (w.textPieces.count == 0 || !PrepareFrame(m_textFrame, w.textPieces, m_skin.textFrameMargin)) {
      TRACE_ERROR();
      return false;
    }
  }
  if (HasNameWindow()) {
    m_nameFrame = &w.nameFrame;
    if (w.namePieces.count != 0 && !m_nameFrame->IsRendered() &&
        !PrepareFrame(m_nameFrame, w.namePieces, m_skin.nameFrameMargin)) {
      TRACE_ERROR();
      return false;
    }
  } else {
    m_nameFrame = nullptr;
  }
  return true;
}

// Places the window, its name part and both texts. A null position keeps the place and only lays
// out again. Sizes come from the art, less the skin's margins: art 760 wide with margins 30 and 40
// leaves 690 for the text.
bool TextWindow::Move(const Point* position) {
  if (position) {
    m_x = position->x;
    m_y = position->y;
    m_nameX = m_x + m_skin.nameOffsetX;
    m_nameY = m_y + m_skin.nameOffsetY;
  }
  WindowState& w = GetWindowState();
  const i32 fw = w.textPieces.width, fh = w.textPieces.height;
  if (m_textFrame) m_textFrame->SetSize(fw, fh);
  Rect rect{m_x, m_y, m_x + fw, m_y + fh};
  if (HasNameWindow()) {
    // The name frame is drawn here too: the rectangle covers its art as well.
    const i32 nw = std::max(kNameAreaWidth, w.namePieces.width), nh = std::max(kNameAreaHeight, w.namePieces.height);
    if (m_nameFrame) m_nameFrame->SetSize(w.namePieces.width, w.namePieces.height);
    // The task rectangle becomes the union of both parts. A window at y 400 with a name offset of
    // -40 starts at 360; without that the name frame would lie outside the area this task
    // repaints.
    rect.left = std::min(rect.left, m_nameX);
    rect.top = std::min(rect.top, m_nameY);
    rect.right = std::max(rect.right, m_nameX + nw);
    rect.bottom = std::max(rect.bottom, m_nameY + nh);
  }
  if (m_task) m_task->SetRect(&rect);
  const SkinMargins& tm = m_skin.textMargin;
  m_text.SetPosition(m_x + tm.left, m_y + tm.top);
  if (!m_text.SetSize(fw - tm.left - tm.right, fh - tm.top - tm.bottom) || !m_text.Relayout()) {
    TRACE_ERROR();
    return false;
  }
  if (HasNameWindow()) {
    const SkinMargins& nm = m_skin.nameTextMargin;
    m_name.SetPosition(m_nameX + nm.left, m_nameY + nm.top);
    if (!m_name.SetSize(w.namePieces.width - nm.left - nm.right, w.namePieces.height - nm.top - nm.bottom) ||
        !m_name.Relayout()) {
      TRACE_ERROR();
      return false;
    }
  }
  // The icon's place depends on the window and the text, so whoever shows it must place it again
  // even when its type is the same.
  m_iconChanged = true;
  if (m_task) InvalidateTask(m_task, nullptr);
  return true;
}

// Stores what the text is waiting for; the icon is derived from it and may show something else,
// such as auto mode.
bool TextWindow::SetWaitState(u32 state) {
  if (state > kTextWaitVoice) {
    TRACE_ERROR();
    return false;
  }
  m_waitState = state;
  return ChooseWaitIcon();
}

// The first match wins: a voice wait comes before the held fast-forward button, then auto, then
// skip, and only then the click or page mark. A page end in auto mode therefore shows the auto
// icon.
bool TextWindow::ChooseWaitIcon() {
  u32 type;
  if (m_waitState == kTextWaitVoice)
    type = kWaitIconVoice;
  else if (g_InputPlus().GetHeld() & kFastForwardButton)
    type = kWaitIconFast;
  else if (IsAutoMode())
    type = kWaitIconAuto;
  else if (IsSkipMode())
    type = kWaitIconSkip;
  else if (m_waitState == kTextWaitClick)
    type = kWaitIconBreak;
  else if (m_waitState == kTextWaitPage)
    type = kWaitIconPageEnd;
  else
    type = kWaitIconNone;
  return SetWaitIconType(type);
}

// kWaitIconNone is accepted besides the indices of the icon table. Setting the present type again
// leaves m_iconChanged alone, so choosing the icon every frame causes no redraw.
bool TextWindow::SetWaitIconType(u32 type) {
  if (type >= kWaitIconTypes && type != kWaitIconNone) {
    TRACE_ERROR();
    return false;
  }
  if (type == m_iconType) return true;
  m_iconType = type;
  m_iconChanged = true;
  return true;
}

void TextWindow::RefreshWaitIcon() { SetWaitIconType(m_iconType); }

// Reading takes the change with it: the flag is cleared, so only one reader should call this.
bool TextWindow::TakeWaitIconState(u32* type, bool* changed) {
  if (!type || !changed) {
    TRACE_ERROR();
    return false;
  }
  *type = m_iconType;
  *changed = m_iconChanged;
  m_iconChanged = false;
  return true;
}

// The origin packs three fields: the low four bits name the reference, the next four the vertical
// edge and the four above those the horizontal one. The skin's offset is added to that point. A
// window at x 20, 760 wide, with right origin and offset -40 puts the icon at 740. On false out is
// unchanged.
bool TextWindow::GetWaitIconPos(Point* out) {
  if (!out || m_iconType >= kWaitIconTypes) return false;
  const WaitIconDef& d = m_skin.waitIcons[m_iconType];
  const u32 base = d.origin & 0xF, v = d.origin & 0xF0, h = d.origin & 0xF00;
  i32 x = 0, y = 0;
  if (base == kOriginScreen || base == kOriginWindow) {
    i32 left = 0, top = 0, width = static_cast<i32>(GetScreenWidth()), height = static_cast<i32>(GetScreenHeight());
    if (base == kOriginWindow) {
      left = m_x;
      top = m_y;
      width = m_textFrame ? m_textFrame->GetWidth() : 0;
      height = m_textFrame ? m_textFrame->GetHeight() : 0;
    }
    switch (v) {
      case kOriginVTop: y = top; break;
      // Half rounds down for negative sizes too: 151 gives 75, and -5 gives -3 where plain
      // division gives -2.
      case kOriginVCenter: y = top + Half(height); break;
      case kOriginVBottom: y = top + height; break;
      default: TRACE_ERROR(); return false;
    }
    switch (h) {
      case kOriginHLeft: x = left; break;
      case kOriginHCenter: x = left + Half(width); break;
      case kOriginHRight: x = left + width; break;
      default: TRACE_ERROR(); return false;
    }
  } else if (base == kOriginTextEnd) {
    Rect r;
    // Without a text rectangle the icon falls back to the window's top left corner.
    if (!m_text.GetTextRect(&r)) r = Rect{m_x, m_y, m_x, m_y};
    // At the end of the text the horizontal field is not read; x is the right edge of the text.
    x = r.right;
    switch (v) {
      case kOriginVTop: y = r.top; break;
      case kOriginVCenter: y = r.top + Half(r.bottom - r.top); break;
      case kOriginVBottom: y = r.bottom; break;
      default: TRACE_ERROR(); return false;
    }
  } else {
    TRACE_ERROR();
    return false;
  }
  out->x = x + d.offsetX;
  out->y = y + d.offsetY;
  return true;
}

// The name frame is drawn only with a name in it, so narration lines show no empty name box.
bool TextWindow::HasNameShown() const {
  return HasNameWindow() && m_nameFrame && m_nameFrame->IsRendered() && !m_name.GetTextFieldChars().empty();
}

bool TextWindow::SetName(const PekTextRecord& record) {
  if (!m_name.GetTask()) {
    TRACE_ERROR();
    return false;
  }
  // The name is shown whole, at once.
  return m_name.Clear() && m_name.SetTypingMode(1) &&
         m_name.SetMessage(0, 1, &record, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// A window that is not ready draws nothing and still succeeds. The name frame is painted here too,
// although the name's letters belong to another task.
bool TextWindow::Draw(const AreaList* areas) {
  if (!m_textFrame || !m_drawTarget || !m_textFrame->IsRendered()) return true;
  if (!m_textFrame->Draw(m_drawTarget, m_x, m_y, 256, 0, areas)) return false;
  // Remembered for TextWindowAction, which asks for a repaint when this no longer matches
  // HasNameShown.
  m_nameDrawn = HasNameShown();
  if (m_nameDrawn && !m_nameFrame->Draw(m_drawTarget, m_nameX, m_nameY, 256, 0, areas)) return false;
  return true;
}

// Creation.

GameTask* TextWindowCreate(GameTask** slot, i32 x, i32 y, i32 width, i32 height, u32 ignored, u32 skinNumber,
                           const SkinRecord* skin) {
  if (!slot) {
    TRACE_ERROR();
    return nullptr;
  }
  GameTask* task = CreateTask(slot, "");
  if (!task) {
    TRACE_ERROR();
    return nullptr;
  }
  // Taken before Init, because DeleteHalfMade must know whether the controller already holds the
  // task.
  const bool linked = task->IsLinked();
  TextWindow* work = GetTextWindowWork(task);
  if (!work || !work->Init(task, x, y, width, height, ignored, skinNumber, skin, &GetUIFControl(),
                           kTextWindowMessageItem, kTextWindowNameItem)) {
    TRACE_ERROR();
    DeleteHalfMade(task, linked);
    return nullptr;
  }
  return task;
}

// Creates the window from the scene's current text pack. A negative index means no window is
// chosen and fails like a missing pack. An unknown skin is refused here, before a task exists.
GameTask* TextWindowCreateCurrent(GameTask** slot) {
  const i32 index = TextScene().GetTextWindowIndex();
  AdvTextInfoPack* pack = index < 0 ? nullptr : TextScene().GetTextPack(static_cast<u32>(index));
  if (!pack) {
    TRACE_ERROR();
    return nullptr;
  }
  AdvWindowSkinData& skins = GetWindowState().skins;
  if (pack->skin >= skins.GetSkinCount()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "スキン %u はスキン情報に定義されていません。", pack->skin);
    return nullptr;
  }
  return TextWindowCreate(slot, pack->x, pack->y, pack->width, pack->height, 0, pack->skin,
                          skins.GetSkin(pack->skin));
}

// Messages.

namespace {
// For calls that need a window: a missing one is traced, whereas GlobalWork below returns null
// silently, for calls where having no window is normal.
TextWindow* WorkOf(GameTask* task) {
  TextWindow* w = task ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  if (!w) TRACE_ERROR();
  return w;
}
TextWindow* GlobalWork() {
  GameTask* t = GetTextWindowTask();
  return t ? dynamic_cast<TextWindow*>(t->GetWork()) : nullptr;
}
}  // namespace

// Starts a message and carries out a clear that was asked for earlier, so the old page stays on
// screen until new text arrives. With startLine or startByte set the page resumes in the middle
// and its first record is not taken for a name.
bool TextWindowSetMessage(GameTask* task, u32 key, u32 startLine, u32 startByte, u32 nameBit, u32 lineCount,
                          const PekTextRecord* lines, const TextFont* fonts, const TextRuby* ruby,
                          const TextIndent* indents, const TextCharDefColor* colours, u8 typingMode) {
  TextWindow* w = WorkOf(task);
  if (!w) return false;
  if (w->IsClearRequested()) {
    w->GetText().Clear();
    w->GetName().Clear();
    w->SetClearRequest(false);
  }
  AdvText& text = w->GetText();
  if (!text.SetTypingMode(typingMode)) {
    TRACE_ERROR();
    return false;
  }
  // The clear and the typing mode have taken effect by now, so a call without lines is a way to
  // apply just those.
  if (lineCount == 0) return true;
  if (!text.SetCharAlign(w->GetSkin().charAlign)) {
    TRACE_ERROR();
    return false;
  }
  // A page that starts with the speaker's name shows it in the name window.
  // The message keeps an empty first record in its place, so that the lines
  // of the ruby, font and indent tables still name the same records.
  std::vector<PekTextRecord> shifted;
  // Points into shifted when the name is taken out, which is why the vector is declared outside
  // that branch and lives until SetMessage returns.
  const PekTextRecord* messageLines = lines;
  if ((nameBit & 1) && startLine == 0 && startByte == 0 && w->HasNameWindow() && lines) {
    if (!w->SetName(lines[0])) {
      TRACE_ERROR();
      return false;
    }
    shifted.assign(lines, lines + lineCount);
    shifted[0] = PekTextRecord{0, ""};
    messageLines = shifted.data();
  }
  if (!text.SetMessage(key, lineCount, messageLines, startLine, startByte, GetSystemInf().GetTextSpeed(), fonts, ruby,
                       indents, colours)) {
    TRACE_ERROR();
    return false;
  }
  // One more than the lines of this message: a counter of 10 becomes 14 after three lines.
  text.SetLineCounter(text.GetLineCounter() + lineCount + 1);
  return true;
}

// Clears at once and drops a pending request, which would otherwise wipe the message that comes
// next.
bool TextWindowClearText() {
  TextWindow* w = GlobalWork();
  if (!w) return false;
  const bool ok = w->GetText().Clear() && w->GetName().Clear();
  w->SetClearRequest(false);
  return ok;
}

// Only notes the wish; TextWindowSetMessage does the clearing. The history entries go at once,
// with or without a window.
bool TextWindowRequestClear() {
  TextScene().ClearTextHistoryEntries();
  if (TextWindow* w = GlobalWork()) w->SetClearRequest(true);
  return true;
}

// Index 0 is the only text window, so any other is refused. The history entries are left alone
// here.
bool TextWindowRequestClearAt(u32 index) {
  if (index != 0) return false;
  if (TextWindow* w = GlobalWork()) w->SetClearRequest(true);
  return true;
}

bool TextWindowIsShown(GameTask* task) { return task && task->IsAlive() && task->IsVisible(); }

// A missing window counts as complete, so a script waiting for the text is not held up.
bool TextWindowIsTextComplete(GameTask* task) {
  TextWindow* w = task ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  return !w || !w->GetText().IsTyping();
}

bool TextWindowFinishTyping(GameTask* task) {
  TextWindow* w = WorkOf(task);
  if (!w) return false;
  w->GetText().FinishTyping();
  return true;
}

bool TextWindowHasSelectedLink(GameTask* task) {
  TextWindow* w = task && task->IsAlive() ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  return w && w->GetText().HasSelectedLink();
}

i32 TextWindowGetLinkResult(GameTask*) {
  // No link span is ever added to a field, so no link is ever chosen.
  return -1;
}

bool TextWindowRelayout() {
  WindowState& s = GetWindowState();
  // Noted even when no window is alive to be laid out now.
  s.relayoutRequested = true;
  GameTask* t = GetTextWindowTask();
  TextWindow* w = GlobalWork();
  if (!t || !t->IsAlive() || !w) return true;
  bool ok = w->GetText().Relayout();
  // The call stands before ok, so the name is laid out even when the message failed.
  if (w->HasNameWindow()) ok = w->GetName().Relayout() && ok;
  return ok;
}

// Opacity is baked into the rendered frames, so a changed setting takes effect only by rendering
// them again. Without a window there is nothing to do, and that counts as success.
bool TextWindowApplyOpacity() {
  TextWindow* w = GlobalWork();
  if (!w) return true;
  const i32 opacity = GetSystemInf().GetWindowOpacity();
  bool ok = true;
  if (DDSWindowB* f = w->GetTextFrame()) ok = f->Render(256, opacity) && ok;
  if (w->HasNameWindow())
    if (DDSWindowB* f = w->GetNameFrame()) ok = f->Render(256, opacity) && ok;
  if (w->GetTask()) InvalidateTask(w->GetTask(), nullptr);
  return ok;
}

bool TextWindowSetWaitState(GameTask* task, u32 state) {
  TextWindow* w = WorkOf(task);
  return w && w->SetWaitState(state);
}

const WaitIconDef* TextWindowGetWaitIconDefs(GameTask* task) {
  TextWindow* w = task && task->IsAlive() ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  return w ? w->GetWaitIconDefs() : nullptr;
}

// A null position lays the window out again where it stands.
bool TextWindowMove(GameTask* task, const Point* position, const Point*) {
  TextWindow* w = WorkOf(task);
  if (!w || !w->Move(position)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Callbacks.

bool TextWindowTextFormat(TextFontBase* base, TextRunStyle* run, void* context) {
  const auto* skin = static_cast<const SkinRecord*>(context);
  if (!skin) {
    TRACE_ERROR();
    return false;
  }
  if (base) {
    base->faceId = static_cast<u32>(skin->fontFace);
    base->fontSize = skin->textFontSize;
    base->charSpacing = static_cast<u16>(skin->charSpace);
    base->lineSpacing = static_cast<u16>(skin->lineSpace);
    base->colour = 0xFFFFFF;
    base->secondColour = 0;
  }
  if (run) {
    const SystemInf& s = GetSystemInf();
    *run = TextRunStyle{};
    run->faceId = 0;
    // The scale is a percentage, multiplied before dividing: 24 at 120 gives 2880 / 100 = 28. The
    // name format does not scale, so the name keeps its size.
    run->fontSize = static_cast<u16>(TextScene().GetTextScale() * skin->textFontSize / 100);
    run->rubySize = skin->rubyFontSize;
    run->weight = skin->textFontWeight;
    run->rubyWeight = skin->rubyFontWeight;
    run->charSpacing = skin->charSpace;
    run->lineSpacing = skin->lineSpace;
    // The message takes its colours from the scene, where the name is always white on black.
    run->textColour = TextScene().GetTextParamA();
    run->decorationColour = TextScene().GetTextParamB();
    run->quality = s.GetAntialias();
    run->decorationOn = s.IsTextDecoration() ? 1 : 0;
  }
  return true;
}

bool TextWindowNameFormat(TextFontBase* base, TextRunStyle* run, void* context) {
  const auto* skin = static_cast<const SkinRecord*>(context);
  if (!skin) {
    TRACE_ERROR();
    return false;
  }
  if (base) {
    base->faceId = skin->nameFontFace;
    base->fontSize = skin->nameFontSize;
    base->charSpacing = static_cast<u16>(skin->nameCharSpace);
    base->lineSpacing = static_cast<u16>(skin->nameLineSpace);
    base->colour = 0xFFFFFF;
    base->secondColour = 0;
  }
  if (run) {
    const SystemInf& s = GetSystemInf();
    *run = TextRunStyle{};
    run->faceId = skin->nameFontFace;
    run->fontSize = skin->nameFontSize;
    run->rubySize = 0;
    run->weight = skin->nameFontWeight;
    run->rubyWeight = 0;
    run->charSpacing = skin->nameCharSpace;
    run->lineSpacing = skin->nameLineSpace;
    run->textColour = 0xFFFFFF;
    run->decorationColour = 0;
    run->quality = s.GetAntialias();
    run->decorationOn = s.IsTextDecoration() ? 1 : 0;
  }
  return true;
}

// Turns the run's settings into the look of a glyph. The shadow and outline values are filled in
// any case; only the flag, set when text decoration is on, turns the shadow on. Both use the
// decoration colour.
bool TextWindowGlyphStyle(GlyphStyle* out, const TextFontBase* base, const TextRunStyle* run, void* context) {
  if (!out || !base || !run || !context) {
    TRACE_ERROR();
    return false;
  }
  *out = GlyphStyle{};
  out->colour = run->textColour;
  out->quality = run->quality;
  if (run->decorationOn) out->flags |= kGlyphStyleShadow;
  out->shadowDx = 2;
  out->shadowDy = 2;
  out->shadowColour = run->decorationColour;
  out->shadowOpacity = 200;
  out->outlineDx = 1;
  out->outlineDy = 1;
  out->outlineColour = run->decorationColour;
  out->outlineOpacity = 256;
  out->cellSize = run->fontSize;
  return true;
}

// 0xFFFFFFFF, which differs from white at 0xFFFFFF, is the answer when character colours are off
// or the line has no character.
u32 TextWindowCharColour(i32 index, void*) {
  const SystemInf& s = GetSystemInf();
  if (!s.IsCharaColorOn() || index < 0) return 0xFFFFFFFFu;
  return static_cast<u32>(s.GetCharaColor(static_cast<u32>(index), false));
}

i32 TextWindowAction(GameTask* task) {
  TextWindow* w = task ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  // Chosen every frame, because the fast-forward button and the auto and skip modes change without
  // a call to SetWaitState.
  if (!w || !w->ChooseWaitIcon()) return TaskActionFailed(SRCPOS);
  // The name frame comes and goes with the name.
  if (w->HasNameShown() != w->IsNameDrawn()) InvalidateTask(task, nullptr);
  return 0;
}

i32 TextWindowDraw(GameTask* task) {
  if (!TextScene().GetTextPack(0)) return TaskActionFailed(SRCPOS);
  TextWindow* w = task ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  if (!w || !w->Draw(GetFrameUpdateList())) return TaskActionFailed(SRCPOS);
  return 0;
}

// The texts are separate tasks, so the window's alive flag has to be passed on to them.
void TextWindowOnAlive(GameTask* task, u32 alive) {
  TextWindow* w = task ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  if (!w) return;
  SetTaskAlive(w->GetText().GetTask(), alive != 0);
  SetTaskAlive(w->GetName().GetTask(), alive != 0);
}

void TextWindowOnVisible(GameTask* task, u32 visible) {
  TextWindow* w = task ? dynamic_cast<TextWindow*>(task->GetWork()) : nullptr;
  if (!w) return;
  w->GetText().SetVisible(visible != 0);
  // Without a name window the name text stays hidden.
  w->GetName().SetVisible(visible != 0 && w->HasNameWindow());
}
