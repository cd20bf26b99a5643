// What the story commands ask of the windows, the tray bar, the dialogs and
// the saved state. Each piece is a small interface held by the scenario
// state. The windows' and the scene's defaults are the program's own; the
// others have a null object that does nothing (no tray command, no dialog)
// until their owners are wired in.
#pragma once
#include "LibApp/Peer.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

class TextField;

// The message window task and its window.
class TextWindowPeer {
 public:
  virtual ~TextWindowPeer() = default;
  virtual bool Exists() = 0;                // the task is alive
  virtual bool Create() = 0;                // TextWindowCreateCurrent
  virtual void FinishTyping() = 0;
  virtual bool IsTextComplete() = 0;
  virtual void SetWaitState(u32 state) = 0;  // 0 passed, 1 typing, 2 line, 3 page, 4 page with voice
  virtual void RequestClear() = 0;
  virtual void ClearText() = 0;
  virtual bool Move(i32 x, i32 y) = 0;
  virtual bool HasSelectedLink() = 0;
  virtual TextField* GetTextField() = 0;    // the main text's field, null without a window
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual void Kill() = 0;
  // The skin definition and the current skin's window images.
  virtual bool LoadSkin() = 0;
  // Rebuilds the window from the scene state's text history and its text
  // pack (a loaded game): 1 when a text was put back on screen, 0 when
  // there was none, -1 on failure.
  virtual i32 RestoreFromHistory() = 0;
};
// The text window task of the window code (its own slot).
class LiveTextWindow : public TextWindowPeer {
 public:
  bool Exists() override;
  bool Create() override;
  void FinishTyping() override;
  bool IsTextComplete() override;
  void SetWaitState(u32 state) override;
  void RequestClear() override;
  void ClearText() override;
  bool Move(i32 x, i32 y) override;
  bool HasSelectedLink() override;
  TextField* GetTextField() override;
  void Hide() override;
  void Show() override;
  void Kill() override;
  bool LoadSkin() override;
  i32 RestoreFromHistory() override;
};

// The system tray bar: its commands as codes (0 none, 1 click used, 2 save,
// 3 load, 6 auto, 7 skip, 8 backlog, 9 hide windows, 10 menu, 11 config).
class TrayPeer {
 public:
  virtual ~TrayPeer() = default;
  virtual bool Open(u32 mode) = 0;
  virtual bool IsOpen() = 0;
  virtual void SetButtons(u32 mask) = 0;
  virtual u32 PollCommand(bool suppress) = 0;
  virtual bool HasCommand() = 0;  // a command other than 0 and 10 is pending
  virtual void SetAutoWait(u32 ms) = 0;
  virtual bool HasAutoWait() = 0;
  virtual void EnableSkipButton(bool on) = 0;
  virtual void Invalidate() = 0;
};
class NoTray : public TrayPeer {
 public:
  bool Open(u32) override { return true; }
  bool IsOpen() override { return false; }
  void SetButtons(u32) override {}
  u32 PollCommand(bool) override { return 0; }
  bool HasCommand() override { return false; }
  void SetAutoWait(u32) override {}
  bool HasAutoWait() override { return false; }
  void EnableSkipButton(bool) override {}
  void Invalidate() override {}
};

// The program's tray bar.
class LiveTray : public TrayPeer {
 public:
  bool Open(u32 mode) override;
  bool IsOpen() override;
  void SetButtons(u32 mask) override;
  u32 PollCommand(bool suppress) override;
  bool HasCommand() override;
  void SetAutoWait(u32 ms) override;
  bool HasAutoWait() override;
  void EnableSkipButton(bool on) override;
  void Invalidate() override;
};

// The wait icon task.
class WaitIconPeer {
 public:
  virtual ~WaitIconPeer() = default;
  virtual bool Create() = 0;
  virtual bool Show(u32 type) = 0;  // false without the task
  virtual void SetVisible(bool on) = 0;
  virtual bool Exists() = 0;
};
class LiveWaitIcon : public WaitIconPeer {
 public:
  bool Create() override;
  bool Show(u32 type) override;
  void SetVisible(bool on) override;
  bool Exists() override;
};

