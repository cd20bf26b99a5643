/*
 * Runs the extra menu, a frame of shared buttons around one of several pages. Execute is a state
 * machine: state 0 loads everything, 1 switches page, 2 fades to white on the first entry, 3
 * builds the buttons and background, 4 fades them in, and 5 takes input. States 6 to 8 fade out
 * and go to the title, and 9 hands control to the page. Button notifications only record a click
 * in m_clicked; Interactive acts on it later and picks the next state.
 */
#include "Game/Game/Extra/GameExtraAction.h"

#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameStack.h"
#include "Game/Game/Extra/GameExtraModeBgm.h"
#include "Game/Game/Extra/GameExtraModeCg.h"
#include "Game/Game/Extra/GameExtraModeScene.h"
#include "Game/Game/Extra/GameExtraModeWss.h"
#include "Game/Game/ScreenFade.h"
#include "Game/Game/Title/GameTitleAction.h"
#include "Game/Game/Title/TitleScreenSeams.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "LibGame/VarcLoader.h"

namespace {

constexpr u32 kRootId = 10000;
constexpr u32 kMenuMusic = 12;
constexpr u32 kCancel = 0x100;
constexpr u32 kRightOrMenu = 0x2002;
constexpr u32 kSettingsKey = 0x20000;

// Build and Interactive go by the ids: tabs run from kFirstTab up to kReturn, and categories from
// kFirstCategory to kLastMenuRow. An id outside the menu's range is passed to the current page
// instead.
constexpr ExtraButtonPlace kMenuRows[] = {
    {1000, 6, 212, 500, 40, 30}, {1001, 7, 284, 500, 40, 30}, {1002, 0, 40, 532, 82, 30},
    {1003, 1, 128, 532, 54, 30}, {1004, 2, 190, 532, 42, 30}, {1005, 3, 236, 532, 58, 30},
    {1006, 4, 300, 532, 66, 30}, {1007, 5, 382, 532, 74, 30}, {1008, 8, 50, 34, 56, 36},
    {1009, 9, 116, 34, 40, 36},  {1010, 10, 166, 34, 56, 36}, {1011, 11, 234, 34, 50, 36}};

bool IsMenuRow(i32 id) { return id >= GameExtraAction::kPrevPage && id <= GameExtraAction::kLastMenuRow; }

}  // namespace

bool IsExtraPageAvailable(u32 page) { return page < GameExtraAction::kPageCount; }

GameExtraAction::GameExtraAction() { SetName("GameExtraAction"); }

GameExtraAction::~GameExtraAction() { ReleasePages(); }

// ReleasePages may run here after state 8 has already done it, and once more in the destructor. It
// clears each pointer it gives back, so a repeat finds no pages or widgets left.
i32 GameExtraAction::Release(GameTask* t) {
  // A menu ended without leaving through its last states still gives back
  // its pages and its widgets.
  ReleasePages();
  return TaskAction::Release(t);
}

// Only notes the request; state 1 carries it out. Another page starts at category 0, while the
// same page with kAnyCategory keeps its category. The comparison must come before m_requestedPage
// is overwritten.
void GameExtraAction::SelectPage(u32 page, u32 category) {
  if (page != m_requestedPage) m_requestedCategory = 0;
  m_requestedPage = page;
  if (category != kAnyCategory) m_requestedCategory = category;
}

i32 GameExtraAction::AddButton(const ExtraButtonRow& row) { return AppendButtonRow(m_root, &m_rows, row); }

void GameExtraAction::ReplacePage(u32 index, std::unique_ptr<GameExtraModeInfo> page) {
  if (index >= kPageCount || !page) return;
  // The current page is forgotten before it is destroyed, so no pointer to it remains. State 1
  // must then run before state 3 or 5, which use m_current directly.
  if (m_current == m_pages[index].get()) m_current = nullptr;
  if (m_pages[index]) m_pages[index]->Release(this);
  page->Initialize(this);
  m_pages[index] = std::move(page);
}

