/*
 * Shows the images of a gallery entry full screen under a sliding button panel, as a root task of
 * its own. Each frame the step action calls Step, whose handler does one piece of work and picks
 * the next state: load, fade, slide the panel, refresh the buttons, then wait for input in state
 * 13. Widget notifications only record the choice in m_clicked, and StepInteractive acts on it.
 * Two layer tasks draw the picture and the panel from the viewer's fields. State 0 ends the task,
 * after the category has been stored for the gallery.
 */
#include "Game/Game/CgMode/CgModeViewer.h"

#include <algorithm>
#include <new>

#include "Game/AppGlobals.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/SubModeCommon/SubModeWidgets.h"
#include "Game/PictureById.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskControler.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibGame/InputPlus.h"
#include "Platform/PointerMetrics.h"
#include "Platform/VirtualKey.h"

namespace {

constexpr u32 kLayoutFrames = 12;
constexpr u32 kNewMarkFrame = 9;
constexpr u32 kPanelFrame = 10;
constexpr u32 kPanelBorderFrame = 11;
constexpr u32 kVariationFrame = 8;
constexpr i32 kSlideMs = 120;
// The way from the panel's resting place to the right edge of the 800 pixel screen, so a full
// slide puts it just outside.
constexpr i32 kSlideWidth = 800 - CgModeViewer::kPanelX;
constexpr u32 kLast = 21;  // neighbour id of the last variation button
constexpr u32 kCancel = 0x100;
constexpr u32 kHideWindows = 0x4000;
constexpr u32 kDecide = 0x80;
constexpr u32 kMenuKey = 0x2000;
constexpr u32 kSettingsKey = 0x20000;
constexpr u32 kPanSpeed = 100;  // pixels a second

struct FixedButton {
  u32 frame;
  i32 x, y, width, height;
  u32 neighbours[4];  // up, down, left, right
};
// Indexed by button id, so the rows must keep the order of the ids. kLast is only a marker, as the
// number of variations differs by entry; BuildButtons puts the real id in its place.
constexpr FixedButton kFixed[CgModeViewer::kFixedButtons] = {
    {3, 251, 37, 54, 23, {3, 3, kLast, 5}}, {6, 228, 12, 25, 24, {kLast, 5, 4, 2}},
    {5, 254, 12, 25, 24, {0, 0, 1, 3}},     {4, 285, 13, 18, 18, {0, 0, 2, 4}},
    {7, 164, 11, 61, 27, {kLast, 5, 3, 1}}};

i32 ReturnZero(GameTask*) { return 0; }

}  // namespace

CgModeViewer::~CgModeViewer() {
  DestroyRoot();
  KillTaskAndSlot(m_panelTask);
  KillTaskAndSlot(m_imageTask);
}

void CgModeViewer::DestroyRoot() {
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  // The buttons are children of the root, so their widget pointers are dropped together with it.
  for (CgViewerButton& b : m_buttons) b = CgViewerButton{};
}

// Only notes which entry to show; loading waits for Initialize in the task's start action. The
// character must be 0 to 4, and a negative remembered page counts as category 0.
bool CgModeViewer::Setup(SubModeCommon* shared, u32 entry) {
  m_shared = shared;
  if (!shared || shared->GetCharacter() < 0 || shared->GetCharacter() >= 5) {
    TRACE_ERROR();
    return false;
  }
  m_character = static_cast<u32>(shared->GetCharacter());
  m_category = static_cast<u32>(std::max(shared->GetRememberedPage(), 0));
  m_entry = entry;
  return true;
}