// The in-game dialogs, the backlog screen and the face window.
class StoryScreensPeer {
 public:
  virtual ~StoryScreensPeer() = default;
  virtual bool MessageDialogOpen(u32 confirmId, const char* text) = 0;
  // Opens the yes/no question; *result gets 1 for yes, 0 for no when it closes.
  virtual bool YesNoDialogOpen(u32* result, const char* text, const char* yes, const char* no, u32 flags) = 0;
  virtual bool IsDialogOpen() = 0;
  virtual bool BackLogOpen() = 0;
  virtual bool IsBackLogOpen() = 0;
  // The face window beside window 0: a message opens it and starts the
  // face's actions (mode 0; 1 stops them at the click waits); the story's
  // start and resume keep it only while a face is set.
  virtual bool FaceOpen() = 0;
  virtual bool FaceSetHidden(u32 mode, u32 immediate) = 0;
  virtual bool FaceUpdate() = 0;
  virtual void FaceClose() = 0;
  // The screens the story hands the task to; false when the screen is not
  // there (the caller refuses the request).
  virtual bool StartSaveScreen(GameTask* task, TaskProc resume) = 0;
  virtual bool StartLoadScreen(GameTask* task, TaskProc resume) = 0;
  virtual bool StartConfigScreen(GameTask* task, TaskProc resume) = 0;
  virtual bool StartPopupMenu(GameTask* task, TaskProc resume) = 0;
  virtual bool StartHideWindows(GameTask* task, TaskProc resume) = 0;
  // The ending (0 to 2); the task goes on with continuation after it.
  virtual bool StartEnding(GameTask* task, TaskProc continuation, u32 number) = 0;
  virtual bool StartTitle(GameTask* task) = 0;
  virtual bool StartMovie(GameTask* task, TaskProc continuation, u32 number, bool skippable) = 0;
  virtual TaskProc ExtraMenuAction() = 0;
};
class NoStoryScreens : public StoryScreensPeer {
 public:
  bool MessageDialogOpen(u32, const char*) override { return true; }
  bool YesNoDialogOpen(u32* result, const char*, const char*, const char*, u32) override {
    if (result) *result = 0;
    return true;
  }
  bool IsDialogOpen() override { return false; }
  bool BackLogOpen() override { return true; }
  bool IsBackLogOpen() override { return false; }
  bool FaceOpen() override { return true; }
  bool FaceSetHidden(u32, u32) override { return true; }
  bool FaceUpdate() override { return true; }
  void FaceClose() override {}
  bool StartSaveScreen(GameTask*, TaskProc) override { return false; }
  bool StartLoadScreen(GameTask*, TaskProc) override { return false; }
  bool StartConfigScreen(GameTask*, TaskProc) override { return false; }
  bool StartPopupMenu(GameTask*, TaskProc) override { return false; }
  bool StartHideWindows(GameTask*, TaskProc) override { return false; }
  bool StartEnding(GameTask*, TaskProc, u32) override { return false; }
  bool StartTitle(GameTask*) override { return false; }
  bool StartMovie(GameTask*, TaskProc, u32, bool) override { return false; }
  TaskProc ExtraMenuAction() override { return nullptr; }
};

// The program's message and yes/no dialogs, its backlog, the face window, the
// save and load screens, the hidden windows, the movie, the ending, the title,
// the configuration screen and the popup menu.
class LiveStoryScreens : public NoStoryScreens {
 public:
  bool MessageDialogOpen(u32 confirmId, const char* text) override;
  bool YesNoDialogOpen(u32* result, const char* text, const char* yes, const char* no, u32 flags) override;
  bool BackLogOpen() override;
  bool FaceOpen() override;
  bool FaceSetHidden(u32 mode, u32 immediate) override;
  bool FaceUpdate() override;
  void FaceClose() override;
  bool StartSaveScreen(GameTask* task, TaskProc resume) override;
  bool StartLoadScreen(GameTask* task, TaskProc resume) override;
  bool StartHideWindows(GameTask* task, TaskProc resume) override;
  bool StartMovie(GameTask* task, TaskProc continuation, u32 number, bool skippable) override;
  bool StartEnding(GameTask* task, TaskProc continuation, u32 number) override;
  bool StartTitle(GameTask* task) override;
  bool StartConfigScreen(GameTask* task, TaskProc resume) override;
  bool StartPopupMenu(GameTask* task, TaskProc resume) override;
  TaskProc ExtraMenuAction() override;
};

