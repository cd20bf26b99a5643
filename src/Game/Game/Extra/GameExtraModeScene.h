// The two scene pages of the extra menu: scenes of the story kept as labels
// of the scenario "!回想.pek". An open scene's button starts the story at
// its label in replay mode; the replay's end builds the menu again on the
// page that started it.
#pragma once
#include "Game/Game/Extra/GameExtraModeInfo.h"
#include "LibGame/GameTask.h"

struct ScenePageTable {
  u32 menuPage;
  const char* layout;
  i32 columns, rows;
  i32 itemCount;
  const i32* scenes;           // the scene number of each item
  const char* const* labels;  // its label in "!回想.pek"
  i32 left, top, stepX, stepY;
  i32 buttonWidth, buttonHeight;
  TaskProc returnAction;
};

class GameExtraModeScene : public GameExtraModeInfo {
 public:
  GameExtraModeScene();
  const char* GetRuntimeClassName() const override { return "GameExtraModeScene"; }

  i32 Initialize(GameExtraAction* menu) override;
  i32 Enter(GameExtraAction* menu) override;
  i32 BuildPage(GameExtraAction* menu) override;
  i32 OnButton(GameExtraAction* menu, i32 id) override;
  i32 AdjustButton(GameExtraAction* menu, ExtraButtonRow* row) override;

  bool IsItemOpen(i32 item) const;

 protected:
  explicit GameExtraModeScene(const ScenePageTable& table);
  // Whether the scene of an item is open; false (traced) when that cannot be read.
  virtual bool ReadOpen(i32 item, bool* open) const;

  const ScenePageTable& m_table;
  CDDS m_highlight;
};

class GameExtraModeScene2 : public GameExtraModeScene {
 public:
  GameExtraModeScene2();
  const char* GetRuntimeClassName() const override { return "GameExtraModeScene2"; }

 protected:
  bool ReadOpen(i32 item, bool* open) const override;
};

// The replays' return actions: a new extra menu on the first or the second scene page.
i32 ReturnToScenePage(GameTask* task);
i32 ReturnToScenePage2(GameTask* task);