// The order matters: the buttons take their pictures and the panel size from the layout and their
// number from the entry record, so both must be there before BuildButtons.
bool CgModeViewer::Initialize() {
  i32 openError = 0;
  if (!LoadWindowArt(&m_layout, nullptr, "gd.arc", "CgViewer.4ag", &openError) ||
      m_layout.GetCount() < kLayoutFrames) {
    m_layout.Release();
    SrcPos pos = SRCPOS;
    // An entry that cannot be opened reports the archive's code; one that
    // opens but does not read reports none.
    if (openError != 0)
      ExitErrorReprot(&pos, 3, 2, static_cast<u32>(openError));
    else
      ExitErrorReprot(&pos, 3, 0, 0);
    return false;
  }
  m_characterRecord = CGModeResources::GetCharaCgs(m_character);
  if (!m_characterRecord || m_category >= m_characterRecord->categoryCount ||
      m_entry >= m_characterRecord->categories[m_category].entryCount) {
    TRACE_ERROR();
    return false;
  }
  // Previous and next walk one flat list of the character's opened entries, across its categories.
  m_opened.clear();
  m_position = 0;
  for (u32 c = 0; c < m_characterRecord->categoryCount; ++c) {
    const CgCategory& category = m_characterRecord->categories[c];
    for (u32 e = 0; e < category.entryCount; ++e) {
      if (!CGModeResources::IsEntryOpened(&category.entries[e])) continue;
      // Read before the entry is added, so it is the index the entry is about to get: with two
      // opened entries ahead of it, 2.
      if (c == m_category && e == m_entry) m_position = static_cast<u32>(m_opened.size());
      m_opened.emplace_back(c, e);
    }
  }
  m_categoryRecord = &m_characterRecord->categories[m_category];
  m_entryRecord = &m_categoryRecord->entries[m_entry];
  GetUIFControl().SetFocus(nullptr);
  if (!BuildButtons()) return false;
  m_panelTask = CreateSubModeLayerTask(&m_panelTask, 20, GameTask::MakeDrawPriority(20, 0), this, "ConpaneDraw", false);
  m_imageTask = CreateSubModeLayerTask(&m_imageTask, 20, GameTask::MakeDrawPriority(10, 0), this, "ImageDraw", false);
  if (!m_panelTask || !m_imageTask) {
    TRACE_ERROR();
    return false;
  }
  const Rect screen{0, 0, 800, 600};
  m_panelTask->SetRect(&screen);
  m_imageTask->SetRect(&screen);
  m_panelTask->SetDrawAction(&CgModeViewer::DrawPanelAction, 0);
  m_imageTask->SetDrawAction(&CgModeViewer::DrawImageAction, 0);
  m_drawTarget = GetDrawTarget();
  m_scrollX = m_scrollY = 0;
  return true;
}

// The id is also the index into m_buttons, so it must stay below kButtonCount.
bool CgModeViewer::CreateButton(u32 id, u32 frame, i32 x, i32 y, i32 w, i32 h, const u32 neighbours[4], bool enabled) {
  UIFItemDesc desc;
  desc.id = id;
  desc.flags = kUIFCanFocus | (enabled ? 0u : kUIFDisabled);
  desc.x = x;
  desc.y = y;
  desc.width = w;
  desc.height = h;
  for (int i = 0; i < 4; ++i) desc.neighbour[i] = neighbours[i];
  UIFItem* widget = GetUIFControl().CreateItem(m_root, "Button", &desc, nullptr);
  if (!widget) {
    TRACE_ERROR();
    return false;
  }
  // The picture state is a row of the button's picture: 0 plain, 1 focused, 2 pressed, 3 disabled.
  m_buttons[id] = CgViewerButton{enabled ? 0 : 3, static_cast<u8>(enabled ? 1 : 0), x, y, w, h, m_layout.GetFrame(frame),
                                 widget};
  return true;
}