// The parts of the scene state and the global save the story commands touch.
class ScenePeer {
 public:
  virtual ~ScenePeer() = default;
  virtual bool HasSceneState() = 0;
  virtual u32 GetSoundStackDepth() = 0;
  virtual bool PushSound() = 0;
  virtual bool PopSound(u32 mask, u32 time) = 0;
  virtual void ClearSoundStack() = 0;
  virtual void MarkVoiceCharacter(u32 character) = 0;  // GlobalSave::SetFlag
  virtual void SetSaveKind(u32 kind) = 0;
  virtual void SetSceneOpened(u32 bit) = 0;
  virtual void AddClearFlags(u32 bits) = 0;
  virtual void MarkFilePlayed(u32 file) = 0;  // progress mark 1
  virtual void MarkFileSeen(u32 file) = 0;    // progress mark 2
  virtual bool PushSavePoint(u32 kind) = 0;   // PushLocalSaveStack
  virtual u32 GetPlayMode() = 0;              // 0 normal, 1 recollection, 2 extra play
  virtual void SetPlayMode(u32 mode) = 0;
  virtual u32 GetSaveNodePosition() = 0;
  virtual bool PopSaveNodes(u32 count) = 0;
  virtual bool PopAllSaveNodes() = 0;
  virtual bool GetSaveLoadPermission(u32 bit) = 0;
  // The text history of the window since its last clear (saved packs).
  virtual bool AddTextHistoryEntry(const class AdvTextInfoPack* pack) = 0;
  // Commits the live scene node at a text save point.
  virtual bool CommitTextSavePoint() = 0;
  // The scene's text settings (scale in percent, 10..1000; three colours).
  virtual bool SetTextScale(u32 percent) = 0;
  virtual void SetTextColours(u32 a, u32 b, u32 c, u32 which) = 0;  // which: bit 0 a, bit 1 b and c
  // A new game's scene state; the rollback ring emptied; the loaded entry applied.
  virtual bool ResetLiveSaveState() = 0;
  virtual bool ResetSavePoints() = 0;  // ResetLocalSaveStack
  virtual bool ApplyLoadedSave() = 0;
  // The chapter state of the play and its history.
  virtual u32 GetChapterState() = 0;  // 0xFFFFFFFF when no chapter is open
  virtual void SetChapterState(u32 value) = 0;
  virtual void GetChapterText(char* out) = 0;  // 129 bytes
  virtual void SetChapterText(const char* text) = 0;
  virtual void SetChapterPosition(u32 file, u32 label) = 0;
  virtual void SetSceneTitle(const char* text) = 0;
  virtual bool IsChapterHistoryAhead() = 0;
  virtual bool StampAndStoreChapter() = 0;
  virtual void ClearChapterHistory() = 0;
};
class NoScene : public ScenePeer {
 public:
  bool HasSceneState() override { return true; }
  u32 GetSoundStackDepth() override { return m_depth; }
  bool PushSound() override {
    ++m_depth;
    return true;
  }
  bool PopSound(u32, u32) override {
    if (m_depth) --m_depth;
    return true;
  }
  void ClearSoundStack() override { m_depth = 0; }
  void MarkVoiceCharacter(u32) override {}
  void SetSaveKind(u32) override {}
  void SetSceneOpened(u32) override {}
  void AddClearFlags(u32) override {}
  void MarkFilePlayed(u32) override {}
  void MarkFileSeen(u32) override {}
  bool PushSavePoint(u32) override { return true; }
  u32 GetPlayMode() override { return m_playMode; }
  void SetPlayMode(u32 mode) override { m_playMode = mode; }
  u32 GetSaveNodePosition() override { return 0; }
  bool PopSaveNodes(u32) override { return false; }
  bool PopAllSaveNodes() override { return false; }
  bool GetSaveLoadPermission(u32) override { return true; }
  bool AddTextHistoryEntry(const class AdvTextInfoPack*) override { return true; }
  bool CommitTextSavePoint() override { return true; }
  bool SetTextScale(u32 percent) override {
    if (percent < 10 || percent > 1000) return false;
    textScale = percent;
    return true;
  }
  void SetTextColours(u32 a, u32 b, u32 c, u32 which) override {
    if (which & 1) textColours[0] = a;
    if (which & 2) textColours[1] = b, textColours[2] = c;
  }
  bool ResetLiveSaveState() override { return true; }
  bool ResetSavePoints() override { return true; }
  bool ApplyLoadedSave() override { return false; }
  u32 GetChapterState() override { return 0xFFFFFFFFu; }
  void SetChapterState(u32) override {}
  void GetChapterText(char* out) override { out[0] = 0; }
  void SetChapterText(const char*) override {}
  void SetChapterPosition(u32, u32) override {}
  void SetSceneTitle(const char*) override {}
  bool IsChapterHistoryAhead() override { return false; }
  bool StampAndStoreChapter() override { return true; }
  void ClearChapterHistory() override {}
  u32 textScale = 100;
  u32 textColours[3] = {0xFFFFFF, 0, 0};

