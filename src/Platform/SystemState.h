// The bookkeeping a System keeps for the backend-neutral parts of the layer.
// Not for the engine.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/AniCursor.h"
#include "Platform/Caret.h"
#include "Platform/DialogWindow.h"
#include "Platform/GamePad.h"
#include "Platform/MessageQueue.h"
#include "Platform/System.h"
#include "Platform/Window.h"

namespace plat {

struct WindowState;

struct System::State {
  State();
  ~State();

  // Message queue. The pipe is written by posts (to wake a wait) and by the
  // close-signal handler.
  std::mutex queueMutex;
  std::deque<Message> queue;
  bool quitPosted = false;
  int quitCode = 0;
  int wakePipe[2] = {-1, -1};

  // Live windows by handle, and whether a popup menu is open.
  std::map<WindowHandle, WindowState*> windows;
  bool popupOpen = false;
  std::vector<ShownMenuItem> lastPopup;
  uint32_t desktopSurfaceFlips = 0;

  // The single-instance lock and the raise-request socket.
  int lockFd = -1;
  int socketFd = -1;
  // The folder the lock was last looked for in, and what went wrong on the
  // way (empty when the runtime folder served).
  std::string lockFolder;
  std::string lockNote;

  uint32_t lastShellError = 0;
  // Cursors made so far (ids from 2 up) and the one last shown.
  uint32_t nextCursor = 2;
  uint32_t cursorCount = 0;
  uint32_t shownCursor = 0;
  uint32_t shownCursorSince = 0;  // the clock's reading when it was set
  // The steps of the cursors that move: frame indexes and times in 1/60 s.
  struct CursorSteps {
    std::vector<uint32_t> sequence, rates;
  };
  std::map<uint32_t, CursorSteps> cursorSteps;
  // The first frame of each cursor made, drawn as a picture on request.
  std::map<uint32_t, CursorFrame> cursorPictures;
  // The caret and the input method switch.
  CaretState caret;
  PadForegroundQuery padForegroundQuery = nullptr;
  // Dialog windows by handle (the handle is the record).
  std::map<WindowHandle, std::unique_ptr<DialogWindow>> dialogs;
  // User activity reported so far (the clock's reading of each).
  std::vector<uint32_t> activityReports;
  // The execution state last asked for, and how often it was.
  bool displayRequired = false;
  uint32_t executionStateCount = 0;
  // The movie decoder module (Movie/MovieModule.h), loaded when a movie is
  // first opened; after a failed load it is not looked for again.
  struct MovieModule {
    bool tried = false;
    void* handle = nullptr;     // dlopen's
    const void* api = nullptr;  // its MovieDecoderApi
    std::string error;          // why it could not be loaded
  } movieModule;
};

// Destroys the windows left open (without calling their procedures).
void DropWindows(System& system);
// Destroys the dialog windows left open.
void DropDialogs(System& system);
// A dialog window's record for the layer's own changes; null for a handle
// that is not one or of another kind.
DialogWindow* FindDialogRecord(WindowHandle window, DialogKind kind);
// The running modal dialog hears of a box the user ticked or a slider moved.
void NotifyCheckClicked(WindowHandle button, bool checked);
void NotifyTrackbarScrolled(WindowHandle trackbar, int32_t position);
void NotifyListSelected(WindowHandle list, int32_t row);
// Closes the lock and the socket.
void DropInstance(System& system);

}  // namespace plat