// Starts afresh for the entry in m_entryRecord, on opening and on each change of entry: new
// widgets, the first opened image, the scroll at the top and the comment waiting to be played.
bool CgModeViewer::BuildButtons() {
  DestroyRoot();
  CDDS* panel = m_layout.GetFrame(kPanelFrame);
  UIFItemDesc rootDesc;
  rootDesc.id = kRootId;
  // The root starts disabled and StepRefresh enables it, so the buttons wait until the picture and
  // the panel are in place.
  rootDesc.flags = kUIFDisabled;
  rootDesc.x = kPanelX;
  rootDesc.y = kPanelY;
  rootDesc.width = panel ? static_cast<i32>(panel->GetWidth()) : 0;
  rootDesc.height = panel ? static_cast<i32>(panel->GetHeight()) : 0;
  for (u32& n : rootDesc.neighbour) n = kUIFSelf;
  m_root = GetUIFControl().CreateItem(nullptr, "Item", &rootDesc, nullptr);
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  if (!m_rootBehaviour) m_rootBehaviour = std::make_unique<SubModeRootBehaviour<CgModeViewer>>(this);
  m_root->SetBehaviour(m_rootBehaviour.get());
  m_root->SetProc(SubModeRootBehaviour<CgModeViewer>::Proc);
  m_root->SetLayer(static_cast<i32>(GetRootDepth()));
  const u32 images = CGModeResources::GetImageCount(m_entryRecord);
  // With three images the last id is kFirstVariation + 2; without images the comment button takes
  // that role in the neighbour links.
  const u32 lastId = images > 0 ? kFirstVariation + images - 1 : kComment;
  for (u32 id = 0; id < kFixedButtons; ++id) {
    const FixedButton& b = kFixed[id];
    u32 neighbours[4];
    for (int i = 0; i < 4; ++i) neighbours[i] = b.neighbours[i] == kLast ? lastId : b.neighbours[i];
    if (!CreateButton(id, b.frame, b.x, b.y, b.width, b.height, neighbours, true)) return false;
  }
  m_currentImage = -1;
  for (u32 k = 0; k < images; ++k) {
    const u32 id = kFirstVariation + k;
    const bool opened = GlobalSave::IsCgOpened(m_entryRecord->cgs[k]);
    const u32 neighbours[4] = {kComment, kComment, k == 0 ? 0 : id - 1, k + 1 == images ? 0 : id + 1};
    if (!CreateButton(id, kVariationFrame, 134 + 16 * static_cast<i32>(k), 40, 15, 18, neighbours, opened))
      return false;
    // The first opened image is shown first. With none opened the index stays -1, and GetCurrentCg
    // then answers 0.
    if (opened && m_currentImage < 0) m_currentImage = static_cast<i32>(k);
  }
  m_scrollX = m_scrollY = 0;
  for (i32& d : m_dragStart) d = 0;
  // A picture larger than the screen first pans down and back up by itself; for one that fits,
  // Scroll returns before it looks at this state.
  m_scrollState = kScrollPanDown;
  m_scrollRemainder = 0;
  // With a single opened entry both arrows would lead back to it, so they are disabled, and
  // DrawPanel leaves them invisible.
  const bool paging = m_opened.size() >= 2;
  for (u32 id : {kPrevious, kNext}) {
    m_buttons[id].enabled = paging ? 1 : 0;
    m_buttons[id].widget->Enable(paging);
  }
  m_imageChange = 1;
  m_commentPending = 1;
  StopComment();
  return true;
}

u32 CgModeViewer::GetCurrentCg() const {
  if (!m_entryRecord || m_currentImage < 0 || m_currentImage >= static_cast<i32>(CGModeResources::kMaxImages)) return 0;
  return m_entryRecord->cgs[m_currentImage];
}

// The table's order is the state numbering used throughout, so 13 is StepInteractive. The new
// handler first runs on the next Step. A number out of range keeps the old state.
bool CgModeViewer::SetState(u32 state) {
  static constexpr Handler kHandlers[kStateCount] = {
      &CgModeViewer::StepNothing,    &CgModeViewer::StepBegin,        &CgModeViewer::StepLoadImage,
      &CgModeViewer::StepShowImage,  &CgModeViewer::StepWaitImage,    &CgModeViewer::StepPanelIn,
      &CgModeViewer::StepSlideIn,    &CgModeViewer::StepPanelOut,     &CgModeViewer::StepSlideOut,
      &CgModeViewer::StepTogglePanel, &CgModeViewer::StepClose,       &CgModeViewer::StepWaitClose,
      &CgModeViewer::StepRefresh,    &CgModeViewer::StepInteractive,  &CgModeViewer::StepNextEntry,
      &CgModeViewer::StepPreviousEntry};
  if (state >= kStateCount) {
    TRACE_ERROR();
    return false;
  }
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

bool CgModeViewer::Step(u32 elapsedMs) {
  // The voice ends without a notification, so it is polled here in each state; the comment button
  // then loses its playing picture.
  if (m_buttons[kComment].enabled && m_commentPlaying && !IsCommentPlaying()) {
    m_commentPlaying = 0;
    InvalidateButton(m_buttons[kComment]);
  }
  return (this->*m_handler)(elapsedMs);
}

bool CgModeViewer::IsCommentPlaying() const { return GetSoundStatus(0, kBankCgVoice) == 2; }

void CgModeViewer::PlayComment() {
  // An entry without a voice stays silent, and the button does not change to its playing picture.
  if (!m_entryRecord || m_entryRecord->commentVoice == -1) return;
  i32 voice = m_entryRecord->commentVoice;
  if (m_entryRecord->alternativeVoice != -1 && GetSystemInf().IsBleep()) voice = m_entryRecord->alternativeVoice;
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "gallery : comment %d", voice + 1);
  // The table counts voices from 0 and the sound command from 1: voice 29 is sent as 30, and its
  // alternative 30 as 31.
  SoundCommand(1, voice + 1, 0, false, 0, 256, kBankCgVoice);
  m_commentPlaying = 1;
  InvalidateButton(m_buttons[kComment]);
}

void CgModeViewer::StopComment() { SoundCommand(0, 0, 0, false, 500, 256, kBankCgVoice); }

