// What the modal screens and the tray bar share: their art from the
// window archive, one blit of an art cell into the frame, the services of
// other parts they call through a host interface, and the state the engine
// context holds for them.
#pragma once
#include <string>

#include "Game/WindowControl/DDSWindowB.h"
#include "LibApp/Peer.h"
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"
#include "LibGame/Picture004.h"

class CDDS;
class GameTask;

// The screens' needs of the save data and the scenario mode. The null
// object (for tests) allows saving and loading and does nothing else.
class ScreenHostHooks {
 public:
  virtual ~ScreenHostHooks() = default;
  // Bit 0 saving allowed, bit 1 loading allowed.
  virtual u32 GetSaveLoadPermission() = 0;
  // Ends auto and skip mode as the click settings say.
  virtual void EndAutoSkipByClick() = 0;
  // Opens the settings dialog over the running screen.
  virtual bool OpenSettingsTask() = 0;
  // The wait icon shows auto mode: it redraws when the mode changes.
  virtual void InvalidateWaitIcon() = 0;
  // The backlog replayed a voice of this character: the global save marks it.
  virtual void MarkCharacterHeard(u32 character) = 0;
};
class NoScreenHostHooks : public ScreenHostHooks {
 public:
  u32 GetSaveLoadPermission() override { return 3; }
  void EndAutoSkipByClick() override {}
  bool OpenSettingsTask() override { return false; }
  void InvalidateWaitIcon() override {}
  void MarkCharacterHeard(u32) override {}
};
// The program's: the play mode's permission, the story's click settings, the
// in-game notice in place of the settings dialog (there is none yet), the
// wait icon's task and the scene peer's global-save mark.
class LiveScreenHostHooks : public ScreenHostHooks {
 public:
  u32 GetSaveLoadPermission() override;
  void EndAutoSkipByClick() override;
  bool OpenSettingsTask() override;
  void InvalidateWaitIcon() override;
  void MarkCharacterHeard(u32 character) override;
};

// A frame skin in the form the window surface takes.
struct DialogSkin {
  DDSWindowPiece pieces[2];
  u32 pieceCount = 0;
  i32 margins[4] = {0, 0, 0, 0};
  i32 cellWidth = 0;
  i32 cellHeight = 0;
};

// The dialogs' frame skin: back drawn with backMode in every cell at the
// render's second opacity, art over it; false (skin emptied) without both.
bool FillDialogSkin(DialogSkin* skin, CDDS* back, u32 backMode, CDDS* art, const i32* margins, i32 cellWidth,
                    i32 cellHeight);
// Hands the skin to a dialog's window surface (flags of SetPieces); traced on failure.
bool ApplyDialogSkin(DDSWindowB* window, const DialogSkin& skin, u32 flags);
// The dialogs' check box: cells of cellWidth x cellHeight in picture (null:
// no check box). A picture smaller than one cell is refused (traced) and
// nothing is changed.
bool TakeCheckBoxArt(CDDS* picture, i32 cellWidth, i32 cellHeight, CDDS** outPicture, i32* outWidth,
                     i32* outHeight);

// The tray bar's two tasks.
constexpr u32 kTrayTaskSlot = 0;
constexpr u32 kTrayDrawTaskSlot = 1;

// Window art that start-up checks and the screen's first opening decodes:
// the first frames show none of it.
struct DeferredArt {
  std::string archive;  // the archive's path
  std::string entry;
  u32 minFrames = 0;
  bool pending = false;
  bool failed = false;  // the decode failed: the screen stays closed
};

struct ScreenArtState {
  DeferredArt backLogPending;
  DeferredArt messageDialogPending;
  DeferredArt yesNoDialogPending;
  Picture004 backLogArt;
  Picture004 messageDialogArt;
  Picture004 yesNoDialogArt;
  DialogSkin messageDialogSkin;
  DialogSkin yesNoFrameSkin;
  DialogSkin yesNoButtonSkin;
  GameTask* traySlots[2] = {nullptr, nullptr};
  Peer<ScreenHostHooks, LiveScreenHostHooks> hooks;
};
ScreenArtState& GetScreenArtState();
ScreenHostHooks& GetScreenHostHooks();

// Loads entry of the archive in folder (the data folder when null) into
// picture, released first; false (traced) when it cannot be read. openError,
// when given, gets the archive's code where the entry could not be opened
// (0 otherwise).
bool LoadWindowArt(Picture004* picture, const char* folder, const char* archive, const char* entry,
                   i32* openError = nullptr);
// Finds entry of the archive in folder (the data folder when null) and checks
// it as far as that is possible without decoding: the container, at least
// minFrames frames, each frame's record, headers and PNG chunk CRCs. The art
// is then pending; false (traced) when it cannot be read or is damaged.
bool CheckWindowArt(DeferredArt* art, const char* folder, const char* archive, const char* entry, u32 minFrames);
// Decodes pending art into picture (LoadWindowArt, then the frame count
// again); true at once when nothing is pending. Pending is cleared either way;
// false (traced, picture released) when the decode fails, and from then on.
bool DecodeWindowArt(DeferredArt* art, Picture004* picture);
// Cell src of frame onto the draw target at (x, y) with its alpha plane,
// limited to the frame's update list.
bool BlitArt(CDDS* frame, const Rect& src, i32 x, i32 y, i32 opacity, u32 mode = 0);
// The whole frame at (x, y).
bool BlitArtFrame(CDDS* frame, i32 x, i32 y, i32 opacity);