// Changes only the menu's own rows; rows added by a page keep their setting. Draw tests shown for
// the picture, and the widget is hidden along with it.
void GameExtraAction::ShowMenuButtons(bool show) {
  if (!m_root) return;
  m_root->Enable(show);
  for (ExtraButtonRow& row : m_rows) {
    if (!IsMenuRow(row.id)) continue;
    row.shown = show ? 0 : -1;
    if (row.widget) row.widget->SetHidden(!show);
  }
}

void GameExtraAction::InvalidateView() {
  if (drawTask) InvalidateTask(drawTask, nullptr);
}

// The widgets go first, because the rows hold the only pointers to them used here. m_clicked is an
// index into the rows and must not outlive them. The root stays disabled until state 4 has
// finished its fade.
void GameExtraAction::ClearButtons() {
  for (ExtraButtonRow& row : m_rows)
    if (row.widget) GetUIFControl().DestroyItem(row.widget);
  m_rows.clear();
  m_clicked = -1;
  if (m_root) m_root->Enable(false);
}

// The order matters: pages are released while the menu is still whole, the buttons before their
// root, and the picture last because the rows point at its frames.
void GameExtraAction::ReleasePages() {
  for (auto& page : m_pages) {
    if (!page) continue;
    page->Release(this);
    page.reset();
  }
  m_current = nullptr;
  ClearButtons();
  if (m_root) {
    GetUIFControl().DestroyItem(m_root);
    m_root = nullptr;
  }
  m_picture.Release();
}

i32 GameExtraAction::Start() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "extra : start on page %u", m_requestedPage);
  SetAppMode(kAppModeOption);
  m_pages[kPageCg] = std::make_unique<GameExtraModeCg>();
  m_pages[kPageScene] = std::make_unique<GameExtraModeScene>();
  m_pages[kPageBgm] = std::make_unique<GameExtraModeBgm>();
  m_pages[kPageWss] = std::make_unique<GameExtraModeWss>();
  m_pages[kPageScene2] = std::make_unique<GameExtraModeScene2>();
  SetDrawEnabled(true);
  BgmCommand(1, kMenuMusic, true, 0, 256);
  VarcLoader loader;
  if (loader.Open(ExtraArchivePath().c_str(), "extra.4ag") != 0 || loader.LoadPicture(&m_picture) != 0) {
    TRACE_ERROR();
    return -1;
  }
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = CreateExtraRootWidget(kRootId, this, &m_rootBehaviour);
  if (!m_root) return -1;
  if (GameTask* d = CreateDrawTask()) {
    const Rect screen{0, 0, 800, 600};
    d->SetRect(&screen);
    d->SetDrawPriority(GameTask::MakeDrawPriority(1, 10));
    AddTask(0, d, true);
  }
  if (!m_work.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    TRACE_ERROR();
    return -1;
  }
  m_picturesLoaded = true;
  // The pages are initialized last, when the menu's picture, root widget and work surface all
  // exist.
  for (auto& page : m_pages) page->Initialize(this);
  SetState(1);
  return 0;
}

// Leaves the old page and enters the requested one, even when both are the same, as after a click
// on a category. A page number out of range becomes page 0. The category is set before Enter, so
// the page starts with it.
void GameExtraAction::SwitchPage() {
  if (m_current) m_current->Leave(this);
  ClearButtons();
  m_current = GetPage(m_requestedPage < kPageCount ? m_requestedPage : 0);
  m_current->SetCategory(static_cast<i32>(m_requestedCategory));
  m_current->Enter(this);
  m_subState = 0;
  SetState(m_firstEntry ? 2 : 3);
}