// Called when an image is left, not when it appears, so the new mark stays on its button while the
// image is on screen.
void CgModeViewer::MarkCurrentViewed() {
  if (m_currentImage >= 0) CGModeResources::SetImageViewed(m_entryRecord, static_cast<u32>(m_currentImage));
}

// The minimums are the lowest scroll offsets that still cover the screen: a width of 1000 gives
// -200, while 800 or less gives 0, which means no scrolling that way.
void CgModeViewer::SetPictureSize(i32 width, i32 height) {
  m_imageWidth = width;
  m_imageHeight = height;
  m_minimumX = width > 800 ? 800 - width : 0;
  m_minimumY = height > 600 ? 600 - height : 0;
}

// Time 0 is the resting place and kSlideMs the right edge; at 60 of 120 ms the panel is halfway.
// Multiplying before dividing keeps the whole-number result from falling to 0 in between.
void CgModeViewer::PanelAt(i32 time) { m_panelX = kPanelX + kSlideWidth * time / kSlideMs; }

bool CgModeViewer::StepNothing(u32) { return true; }

bool CgModeViewer::StepBegin(u32) {
  // Only the first showing passes through here. It clears the flag BuildButtons has just set, and
  // so StepWaitImage slides the panel in; later changes enter at state 2 and keep the flag.
  m_imageChange = 0;
  return SetState(2);
}

// A picture that does not load does not end the viewer: size 0 turns scrolling off and the states
// go on, so the user can still page or close.
bool CgModeViewer::StepLoadImage(u32) {
  const u32 cg = GetCurrentCg();
  if (cg == 0 || !LoadBgPicture(&m_image, cg)) {
    TRACE_ERROR();
    SetPictureSize(0, 0);
  } else {
    SetPictureSize(static_cast<i32>(m_image.GetWidth()), static_cast<i32>(m_image.GetHeight()));
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "gallery : picture %u", cg);
  }
  CrossFade(300, 0xFFFFFFFFu);
  return SetState(3);
}

bool CgModeViewer::StepShowImage(u32) {
  SetTaskVisible(m_imageTask, true);
  return SetState(4);
}

bool CgModeViewer::StepWaitImage(u32) {
  if (IsTransitionRunning()) return true;
  // After a change of image the panel stays as it is, shown or hidden, so the slide is passed
  // over.
  const u32 next = m_imageChange ? 12 : 5;
  // BuildButtons sets this once for each entry, so the automatic comment plays with the entry's
  // first image and not again for its variations.
  if (m_commentPending) {
    if (GetSystemInf().IsCgVoiceAuto()) PlayComment();
    m_commentPending = 0;
  }
  // Drops a button choice recorded while the picture was loading or fading.
  m_clicked = -1;
  m_imageChange = 0;
  return SetState(next);
}

bool CgModeViewer::StepPanelIn(u32) {
  m_panelX = 800;
  m_panelY = kPanelY;
  m_panelTime = kSlideMs;
  m_panelShown = 1;
  SetTaskVisible(m_panelTask, true);
  return SetState(6);
}

// Counts the time down to 0: frames of 40 ms give 80, 40 and 0. A late frame is cut to 0, so the
// panel cannot pass its resting place.
bool CgModeViewer::StepSlideIn(u32 ms) {
  m_panelTime -= static_cast<i32>(ms);
  if (m_panelTime <= 0) {
    m_panelTime = 0;
    SetState(12);
  }
  PanelAt(m_panelTime);
  InvalidateTask(m_panelTask, nullptr);
  return true;
}

bool CgModeViewer::StepPanelOut(u32) {
  m_panelX = kPanelX;
  m_panelY = kPanelY;
  m_panelTime = 0;
  // Cleared before the slide starts, so StepRefresh keeps the buttons disabled and Scroll no
  // longer treats the panel's area as covered.
  m_panelShown = 0;
  return SetState(8);
}

bool CgModeViewer::StepSlideOut(u32 ms) {
  m_panelTime += static_cast<i32>(ms);
  if (m_panelTime >= kSlideMs) {
    // The panel task is not hidden at the end; at x 800 it simply lies outside the screen.
    m_panelTime = kSlideMs;
    SetState(12);
  }
  PanelAt(m_panelTime);
  InvalidateTask(m_panelTask, nullptr);
  return true;
}

bool CgModeViewer::StepTogglePanel(u32) { return SetState(m_panelShown ? 7 : 5); }

// Leaves what the gallery needs: the category, which paging may have changed, and a frozen screen
// that CGMode::StepAfterViewer releases again.
bool CgModeViewer::StepClose(u32) {
  MarkCurrentViewed();
  StopComment();
  m_shared->SetRememberedPage(static_cast<i32>(m_category));
  BgFreezeScreen();
  return SetState(11);
}

