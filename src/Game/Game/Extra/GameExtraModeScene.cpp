/*
 * Runs two pages of scene buttons that differ in their ScenePageTable and in how ReadOpen decides
 * what is open. Enter turns the table into item records with an open word, BuildPage places a
 * button for each item on the current page, and OnButton starts the replay at the chosen item's
 * label. The table also carries the action that attaches the menu again once the replay is over.
 * Enter has to come before BuildPage and OnButton, since both look up the open word in m_items.
 */
#include "Game/Game/Extra/GameExtraModeScene.h"

#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/SurfaceUtility.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"

namespace {

constexpr const char* kReplayScenario = "!回想.pek";

constexpr i32 kScenes1[] = {1, 2, 3};
constexpr const char* kLabels1[] = {"rm101", "rm102", "rm103"};
constexpr i32 kScenes2[] = {3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr const char* kLabels2[] = {"rm201", "rm202", "rm203", "rm204", "rm205",
                                    "rm206", "rm207", "rm208", "rm209"};
// Each three scenes of the second page open together with their clear flag.
constexpr const char* kClearFlags[] = {"flgClearCharSayane", "flgClearCharNorika", "flgClearCharTesa"};

// The item count (3 here, 9 below) has to match the lengths of the scene and label arrays, which
// are indexed by item without a check of their own.
const ScenePageTable kFirstPage{GameExtraAction::kPageScene, "extra_scene.4ag", 3, 1, 3, kScenes1, kLabels1,
                                48, 192, 256, 135, 180, 135, ReturnToScenePage};
const ScenePageTable kSecondPage{GameExtraAction::kPageScene2, "extra_scene2.4ag", 3, 3, 9, kScenes2, kLabels2,
                                 72, 104, 136, 108, 120, 90, ReturnToScenePage2};

// Item record words: the scene, the scene again, 1, and whether it is open.
constexpr u32 kWordOpen = 10;

}  // namespace

GameExtraModeScene::GameExtraModeScene() : GameExtraModeScene(kFirstPage) {}

// m_table is a reference, so a table has to outlive its page; both tables here have static
// storage.
GameExtraModeScene::GameExtraModeScene(const ScenePageTable& table) : m_table(table) {
  m_layoutName = table.layout;
  m_columns = table.columns;
  m_rows = table.rows;
}

GameExtraModeScene2::GameExtraModeScene2() : GameExtraModeScene(kSecondPage) {}

i32 GameExtraModeScene::Initialize(GameExtraAction* menu) {
  const i32 result = GameExtraModeInfo::Initialize(menu);
  // BuildPage copies a layout frame into this surface, so it has to exist before the first page is
  // built.
  if (!m_highlight.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    TRACE_ERROR();
    return -1;
  }
  return result;
}

bool GameExtraModeScene::ReadOpen(i32 item, bool* open) const {
  *open = GlobalSave::IsSceneOpened(static_cast<u32>(m_table.scenes[item])) != 0;
  return true;
}

bool GameExtraModeScene2::ReadOpen(i32 item, bool* open) const {
  // Items 0 to 8 map to flags 0 to 2: item 4 gives 4 / 3 = 1, the second flag. A missing variable
  // makes Enter fail with -1 instead of counting as closed.
  const u32* flag = FindGlobalVariable(kClearFlags[item / 3]);
  if (!flag) {
    TRACE_ERROR();
    return false;
  }
  *open = *flag != 0;
  return true;
}

i32 GameExtraModeScene::Enter(GameExtraAction* menu) {
  const i32 result = GameExtraModeInfo::Enter(menu);
  m_itemCount = m_table.itemCount;
  // Rounds up: with 9 per page, 9 items give 17 / 9 = 1 page and 10 would give 2.
  m_pageCount = (m_itemsPerPage + m_itemCount - 1) / m_itemsPerPage;
  for (i32 i = 0; i < m_itemCount; ++i) {
    bool open = false;
    if (!ReadOpen(i, &open)) return -1;
    const i32 scene = m_table.scenes[i];
    m_items.push_back({scene, 0, 0, 0, 0, 0, 0, 0, scene, 1, open ? 1 : 0, 0});
  }
  return result;
}

bool GameExtraModeScene::IsItemOpen(i32 item) const {
  return item >= 0 && static_cast<size_t>(item) < m_items.size() && (m_items[item][kWordOpen] & 0xFF) != 0;
}

i32 GameExtraModeScene::BuildPage(GameExtraAction* menu) {
  GameExtraModeInfo::BuildPage(menu);
  CopySurface(&m_highlight, m_layout.GetFrame(1));
  CopySurface(&m_pageSurface, m_layout.GetFrame(0));
  DrawLayoutFrame(1, 0, 0);
  for (i32 i = 0; i < m_itemsOnPage; ++i) {
    const bool open = IsItemOpen(m_firstItem + i);
    ExtraButtonRow row;
    row.id = i;
    // Fills row by row: on the second page i = 5 is column 2, row 1, so x = 72 + 136 * 2 = 344 and
    // y = 104 + 108 = 212.
    row.x = m_table.left + m_table.stepX * (i % m_table.columns);
    row.y = m_table.top + m_table.stepY * (i / m_table.columns);
    row.width = m_table.buttonWidth;
    row.height = m_table.buttonHeight;
    row.pictureState = open ? 0 : 3;
    DrawLayoutFrame(open ? 3 : 2, row.x, row.y);
    if (menu->AddButton(row) < 0) return -1;
  }
  return 0;
}

i32 GameExtraModeScene::AdjustButton(GameExtraAction*, ExtraButtonRow* row) {
  DrawItemHighlight(&m_highlight, *row);
  return 0;
}

i32 GameExtraModeScene::OnButton(GameExtraAction* menu, i32 id) {
  const i32 item = m_firstItem + id;
  // id counts within the page and item within the whole table. A closed scene's button is ignored,
  // not treated as an error.
  if (id < 0 || id >= m_itemsOnPage || !IsItemOpen(item)) return 0;
  const i32 group = FindScenarioIndexByName(kReplayScenario);
  LabelRecord label;
  if (group < 0 || !GetLabelByName(&label, static_cast<u32>(group), m_table.labels[item])) {
    TRACE_ERROR();
    return -1;
  }
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "extra : replay %s", m_table.labels[item]);
  menu->ShowMenuButtons(false);
  // The buttons are hidden before this call, so a failure has to show them again or the menu would
  // stay without them.
  if (!SetReplayStartPosition(static_cast<u32>(group), label.offset, m_table.returnAction)) {
    TRACE_ERROR();
    menu->ShowMenuButtons(true);
    return -1;
  }
  menu->SetNextAction(StartReplayAction, 0);
  return 0;
}

i32 ReturnToScenePage(GameTask* task) {
  AttachExtraMenu(task, GameExtraAction::kPageScene);
  return 0;
}

i32 ReturnToScenePage2(GameTask* task) {
  AttachExtraMenu(task, GameExtraAction::kPageScene2);
  return 0;
}
