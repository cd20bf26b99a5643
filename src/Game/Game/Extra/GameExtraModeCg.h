// The CG gallery of the extra menu: the story's event pictures in three
// categories, twelve thumbnails a page. An open thumbnail (one of its
// pictures seen) shows its seen pictures full screen one after another,
// under a small panel to step through them, to hear the picture's spoken
// comment and to hide the panel.
#pragma once
#include <memory>
#include <vector>

#include "Game/Game/Extra/GameExtraModeInfo.h"

class StreamPlayer;
class UIFBehaviour;
class UIFItem;

class GameExtraModeCg : public GameExtraModeInfo, public ExtraButtonTarget {
 public:
  enum : i32 { kComment = 2000, kPrevious = 2001, kNext = 2002, kFirstMarker = 2003, kHidePanel = 2011 };

  GameExtraModeCg();
  ~GameExtraModeCg() override;
  const char* GetRuntimeClassName() const override { return "GameExtraModeCg"; }

  i32 Initialize(GameExtraAction* menu) override;
  i32 Enter(GameExtraAction* menu) override;
  i32 BuildPage(GameExtraAction* menu) override;
  i32 Leave(GameExtraAction* menu) override;
  i32 Release(GameExtraAction* menu) override;
  i32 OnButton(GameExtraAction* menu, i32 id) override;
  i32 RunSubState(GameExtraAction* menu) override;
  i32 AdjustButton(GameExtraAction* menu, ExtraButtonRow* row) override;
  i32 Draw(GameExtraAction* menu) override;

  // Speaks the comment of a thumbnail of the current category.
  void PlayComment(i32 thumbnail);
  bool IsShowing() const { return m_showing; }
  bool IsPanelVisible() const { return m_panelVisible; }
  i32 GetSelected() const { return m_selected; }
  i32 GetVariation() const { return m_variation; }
  u32 GetViewerStep() const { return m_step; }
  std::vector<ExtraButtonRow>& GetViewerRows() { return m_viewerRows; }
  UIFItem* GetViewerRoot() const { return m_viewerRoot; }

  // What the viewer root's procedure does with a button's notification.
  bool OnButtonNotify(UIFItem* button, u32 code) override;

 private:
  bool ReadFrame(u32 frame);
  void StopComment();
  void CloseViewer();
  void DestroyViewerRoot();
  void ClearViewerRows();
  void StepTo(i32 variation);

  CDDS m_highlight;
  std::unique_ptr<StreamPlayer> m_comment;
  UIFItem* m_viewerRoot = nullptr;
  std::unique_ptr<UIFBehaviour> m_viewerBehaviour;
  std::vector<ExtraButtonRow> m_viewerRows;
  GameExtraAction* m_menu = nullptr;
  i32 m_clicked = -1;
  bool m_showing = false;
  bool m_commentPending = false;
  bool m_panelVisible = true;
  i32 m_selected = -1;
  i32 m_variation = 0;
  u32 m_step = 0;
};