// State 0 makes the step action kill the task, so it is held back while the voice still plays.
bool CgModeViewer::StepWaitClose(u32) { return IsVoicePlaying(0) ? true : SetState(0); }

// The picture changes, both slides and the comment button meet here before input is taken. A
// leftover click is dropped, and a button last drawn as pressed goes back to focused or plain.
bool CgModeViewer::StepRefresh(u32) {
  m_clickFlag = 0;
  if (m_root) m_root->Enable(m_panelShown != 0);
  UIFItem* focus = GetUIFControl().GetFocus();
  for (CgViewerButton& b : m_buttons) {
    // A disabled button keeps row 3, the picture it was created with.
    if (!b.widget || b.widget->IsDisabled()) continue;
    b.pictureState = b.widget == focus ? 1 : 0;
    InvalidateButton(b);
  }
  return SetState(13);
}

bool CgModeViewer::StepInteractive(u32 ms) {
  // Scrolling comes first: a frame that moved the picture or used the mouse press for it takes no
  // commands.
  if (Scroll(ms)) return true;
  const u32 pressed = g_dwButtonPressed();
  if (m_clicked < 0) {
    const bool rightReleased = (g_dwButtonReleased() & kButtonRightClick) != 0;
    // Cancel or a right click closes the viewer when the panel is shown, but only brings the panel
    // back when it is hidden.
    if ((pressed & kCancel) || rightReleased) {
      m_root->Enable(false);
      if (m_panelShown) {
        RequestSystemSe(2);
        return SetState(10);
      }
      return SetState(9);
    }
    if (pressed & kHideWindows) {
      m_root->Enable(false);
      return SetState(9);
    }
    // With a button focused the decide key belongs to that button, so going on to the next image
    // needs an empty focus.
    if (((pressed & kDecide) || m_clickFlag) && !GetUIFControl().GetFocus()) {
      if (NextOpenedImage()) {
        m_root->Enable(false);
        m_imageChange = 1;
        return SetState(2);
      }
    }
    // A click that found no other image to show must not act in a later frame.
    m_clickFlag = 0;
    if (pressed & kMenuKey) {
      OpenSubModePopupMenu(GetRootTask());
    } else if (pressed & kSettingsKey) {
      if (!OpenSettingsTask(nullptr)) TRACE_ERROR();
    }
    return true;
  }
  // The buttons stay off until StepRefresh, so a second click cannot land while the first is being
  // carried out.
  m_root->Enable(false);
  const i32 clicked = m_clicked;
  m_clicked = -1;
  switch (clicked) {
    case kClose:
      return SetState(10);
    case kPrevious:
      return SetState(15);
    case kNext:
      return SetState(14);
    case kHide:
      return SetState(9);
    case kComment:
      PlayComment();
      // Playing the comment changes no picture, but state 12 is still needed to enable the root
      // again.
      return SetState(12);
    // Ids from kFirstVariation up are images; OnButton lets neither a disabled one nor the current
    // one through.
    default:
      MarkCurrentViewed();
      m_currentImage = clicked - static_cast<i32>(kFirstVariation);
      m_imageChange = 1;
      return SetState(2);
  }
}

bool CgModeViewer::ChangeEntry(u32 position, u32 focusId) {
  // Must come before the records change, as it marks the image of the entry being left.
  MarkCurrentViewed();
  m_position = position;
  m_category = m_opened[position].first;
  m_entry = m_opened[position].second;
  m_categoryRecord = &m_characterRecord->categories[m_category];
  m_entryRecord = &m_categoryRecord->entries[m_entry];
  if (!BuildButtons()) return false;
  // The rebuild destroyed the focused arrow, so the focus goes to its successor and the same key
  // can page on.
  if (m_buttons[focusId].widget) m_buttons[focusId].widget->SetFocus();
  return SetState(2);
}

bool CgModeViewer::StepNextEntry(u32) {
  if (m_opened.empty()) return SetState(12);
  return ChangeEntry((m_position + 1) % m_opened.size(), kNext);
}

bool CgModeViewer::StepPreviousEntry(u32) {
  if (m_opened.empty()) return SetState(12);
  const u32 count = static_cast<u32>(m_opened.size());
  // Adding count first keeps the unsigned sum from going below 0: from position 0 of 3 it gives 2.
  return ChangeEntry((m_position + count - 1) % count, kPrevious);
}

