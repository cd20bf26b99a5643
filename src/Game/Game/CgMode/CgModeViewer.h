// The gallery's viewer: the CGs of one entry full screen under a sliding
// control panel (variations, previous and next entry, the spoken comment,
// hiding the panel, closing). Pictures larger than the screen pan with the
// keypad or a drag; a tall one pans down and back by itself when shown. It
// runs as a pushed root task, so the gallery's tasks wait behind it.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "Game/Game/CgMode/CGModeResources.h"
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/GameTask.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class SubModeCommon;
class UIFItem;
class UIFBehaviour;

struct CgViewerButton {
  i32 pictureState = -1;  // 0 normal, 1 focused, 2 pressed, 3 closed; -1 empty
  u8 enabled = 0;
  i32 x = 0, y = 0;  // relative to the panel
  i32 width = 0, height = 0;
  CDDS* frame = nullptr;
  UIFItem* widget = nullptr;
};

class CgModeViewer : public TaskWork {
 public:
  static constexpr u32 kButtonCount = 21;
  static constexpr u32 kFixedButtons = 5;
  static constexpr u32 kStateCount = 16;
  static constexpr u32 kRootId = 101;
  static constexpr i32 kPanelX = 493;
  static constexpr i32 kPanelY = 530;
  enum : u32 { kClose = 0, kPrevious = 1, kNext = 2, kHide = 3, kComment = 4, kFirstVariation = 5 };
  enum : u32 { kScrollIdle = 0, kScrollPressed = 1, kScrollDragging = 2, kScrollPanDown = 3, kScrollPanUp = 4 };

  CgModeViewer() = default;
  ~CgModeViewer() override;
  CgModeViewer(const CgModeViewer&) = delete;
  CgModeViewer& operator=(const CgModeViewer&) = delete;

  bool Setup(SubModeCommon* shared, u32 entry);
  bool Initialize();
  bool SetState(u32 state);
  bool Step(u32 elapsedMs);
  bool BuildButtons();
  bool NextOpenedImage();
  bool Scroll(u32 elapsedMs);
  void PlayComment();
  void StopComment();
  bool IsCommentPlaying() const;
  bool DrawPanel(CDDS* target);
  void DrawImage(CDDS* target);
  // The panel root's notifications (codes 2 to 9) and its destruction.
  void OnButton(UIFItem* widget, u32 code);
  void OnRootDestroyed(UIFItem* item);

  u32 GetState() const { return m_state; }
  u32 GetCategory() const { return m_category; }
  u32 GetEntry() const { return m_entry; }
  i32 GetCurrentImage() const { return m_currentImage; }
  u32 GetCurrentCg() const;
  const CgViewerButton& GetButton(u32 id) const { return m_buttons[id < kButtonCount ? id : 0]; }
  i32 GetPanelX() const { return m_panelX; }
  bool IsPanelShown() const { return m_panelShown != 0; }
  bool IsCommentFlagged() const { return m_commentPlaying != 0; }
  i32 GetScrollX() const { return m_scrollX; }
  i32 GetScrollY() const { return m_scrollY; }
  i32 GetMinimumY() const { return m_minimumY; }
  u32 GetScrollState() const { return m_scrollState; }
  size_t GetOpenedCount() const { return m_opened.size(); }
  u32 GetPosition() const { return m_position; }
  UIFItem* GetRootWidget() const { return m_root; }
  GameTask* GetPanelTask() const { return m_panelTask; }
  GameTask* GetImageTask() const { return m_imageTask; }
  // For tests: the picture's size as if loaded (minima follow).
  void SetPictureSize(i32 width, i32 height);
  void SetScrollState(u32 state) { m_scrollState = state; }

 private:
  using Handler = bool (CgModeViewer::*)(u32 ms);
  bool StepNothing(u32 ms);
  bool StepBegin(u32 ms);
  bool StepLoadImage(u32 ms);
  bool StepShowImage(u32 ms);
  bool StepWaitImage(u32 ms);
  bool StepPanelIn(u32 ms);
  bool StepSlideIn(u32 ms);
  bool StepPanelOut(u32 ms);
  bool StepSlideOut(u32 ms);
  bool StepTogglePanel(u32 ms);
  bool StepClose(u32 ms);
  bool StepWaitClose(u32 ms);
  bool StepRefresh(u32 ms);
  bool StepInteractive(u32 ms);
  bool StepNextEntry(u32 ms);
  bool StepPreviousEntry(u32 ms);
  bool ChangeEntry(u32 position, u32 focusId);
  void MarkCurrentViewed();
  bool CreateButton(u32 id, u32 frame, i32 x, i32 y, i32 w, i32 h, const u32 neighbours[4], bool enabled);
  CgViewerButton* FindButton(const UIFItem* widget);
  void InvalidateButton(const CgViewerButton& button);
  void DestroyRoot();
  void PanelAt(i32 time);
  static i32 DrawPanelAction(GameTask* task);
  static i32 DrawImageAction(GameTask* task);

  Picture004 m_layout;
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  CgViewerButton m_buttons[kButtonCount];
  SubModeCommon* m_shared = nullptr;
  u32 m_character = 0, m_category = 0, m_entry = 0;
  const CgCharacter* m_characterRecord = nullptr;
  const CgCategory* m_categoryRecord = nullptr;
  const CgEntry* m_entryRecord = nullptr;
  i32 m_currentImage = -1;
  CDDS* m_drawTarget = nullptr;
  CDDS m_image;
  i32 m_imageWidth = 0, m_imageHeight = 0;
  i32 m_panelX = 800, m_panelY = kPanelY;
  u8 m_panelShown = 0;
  u8 m_imageChange = 0;
  u8 m_commentPending = 0;
  u8 m_commentPlaying = 0;
  u8 m_clickFlag = 0;
  i32 m_panelTime = 0;
  i32 m_clicked = -1;
  i32 m_scrollX = 0, m_scrollY = 0;
  i32 m_minimumX = 0, m_minimumY = 0;
  u32 m_scrollState = kScrollIdle;
  u32 m_scrollRemainder = 0;  // ms x 100 not yet a whole pixel
  i32 m_dragStart[4] = {0, 0, 0, 0};
  std::vector<std::pair<u32, u32>> m_opened;
  u32 m_position = 0;
  Handler m_handler = &CgModeViewer::StepNothing;
  u32 m_state = 0;
  GameTask* m_panelTask = nullptr;
  GameTask* m_imageTask = nullptr;
};

// Opens the viewer on a pushed root task for the entry of the shared
// object's character and remembered page; false while a push is pending.
bool OpenCgViewer(SubModeCommon* shared, u32 entry);
i32 CgViewerStartAction(GameTask* task);
i32 CgViewerStepAction(GameTask* task);