i32 GameExtraAction::Build() {
  // Needed again here because turning a page goes straight to state 3 without passing through
  // SwitchPage.
  ClearButtons();
  m_current->BuildPage(this);
  m_current->DrawBackground(this, &m_work);
  const bool paged = m_current->GetPageCount() >= 2;
  for (const ExtraButtonPlace& place : kMenuRows) {
    ExtraButtonRow row = MakeButtonRow(place, m_picture.GetFrame(place.frame));
    if (place.id == kPrevPage || place.id == kNextPage) {
      if (!paged) continue;
      // With three item pages, the previous button is disabled on page 0 and the next button on
      // page 2, where 2 + 1 reaches the count. With a single page neither button is added.
      const bool atEnd = place.id == kPrevPage ? m_current->GetItemPage() == 0
                                                : m_current->GetItemPage() + 1 >= m_current->GetPageCount();
      if (atEnd) row.pictureState = 3;
    }
    if (place.id >= kFirstCategory &&
        (!m_current->HasCategories() || !m_current->IsCategoryValid(place.id - kFirstCategory)))
      continue;
    if (AddButton(row) < 0) return -1;
  }
  m_firstEntry = false;
  m_subState = 0;
  SetState(4);
  return 0;
}

i32 GameExtraAction::Execute(GameTask*) {
  switch (state) {
    case 0:
      return Start();
    case 1:
      SwitchPage();
      return 0;
    case 2:
      // A fade takes one step per pass: start the cross-fade, set the new background, then wait
      // for the transition to end. m_subState must be 0 on entry, which SwitchPage and Build see
      // to.
      if (m_subState == 0) {
        CrossFade(300, 0xFFFFFFFFu);
        m_subState = 1;
      } else if (m_subState == 1) {
        BgSetColor(0xFFFFFFFFu);
        m_subState = 2;
      } else if (!IsTransitionRunning()) {
        SetState(3);
        return 0;
      }
      FadeKilledByInput();
      return 0;
    case 3:
      return Build();
    case 4:
      if (m_subState == 0) {
        CrossFade(300, 0xFFFFFFFFu);
        m_subState = 1;
      } else if (m_subState == 1) {
        BgSetSurface(&m_work);
        m_subState = 2;
      } else if (!IsTransitionRunning()) {
        // The buttons appear only now: Draw skips them while the root is disabled, and
        // ClearButtons disabled it before the fade.
        m_root->Enable(true);
        InvalidateView();
        SetState(5);
        return 0;
      }
      FadeKilledByInput();
      return 0;
    case 5:
      Interactive();
      return 0;
    case 6:
      CrossFade(500, 0xFFFFFFFFu);
      SetState(7);
      return 0;
    case 7:
      BgSetColor(0xFFFFFFFFu);
      ClearButtons();
      BgmCommand(0, 0, false, 100, 256);
      if (m_current) m_current->Leave(this);
      SetState(8);
      return 0;
    case 8:
      if (IsTransitionRunning()) {
        FadeKilledByInput();
        return 0;
      }
      ReleasePages();
      SetNextAction(StartTitleSkipIntro, 0);
      return 0;
    case 9:
      // This branch never changes the state itself, so the page's RunSubState has to do it to get
      // back to the menu.
      if (m_current) m_current->RunSubState(this);
      return 0;
    default:
      TRACE_ERROR();
      return -1;
  }
}