bool CgModeViewer::NextOpenedImage() {
  m_clickFlag = 0;
  const u32 images = CGModeResources::GetImageCount(m_entryRecord);
  if (images == 0) return false;
  const u32 start = m_currentImage < 0 ? 0 : static_cast<u32>(m_currentImage);
  // Tries the other images once, in a circle: with four images and the third shown it looks at
  // indexes 3, 0 and 1, then meets 2 and stops. Images not opened are passed over.
  for (u32 step = 1; step < images + 1; ++step) {
    const u32 k = (start + step) % images;
    if (static_cast<i32>(k) == m_currentImage) break;
    if (!m_buttons[kFirstVariation + k].enabled) continue;
    MarkCurrentViewed();
    m_currentImage = static_cast<i32>(k);
    return true;
  }
  return false;
}

// Handles panning, dragging and the keypad for a picture larger than the screen. True means the
// frame is used up and StepInteractive must do nothing more; a click that was not a drag is passed
// on through m_clickFlag with false.
bool CgModeViewer::Scroll(u32 elapsedMs) {
  const i32 cursorX = g_InputPlus().GetMouseX(), cursorY = g_InputPlus().GetMouseY();
  const bool leftHeld = (g_dwButtonHeld() & kButtonLeftClick) != 0;
  const bool leftPressed = (g_dwButtonPressed() & kButtonLeftClick) != 0;
  const bool leftReleased = (g_dwButtonReleased() & kButtonLeftClick) != 0;
  // The picture fits, so there is nothing to drag and a released left button is a plain click.
  if (m_minimumX == 0 && m_minimumY == 0) {
    if (leftReleased) m_clickFlag = 1;
    return false;
  }
  // Whole pixels at 100 a second; the remainder carries to the next frame.
  const u32 travelled = elapsedMs * kPanSpeed + m_scrollRemainder;
  // A 16 ms frame gives 1600, so 1 pixel with 600 carried over; the next one gives 2200, so 2
  // pixels.
  const i32 step = static_cast<i32>(travelled / 1000);
  m_scrollRemainder = travelled % 1000;
  const i32 oldX = m_scrollX, oldY = m_scrollY;
  switch (m_scrollState) {
    case kScrollPanDown:
      // The input that stops the automatic pan is used up by it, so it does not also press a
      // button or change the image.
      if (IsAnyCommandInput()) {
        m_scrollState = kScrollIdle;
        return true;
      }
      m_scrollY -= step;
      // The offset runs from 0 at the top to m_minimumY at the bottom. For a picture that is only
      // too wide m_minimumY is 0, and both pan states end on their first frame.
      if (m_scrollY <= m_minimumY) {
        m_scrollY = m_minimumY;
        m_scrollState = kScrollPanUp;
      }
      break;
    case kScrollPanUp:
      if (IsAnyCommandInput()) {
        m_scrollState = kScrollIdle;
        return true;
      }
      m_scrollY += step;
      if (m_scrollY >= 0) {
        m_scrollY = 0;
        m_scrollState = kScrollIdle;
      }
      break;
    case kScrollDragging:
      // The scroll at the start plus the cursor's way since then: from -50, a move from x 300 to
      // 320 gives -30.
      m_scrollX = m_dragStart[2] - m_dragStart[0] + cursorX;
      m_scrollY = m_dragStart[3] - m_dragStart[1] + cursorY;
      if (!leftHeld) m_scrollState = kScrollIdle;
      break;
    case kScrollPressed:
      if (leftHeld) {
        const plat::DragDistance drag = plat::GetDragDistance();
        // Until the cursor has left the drag distance this may still be a click. The start is then
        // taken again from the current cursor, so the picture does not jump by the distance
        // already moved.
        if (std::abs(cursorX - m_dragStart[0]) > drag.x || std::abs(cursorY - m_dragStart[1]) > drag.y) {
          m_scrollState = kScrollDragging;
          m_dragStart[0] = cursorX;
          m_dragStart[1] = cursorY;
          m_dragStart[2] = m_scrollX;
          m_dragStart[3] = m_scrollY;
        }
      } else {
        // Released without a drag: false lets StepInteractive act on the click in the same frame.
        m_scrollState = kScrollIdle;
        m_clickFlag = 1;
        return false;
      }
      break;
    default: {
      CDDS* border = m_layout.GetFrame(kPanelBorderFrame);
      const i32 w = border ? static_cast<i32>(border->GetWidth()) : 0, h = border ? static_cast<i32>(border->GetHeight()) : 0;
      // A press on the shown panel is left to its buttons and starts no drag.
      const bool onPanel = m_panelShown && cursorX >= m_panelX && cursorX < m_panelX + w && cursorY >= m_panelY &&
                           cursorY < m_panelY + h;
      if (leftPressed && !onPanel) {
        m_scrollState = kScrollPressed;
        m_dragStart[0] = cursorX;
        m_dragStart[1] = cursorY;
        return true;
      }
      const InputPlus& input = g_InputPlus();
      const bool up = input.IsKeyDown(plat::VK_NUMPAD0 + 8), down = input.IsKeyDown(plat::VK_NUMPAD0 + 2);
      const bool left = input.IsKeyDown(plat::VK_NUMPAD0 + 4), right = input.IsKeyDown(plat::VK_NUMPAD0 + 6);
      if (!up && !down && !left && !right) {
        // Without a key held the fraction is dropped, so the next press starts from nothing.
        m_scrollRemainder = 0;
        return false;
      }
      if (up) m_scrollY -= step;
      if (down) m_scrollY += step;
      if (left) m_scrollX -= step;
      if (right) m_scrollX += step;
      break;
    }
  }
  // One limit for panning, dragging and keys alike: a drag to 40 is held at 0, so no gap opens at
  // the picture's edge.
  m_scrollX = std::clamp(m_scrollX, m_minimumX, 0);
  m_scrollY = std::clamp(m_scrollY, m_minimumY, 0);
  InvalidateTask(m_imageTask, nullptr);
  // A key held at the edge moves nothing and gives false, so the other commands still work.
  const bool moved = m_scrollX != oldX || m_scrollY != oldY;
  return moved;
}

