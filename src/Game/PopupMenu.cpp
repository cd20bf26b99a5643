/*
 * Builds the popup menu by starting from the full scenario list and cutting it down for the
 * current mode. Edits find entries by command id and quietly do nothing when the id is gone, so
 * BuildPopupMenu can apply them without checking. An empty text marks a separator throughout.
 * Loose separators are dropped last, and ToPlatform then turns the result into the window layer's
 * items, which point into this menu.
 */
#include "Game/PopupMenu.h"

#include <algorithm>

#include "Game/AppMode.h"
#include "Game/MainWindow.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SystemOption/SystemInf.h"

namespace {

using Item = PopupMenu::Item;

Item Entry(const char* text, u32 command) {
  Item item;
  item.text = text;
  item.command = command;
  return item;
}
Item Separator() { return Item{}; }

// Where the key names go: a fixed text, or the first key of the game buttons.
struct Shortcut {
  u32 command;
  const char* text;
  u32 buttons;
};
// A null text means the name is looked up from the key assigned to the buttons, so it follows the
// player's key settings.
constexpr Shortcut kShortcuts[] = {
    {kMenuCancel, nullptr, 0x100},      {kMenuSave, nullptr, 0x40000},     {kMenuLoad, nullptr, 0x80000},
    {kMenuSettings, nullptr, 0x20000},  {kMenuScreenSwitch, "Alt+Enter", 0}, {kMenuHideWindows, nullptr, 0x4000},
    {kMenuBackLog, nullptr, 0x1000},
};

// Returns an empty string when no key is assigned or its name cannot be formed; the menu entry
// then stays without a shortcut.
std::string ShortcutName(const Shortcut& s) {
  if (s.text) return s.text;
  const KeyCombination* key = GetKeyAssignInfo().FindNext(s.buttons);
  std::string name;
  if (!key || !KeyAssignInfo::FormatKey(&name, key)) return {};
  return name;
}

// Visits an entry before its sub-menu's entries and stops at the first one for which visit returns
// true.
template <class Fn>
bool Visit(std::vector<Item>& items, Fn visit) {
  for (Item& item : items) {
    if (visit(item)) return true;
    if (item.subMenu && Visit(item.items, visit)) return true;
  }
  return false;
}

// Works in two ways: with subMenu set it removes every sub-menu whatever its id, otherwise the
// plain entries with the given command. Separators are kept in both cases.
void EraseIf(std::vector<Item>& items, u32 command, bool subMenu) {
  for (Item& item : items)
    if (item.subMenu) EraseIf(item.items, command, subMenu);
  std::erase_if(items, [&](const Item& item) {
    return !item.text.empty() && item.subMenu == subMenu && (subMenu || item.command == command);
  });
}

}  // namespace

PopupMenu PopupMenu::ScenarioMenu() {
  PopupMenu menu;
  Item autoSave = Entry("オートセーブ(&A)", kMenuAutoSaveMenu);
  autoSave.subMenu = true;
  autoSave.items = {Entry("A", kMenuAutoSaveFirst), Entry("B", kMenuAutoSaveFirst + 1), Entry("C", kMenuAutoSaveLast)};
  menu.m_items = {Entry("キャンセル(&C)", kMenuCancel),
                  Separator(),
                  Entry("セーブ(&S)...", kMenuSave),
                  Entry("ロード(&L)..", kMenuLoad),
                  autoSave,
                  Separator(),
                  Entry("ＢＧＭ(&1)", kMenuBgm),
                  Entry("効果音(&2)", kMenuSe),
                  Entry("音声(&3)", kMenuVoice),
                  Entry("システム音(&4)", kMenuSystemSe),
                  Separator(),
                  Entry("環境設定(&O)..", kMenuSettings),
                  Separator(),
                  Entry("タイトルに戻る(&T)", kMenuReturn),
                  Entry("画面切り替え(&D)", kMenuScreenSwitch),
                  Entry("ウインドウを消す(&E)", kMenuHideWindows),
                  Separator(),
                  Entry("アイテム画面(&I)", kMenuItemScreen),
                  Entry("場所移動(&M)", kMenuPlaceMove),
                  Separator(),
                  Entry("履歴を表示(&B)", kMenuBackLog),
                  Entry("チャプタ履歴を表示(&H)", kMenuChapterHistory),
                  Separator(),
                  Entry("終了(&Q)", kMenuExit)};
  return menu;
}

// Separators and the sub-menu's own entry are passed over, as both carry command 0; looking for 0
// therefore finds nothing. The pointer refers into the item vectors and must not be kept across a
// removal.
PopupMenu::Item* PopupMenu::Find(u32 command) {
  Item* found = nullptr;
  Visit(m_items, [&](Item& item) {
    if (item.text.empty() || item.subMenu || item.command != command) return false;
    found = &item;
    return true;
  });
  return found;
}

PopupMenu::Item* PopupMenu::AutoSaveMenu() {
  Item* found = nullptr;
  Visit(m_items, [&](Item& item) {
    if (!item.subMenu) return false;
    found = &item;
    return true;
  });
  return found;
}

void PopupMenu::Check(u32 command, bool on) {
  if (Item* item = Find(command)) item->flags = on ? item->flags | plat::kMenuChecked : item->flags & ~plat::kMenuChecked;
}