// Takes one input per pass, in this order: cancel, right click or menu, the settings key, then a
// recorded button click. The page's own Update runs only when there is none of these.
void GameExtraAction::Interactive() {
  const u32 pressed = g_dwButtonPressed();
  if (pressed & kCancel) {
    RequestSystemSe(4);
    BgmCommand(0, 0, false, 1000, 256);
    SetState(6);
    return;
  }
  if (pressed & kRightOrMenu) {
    OpenTitlePopupMenu(this);
    return;
  }
  if (pressed & kSettingsKey) {
    RequestSystemSe(3);
    OpenTitleSettings();
    return;
  }
  if (m_clicked < 0 || static_cast<u32>(m_clicked) >= m_rows.size()) {
    m_clicked = -1;
    m_current->Update(this);
    return;
  }
  ExtraButtonRow& row = m_rows[static_cast<u32>(m_clicked)];
  // The click is used up before it is acted on, so it cannot fire twice. The id is copied because
  // the page's OnButton may change the rows that the reference points into.
  m_clicked = -1;
  // A pressed button is drawn normal again; a disabled one stays disabled.
  if (row.pictureState == 2) row.pictureState = 0;
  const i32 id = row.id;
  if (id == kPrevPage) {
    RequestSystemSe(1);
    if (m_current->GetItemPage() >= 1) m_current->SetItemPage(m_current->GetItemPage() - 1);
    // State 3 rebuilds the page in place, so turning a page does not leave and enter it again.
    SetState(3);
  } else if (id == kNextPage) {
    RequestSystemSe(1);
    if (m_current->GetItemPage() + 1 < m_current->GetPageCount()) m_current->SetItemPage(m_current->GetItemPage() + 1);
    SetState(3);
  } else if (id >= kFirstTab && id < kReturn) {
    RequestSystemSe(3);
    const u32 page = static_cast<u32>(id - kFirstTab);
    if (!IsExtraPageAvailable(page)) {
      TellScreenNotAvailable("extra page");
      return;
    }
    SelectPage(page, kAnyCategory);
    SetState(1);
  } else if (id == kReturn) {
    RequestSystemSe(2);
    m_root->Enable(false);
    SetState(6);
  } else if (id >= kFirstCategory && id <= kLastMenuRow) {
    RequestSystemSe(1);
    m_current->SetCategory(id - kFirstCategory);
    // SwitchPage sets the category from m_requestedCategory, so without this line the page would
    // fall back to its old one.
    m_requestedCategory = static_cast<u32>(id - kFirstCategory);
    SetState(1);
  } else {
    m_current->OnButton(this, id);
  }
}

// A button's id is its index in m_rows; the widget is compared as well, so a message from some
// other widget is passed on untouched. Returning false stops the message. The click is only
// recorded, because acting on it can destroy the button that is still sending the message.
bool GameExtraAction::OnButtonNotify(UIFItem* button, u32 code) {
  InvalidateView();
  if (!button) return true;
  const u32 index = button->GetId();
  if (index >= m_rows.size() || m_rows[index].widget != button) return true;
  bool clicked = false;
  if (!TakeButtonNotify(&m_rows[index], code, &clicked)) return false;
  if (clicked) m_clicked = static_cast<i32>(index);
  return true;
}

i32 GameExtraAction::Draw(GameTask*) {
  CDDS* target = GetFrameStack() ? GetFrameStack()->GetDrawTarget() : nullptr;
  if (!target || !m_current) return 0;
  // The page is drawn even while the buttons are disabled or hidden, and always beneath them.
  m_current->Draw(this);
  if (!m_root || m_root->IsDisabled() || (m_root->GetFlags() & kUIFHidden)) return 0;
  for (ExtraButtonRow& row : m_rows) {
    if (row.shown == -1) continue;
    // The page may change the row here, so its picture and state are read only afterwards.
    m_current->AdjustButton(this, &row);
    if (!row.frameSurface) continue;
    // A button's pictures are stacked by state in one frame: for a height of 30, the disabled
    // state 3 starts at 90.
    const i32 top = static_cast<i32>(row.pictureState) * row.height;
    BlitArt(row.frameSurface, Rect{0, top, row.width, top + row.height}, row.x, row.y, 256);
  }
  return 0;
}

void AttachExtraMenu(GameTask* task, u32 page) {
  auto* menu = new GameExtraAction;
  // The page is chosen before the task can run state 0, so the menu opens on it directly.
  menu->SelectPage(page, GameExtraAction::kAnyCategory);
  menu->Attach(task);
}