CgViewerButton* CgModeViewer::FindButton(const UIFItem* widget) {
  for (CgViewerButton& b : m_buttons)
    if (b.widget && b.widget == widget) return &b;
  return nullptr;
}

void CgModeViewer::InvalidateButton(const CgViewerButton& button) {
  if (!m_panelTask || !button.widget) return;
  // Button places are relative to the panel, so the area follows the panel while it slides.
  const Rect r{m_panelX + button.x, m_panelY + button.y, m_panelX + button.x + button.width,
               m_panelY + button.y + button.height};
  InvalidateTask(m_panelTask, &r);
}

void CgModeViewer::OnButton(UIFItem* widget, u32 code) {
  if (code < 2 || code > 9) return;
  CgViewerButton* b = FindButton(widget);
  if (!b) return;
  const i32 id = static_cast<i32>(widget->GetId());
  switch (code) {
    case kUIFCodeFocusGot:
      b->pictureState = 1;
      RequestSystemSe(0);
      break;
    case kUIFButtonPressed:
      b->pictureState = 2;
      break;
    case kUIFButtonLeft:
    case kUIFCodeFocusLost:
      b->pictureState = 0;
      break;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      if (!b->enabled) break;
      // The image already on screen is no new choice; its button only returns to the focused
      // picture.
      if (id == static_cast<i32>(kFirstVariation) + m_currentImage) {
        b->pictureState = 1;
        break;
      }
      b->pictureState = 2;
      // Only recorded here; the state machine acts on it in StepInteractive, never from inside the
      // widget's notification.
      m_clicked = id;
      RequestSystemSe(1);
      break;
    default:
      break;
  }
  InvalidateButton(*b);
}

void CgModeViewer::OnRootDestroyed(UIFItem* item) {
  // Only the current root counts: its pointers are dropped so that DestroyRoot does not destroy it
  // again, while word of some other item leaves the new buttons alone.
  if (item != m_root) return;
  m_root = nullptr;
  for (CgViewerButton& b : m_buttons) b = CgViewerButton{};
}