 private:
  u32 m_depth = 0;  // the stack's depth only, so the depth rules hold
  u32 m_playMode = 0;
};

// The program's live save state: the live scene node, the header, the
// rollback ring, the chapter history and the global save.
class LiveScene : public ScenePeer {
 public:
  bool HasSceneState() override;
  u32 GetSoundStackDepth() override;
  bool PushSound() override;
  bool PopSound(u32 mask, u32 time) override;
  void ClearSoundStack() override;
  void MarkVoiceCharacter(u32 character) override;
  void SetSaveKind(u32 kind) override;
  void SetSceneOpened(u32 bit) override;
  void AddClearFlags(u32 bits) override;
  void MarkFilePlayed(u32 file) override;
  void MarkFileSeen(u32 file) override;
  bool PushSavePoint(u32 kind) override;
  u32 GetPlayMode() override;
  void SetPlayMode(u32 mode) override;
  u32 GetSaveNodePosition() override;
  bool PopSaveNodes(u32 count) override;
  bool PopAllSaveNodes() override;
  bool GetSaveLoadPermission(u32 bit) override;
  bool AddTextHistoryEntry(const class AdvTextInfoPack* pack) override;
  bool CommitTextSavePoint() override;
  bool SetTextScale(u32 percent) override;
  void SetTextColours(u32 a, u32 b, u32 c, u32 which) override;
  bool ResetLiveSaveState() override;
  bool ResetSavePoints() override;
  bool ApplyLoadedSave() override;
  u32 GetChapterState() override;
  void SetChapterState(u32 value) override;
  void GetChapterText(char* out) override;
  void SetChapterText(const char* text) override;
  void SetChapterPosition(u32 file, u32 label) override;
  void SetSceneTitle(const char* text) override;
  bool IsChapterHistoryAhead() override;
  bool StampAndStoreChapter() override;
  void ClearChapterHistory() override;
};

// The GUI controls of the text window.
class GuiControlsPeer {
 public:
  virtual ~GuiControlsPeer() = default;
  virtual void RemoveAll() = 0;
};
class DefaultGuiControls : public GuiControlsPeer {
 public:
  void RemoveAll() override;  // the program's GuiControl registry
};

struct StoryPeers {
  Peer<TextWindowPeer, LiveTextWindow> textWindow;
  Peer<TrayPeer, LiveTray> tray;
  Peer<WaitIconPeer, LiveWaitIcon> waitIcon;
  Peer<StoryScreensPeer, LiveStoryScreens> screens;
  Peer<ScenePeer, LiveScene> scene;
  Peer<GuiControlsPeer, DefaultGuiControls> gui;
};
StoryPeers& GetStoryPeers();