void PopupMenu::Gray(u32 command, bool on) {
  if (Item* item = Find(command)) item->flags = on ? item->flags | plat::kMenuGrayed : item->flags & ~plat::kMenuGrayed;
}

void PopupMenu::Rename(u32 command, const char* text) {
  if (Item* item = Find(command)) item->text = text;
}

void PopupMenu::Remove(u32 command) { EraseIf(m_items, command, false); }

void PopupMenu::RemoveAutoSaveMenu() { EraseIf(m_items, 0, true); }

// A separator is kept only directly after a kept entry, which drops leading and repeated ones; the
// final loop takes off a trailing one. Entry, separator, separator, entry becomes entry,
// separator, entry. Sub-menus are not searched.
void PopupMenu::DropLooseSeparators() {
  std::vector<Item> kept;
  for (Item& item : m_items) {
    const bool separator = item.text.empty();
    if (separator && (kept.empty() || kept.back().text.empty())) continue;
    kept.push_back(std::move(item));
  }
  while (!kept.empty() && kept.back().text.empty()) kept.pop_back();
  m_items = std::move(kept);
}

void PopupMenu::SetItem(u32 id, const char* text) {
  if (Item* item = Find(id)) {
    item->text = text ? text : "";
    item->flags &= ~plat::kMenuGrayed;
  }
}

// The texts are not copied: the result points at this menu's strings, so editing an entry can
// invalidate it.
std::vector<plat::MenuItem> PopupMenu::ToPlatform(std::vector<std::vector<plat::MenuItem>>* storage) const {
  std::vector<plat::MenuItem> out;
  for (const Item& item : m_items) {
    plat::MenuItem entry{item.text.empty() ? nullptr : item.text.c_str(), item.command, item.flags};
    if (item.subMenu) {
      std::vector<plat::MenuItem>& sub = storage->emplace_back();
      for (const Item& s : item.items) sub.push_back({s.text.empty() ? nullptr : s.text.c_str(), s.command, s.flags});
      // Taken only after sub is filled, since growth would move its elements. Later additions to
      // storage move the inner vectors but not their buffers, so this pointer holds.
      entry.subItems = sub.data();
      entry.subCount = static_cast<int>(sub.size());
    }
    out.push_back(entry);
  }
  return out;
}

PopupMenu BuildPopupMenu() {
  PopupMenu menu = PopupMenu::ScenarioMenu();
  const SystemInf& settings = GetSystemInf();
  if (FullScreenOnly()) menu.Gray(kMenuScreenSwitch, true);
  const bool sound = IsSoundAvailable() != 0;
  const std::pair<u32, bool> switches[] = {{kMenuBgm, settings.IsBgmOn()},
                                           {kMenuSe, settings.IsSeOn()},
                                           {kMenuVoice, settings.IsVoiceOn()},
                                           {kMenuSystemSe, settings.IsSystemSeOn()}};
  for (const auto& [command, on] : switches) {
    menu.Check(command, on);
    // Without sound the switches are greyed but still show their stored settings.
    menu.Gray(command, !sound);
  }
  if (settings.IsShortcutKeysShown()) {
    for (const Shortcut& s : kShortcuts) {
      PopupMenu::Item* item = menu.Find(s.command);
      const std::string name = ShortcutName(s);
      // Keys named as game pad input are left out, like entries without a name.
      if (!item || name.empty() || name.find("GamePad") != std::string::npos) continue;
      // The tab puts the key name in the menu's right-hand column. Rename would overwrite it, but
      // the one entry renamed below has no shortcut.
      item->text += "\t" + name;
    }
  }
  const u32 mode = GetAppMode();
  // Title and option modes have no running story, so the entries that act on one are removed.
  if (mode == kAppModeTitle || mode == kAppModeOption) {
    for (u32 command : {kMenuHideWindows, kMenuReturn, kMenuSave, kMenuLoad, kMenuItemScreen, kMenuPlaceMove,
                        kMenuBackLog, kMenuChapterHistory})
      menu.Remove(command);
    menu.RemoveAutoSaveMenu();
  } else {
    menu.Remove(kMenuItemScreen);
    menu.Remove(kMenuPlaceMove);
    const GameTask* text = GetWindowTask(kTextWindowTask);
    // With no visible text window there is nothing to hide.
    if (!text || !text->IsVisible()) menu.Gray(kMenuHideWindows, true);
    const u32 play = GetScenarioState().peers.scene->GetPlayMode();
    // Play mode 1 loses saving, loading and the return points; mode 2 keeps them and only renames
    // the return entry.
    if (play == 1) {
      menu.Rename(kMenuReturn, "シーン選択に戻る(&R)");
      menu.Remove(kMenuSave);
      menu.Remove(kMenuLoad);
      menu.RemoveAutoSaveMenu();
    } else {
      if (play == 2) menu.Rename(kMenuReturn, "戻る(&R)");
      // Passed as a ReturnMenu, so the return points change this menu through SetItem and
      // DeleteItem.
      BuildReturnMenu(&menu);
    }
    menu.Remove(kMenuChapterHistory);
  }
  // Has to follow all removals. In title mode, three separators in a row remain before the exit
  // entry, and this leaves one.
  menu.DropLooseSeparators();
  return menu;
}