bool CgModeViewer::DrawPanel(CDDS*) {
  CDDS* panel = m_layout.GetFrame(kPanelFrame);
  CDDS* border = m_layout.GetFrame(kPanelBorderFrame);
  if (!panel || !border) return false;
  const auto whole = [](CDDS* f) { return Rect{0, 0, static_cast<i32>(f->GetWidth()), static_cast<i32>(f->GetHeight())}; };
  BlitArt(panel, whole(panel), m_panelX, m_panelY, GetSystemInf().GetWindowOpacity());
  BlitArt(border, whole(border), m_panelX, m_panelY, 256);
  for (u32 id = 0; id < kButtonCount; ++id) {
    const CgViewerButton& b = m_buttons[id];
    if (!b.widget || !b.frame) continue;
    // The state picks the row: state 2 with a height of 18 starts at 36.
    const i32 row = std::max(b.pictureState, 0) * b.height;
    Rect src{0, row, b.width, row + b.height};
    i32 opacity = 256;
    if (id >= kFirstVariation) {
      // The current image's button uses the right-hand column of the same row.
      if (static_cast<i32>(id - kFirstVariation) == m_currentImage) src = Rect{b.width, row, 2 * b.width, row + b.height};
    } else if (id == kComment) {
      // The fourth row shows the comment playing, whatever the focus.
      if (m_commentPlaying) src = Rect{0, 3 * b.height, b.width, 4 * b.height};
    } else if (!b.enabled) {
      // Only previous and next come to this branch disabled; they vanish, while an unopened
      // variation is drawn with its disabled row.
      opacity = 0;
    }
    BlitArt(b.frame, src, m_panelX + b.x, m_panelY + b.y, opacity);
    if (id >= kFirstVariation && GlobalSave::IsCgOpened(m_entryRecord->cgs[id - kFirstVariation]) &&
        CGModeResources::IsImageNew(m_entryRecord, id - kFirstVariation))
      if (CDDS* mark = m_layout.GetFrame(kNewMarkFrame))
        BlitArt(mark, whole(mark), m_panelX + b.x, m_panelY + b.y + 14, opacity);
  }
  // Frames 0 to 2 serve the first three characters; frame 3 is already a button, so higher
  // characters get none.
  if (m_character < 3)
    if (CDDS* plate = m_layout.GetFrame(m_character)) BlitArt(plate, whole(plate), m_panelX + 58, m_panelY + 11, 256);
  return true;
}

void CgModeViewer::DrawImage(CDDS* target) {
  if (!target || m_image.GetWidth() == 0) return;
  const Rect src{0, 0, static_cast<i32>(m_image.GetWidth()), static_cast<i32>(m_image.GetHeight())};
  BlitArt(&m_image, src, m_scrollX, m_scrollY, 256);
  // The mosaic areas belong to places in the picture, so they shift by the same scroll as the
  // picture itself.
  MosaicAreaEs::AddTranslated(&target->GetMosaicAreas(), &m_image.GetMosaicAreas(), nullptr, m_scrollX, m_scrollY);
}

i32 CgModeViewer::DrawPanelAction(GameTask* task) {
  auto* viewer = static_cast<CgModeViewer*>(task->GetWork());
  if (viewer && !viewer->DrawPanel(viewer->m_drawTarget)) return TaskActionFailed(SRCPOS);
  return 0;
}

i32 CgModeViewer::DrawImageAction(GameTask* task) {
  if (auto* viewer = static_cast<CgModeViewer*>(task->GetWork())) viewer->DrawImage(viewer->m_drawTarget);
  return 0;
}

// Queues the viewer as a new root task; false means nothing was opened, which includes a push
// already waiting.
bool OpenCgViewer(SubModeCommon* shared, u32 entry) {
  CTaskControler* controler = GetTaskControler();
  if (controler && controler->HasPendingPush()) return false;
  GameTask* task = CreateTask(nullptr, "");
  if (!task) return false;
  auto* viewer = new (std::nothrow) CgModeViewer;
  if (!viewer || !viewer->Setup(shared, entry)) {
    // The task does not own the viewer until SetWork, so both are deleted separately here;
    // afterwards the release callback takes care of the viewer.
    delete viewer;
    delete task;
    return false;
  }
  task->SetWork(viewer);
  task->SetReleaseCallback(ReleaseTaskWork);
  task->SetPriority(0);
  task->SetDrawPriority(0);
  task->SetAction(CgViewerStartAction, 0);
  task->SetDrawAction(ReturnZero, 0);
  PushRootTask(task);
  return true;
}

i32 CgViewerStartAction(GameTask* task) {
  auto* viewer = static_cast<CgModeViewer*>(task->GetWork());
  if (!viewer || !viewer->Initialize()) return TaskActionFailed(SRCPOS);
  // Needs a successful Initialize, as the states use the records, buttons and layer tasks it sets
  // up.
  viewer->SetState(1);
  BgCreateSnapshotTask(nullptr);
  task->SetAction(CgViewerStepAction, 0);
  return 0;
}

i32 CgViewerStepAction(GameTask* task) {
  auto* viewer = static_cast<CgModeViewer*>(task->GetWork());
  if (!viewer) return TaskActionFailed(SRCPOS);
  viewer->Step(GetFrameElapsed());
  // Killing the task is how the viewer ends: the release callback set in OpenCgViewer frees it,
  // and its destructor removes the widgets and both layer tasks.
  if (viewer->GetState() == 0) KillTask(task);
  return 0;
}
