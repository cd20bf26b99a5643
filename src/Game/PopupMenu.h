// The in-game popup menu's items: the scenario menu as the program holds it,
// edited by command id for the mode it opens in (checks, grey items,
// removals, renames, the return points), and handed to the window layer.
#pragma once
#include <string>
#include <vector>

#include "Game/SaveControl/LocalSaveStack.h"
#include "LibApp/Types.h"
#include "Platform/Window.h"

// Command ids of the popup menu.
constexpr u32 kMenuCancel = 40002;
constexpr u32 kMenuBgm = 40003;
constexpr u32 kMenuSe = 40004;
constexpr u32 kMenuLoad = 40007;
constexpr u32 kMenuSave = 40008;
constexpr u32 kMenuReturn = 40009;
constexpr u32 kMenuHideWindows = 40010;
constexpr u32 kMenuScreenSwitch = 40011;
constexpr u32 kMenuPlaceMove = 40015;
constexpr u32 kMenuItemScreen = 40017;
constexpr u32 kMenuSettings = 40025;
constexpr u32 kMenuAutoSaveFirst = 40027;  // 40027..40029: return points 0..2
constexpr u32 kMenuAutoSaveLast = 40029;
constexpr u32 kMenuBackLog = 40030;
constexpr u32 kMenuSystemSe = 40076;
constexpr u32 kMenuVoice = 40077;
constexpr u32 kMenuChapterHistory = 40174;
constexpr u32 kMenuExit = 57665;
// The auto-save sub-menu's own entry (it is never chosen).
constexpr u32 kMenuAutoSaveMenu = 0;

class PopupMenu : public ReturnMenu {
 public:
  struct Item {
    std::string text;  // CP932; empty for a separator
    u32 command = 0;
    u32 flags = 0;     // plat::kMenuChecked, plat::kMenuGrayed
    bool subMenu = false;
    std::vector<Item> items;  // a sub-menu's entries
  };

  // The scenario menu with every entry, as the resource holds it.
  static PopupMenu ScenarioMenu();

  // The entry with the id (sub-menus searched too), or null.
  Item* Find(u32 command);
  // The auto-save sub-menu, or null once removed.
  Item* AutoSaveMenu();
  void Check(u32 command, bool on);
  void Gray(u32 command, bool on);
  void Rename(u32 command, const char* text);
  void Remove(u32 command);
  void RemoveAutoSaveMenu();
  // Separators left with no entry between them, first or last, go.
  void DropLooseSeparators();

  // The return points' texts (enabled) and the points the ring lacks.
  void SetItem(u32 id, const char* text) override;
  void DeleteItem(u32 id) override { Remove(id); }

  const std::vector<Item>& Items() const { return m_items; }
  // The layer's form; valid while this menu and *storage live.
  std::vector<plat::MenuItem> ToPlatform(std::vector<std::vector<plat::MenuItem>>* storage) const;

 private:
  std::vector<Item> m_items;
};

// The menu as it opens now: the settings' checks and shortcut names, the
// entries of the application mode and the play mode.
PopupMenu BuildPopupMenu();
