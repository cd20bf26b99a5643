// The extra menu: five bonus pages, one shown at a time as the background,
// under a common row of buttons (page tabs, previous and next page of items,
// category tabs, return). Buttons the menu does not know go to the page.
// It is entered from the title's extras and from the end of a scene
// replay, and always leaves to the title without its opening.
#pragma once
#include <memory>
#include <vector>

#include "Game/Game/Extra/GameExtraModeInfo.h"
#include "LibDx/DDS.h"
#include "LibGame/Picture004.h"
#include "LibGame/TaskAction.h"

class UIFItem;
class UIFBehaviour;

class GameExtraAction : public TaskAction, public ExtraButtonTarget {
 public:
  static constexpr u32 kPageCount = 5;
  enum Page : u32 { kPageCg = 0, kPageScene = 1, kPageBgm = 2, kPageWss = 3, kPageScene2 = 4 };
  // Ids of the menu's own rows.
  enum : i32 {
    kPrevPage = 1000,
    kNextPage = 1001,
    kFirstTab = 1002,
    kReturn = 1007,
    kFirstCategory = 1008,
    kLastMenuRow = 1011
  };
  static constexpr u32 kAnyCategory = 0xFFFFFFFFu;

  GameExtraAction();
  ~GameExtraAction() override;
  const char* GetRuntimeClassName() const override { return "GameExtraAction"; }

  i32 Execute(GameTask* task) override;
  i32 Draw(GameTask* task) override;
  i32 Release(GameTask* task) override;

  void SelectPage(u32 page, u32 category);
  ExtraButtonRow* GetButton(u32 index) { return index < m_rows.size() ? &m_rows[index] : nullptr; }
  u32 GetButtonCount() const { return static_cast<u32>(m_rows.size()); }
  // Appends a row with a "Button" widget whose id is the row's index; -1
  // when the widget cannot be made.
  i32 AddButton(const ExtraButtonRow& row);
  void ShowMenuButtons(bool show);
  void InvalidateView();
  void ReleasePages();

  // Puts another page in a slot once the menu has started (initialised here);
  // for tests of the menu's handling of pages.
  void ReplacePage(u32 index, std::unique_ptr<GameExtraModeInfo> page);
  GameExtraModeInfo* GetPage(u32 index) const { return index < kPageCount ? m_pages[index].get() : nullptr; }
  GameExtraModeInfo* GetCurrentPage() const { return m_current; }
  u32 GetRequestedPage() const { return m_requestedPage; }
  u32 GetRequestedCategory() const { return m_requestedCategory; }
  UIFItem* GetRootWidget() const { return m_root; }
  Picture004& GetMenuPicture() { return m_picture; }

  // What the root widget's procedure does with a button's notification.
  bool OnButtonNotify(UIFItem* button, u32 code) override;

 private:
  i32 Start();
  void SwitchPage();
  i32 Build();
  void ClearButtons();
  void Interactive();

  std::unique_ptr<GameExtraModeInfo> m_pages[kPageCount];
  GameExtraModeInfo* m_current = nullptr;
  u32 m_subState = 0;
  bool m_picturesLoaded = false;
  Picture004 m_picture;
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  CDDS m_work;
  std::vector<ExtraButtonRow> m_rows;
  i32 m_clicked = -1;
  bool m_firstEntry = true;
  u32 m_requestedPage = 0;
  u32 m_requestedCategory = 0;
};

// Whether page is one of the menu's pages.
bool IsExtraPageAvailable(u32 page);

// A new extra menu on page (0 to 4) attached to the task.
void AttachExtraMenu(GameTask* task, u32 page);
