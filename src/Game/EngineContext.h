// The one owner of the program's process-wide objects. KelmarMain makes it,
// InitApplication and ShutdownApplication drive what it holds, and a test
// gets a fresh one for each case. The names the rest of the program uses
// (MainWindow, FrameGate, g_InputPlus, GetTaskControler, ...) are accessors
// into the live context. A context made while another lives takes over until
// it goes away; contexts go away in the reverse order of their making.
#pragma once
#include <memory>

class LibAppContext;
class FormatContext;
class LibDxContext;
class LibGameContext;
class LibFilterContext;
class LibCompileContext;
class FontTable;
struct AppGlobals;
struct SystemInfState;
struct AppModeState;
struct ScenarioState;
struct SoundState;
struct InputFeedState;
struct MainWindowState;
struct PresentState;
struct StandInPeers;
struct UserInterfaceState;
struct TaskSystemState;
struct StageState;
struct FaceDisplayState;
struct FrameDriverState;
struct LoopState;
struct ProgramPeers;
struct BackLogState;
struct MenuCommandState;
struct MovieState;
struct StartupState;
struct ScreenArtState;
struct SaveState;
struct WindowState;
struct PopupMenuState;
struct SubModeState;

class EngineContext {
 public:
  // Every member in its start state, in the order below; peers at their null
  // objects. The new context is live.
  EngineContext();
  // Release(); then the context made before this one is live again.
  ~EngineContext();
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  // Frees everything in the shut-down's order. Members are null afterwards.
  void Release();

  // In start-up order.
  std::unique_ptr<LibAppContext> appLib;      // the log lock, the trace sinks, the fatal report, the random generator
  std::unique_ptr<AppGlobals> app;            // pre-initialisation: folders and version; the frame gate, the main window
  std::unique_ptr<FormatContext> formatLib;   // the label database
  std::unique_ptr<LibDxContext> dxLib;        // the drawing device, the display format, the paletted blitters
  std::unique_ptr<LibGameContext> gameLib;    // picture codecs and cache, read-text tables, input object, wheel, pads
  std::unique_ptr<LibFilterContext> filterLib;  // the lens-flare picture
  std::unique_ptr<LibCompileContext> compileLib;  // the external-font placeholders
  std::unique_ptr<ScenarioState> scenario;    // variable information and stores, scene state, story cursor, name table
  std::unique_ptr<SystemInfState> settings;   // the system settings
  std::unique_ptr<StartupState> startup;      // picture cache, cursors, debug lines, sound output and silent stream
  std::unique_ptr<AppModeState> mode;
  std::unique_ptr<FontTable> fonts;           // the face table: built-in faces and the private glyph font
  std::unique_ptr<InputFeedState> inputFeed;  // the input object's feed from the window and into the frame
  std::unique_ptr<MainWindowState> window;    // desktop check, the window's state, the screen surfaces
  std::unique_ptr<PresentState> present;      // the present step over the surfaces the display set-up made
  std::unique_ptr<StandInPeers> standIns;     // the stand-in compositor, GUI registry and widget root
  std::unique_ptr<UserInterfaceState> ui;       // the widget toolkit and the GUI control registry
  std::unique_ptr<TaskSystemState> tasks;     // the frame stack, the task controller and the compositor
  std::unique_ptr<StageState> stage;          // the live display-object manager and the freeze task
  std::unique_ptr<FaceDisplayState> face;
  std::unique_ptr<WindowState> windows;       // skins, window art and frames, the text window and wait-icon slots
  std::unique_ptr<SoundState> sound;
  std::unique_ptr<MovieState> movie;          // the movie player of the movie task, the window's movie hooks
  std::unique_ptr<FrameDriverState> frame;    // the frame's clock, counters and peers
  std::unique_ptr<LoopState> loop;            // the message loop's client
  std::unique_ptr<BackLogState> backLog;      // the text history behind the backlog
  std::unique_ptr<MenuCommandState> menuCommands;  // the resume pair and hidden windows of the menu-command tasks
  std::unique_ptr<ScreenArtState> screens;    // the dialogs', backlog's and tray bar's art, slots and host
  std::unique_ptr<SaveState> save;            // the live save state, the rollback ring, the global save
  std::unique_ptr<ProgramPeers> program;      // the program's own loop client and window control
  std::unique_ptr<PopupMenuState> popupMenu;  // what the popup menu keeps while it holds a task
  std::unique_ptr<SubModeState> subModes;     // the sub-mode family's shared object and wipe toggle

 private:
  struct Detached {};
  explicit EngineContext(Detached);
  void Create();
  friend EngineContext& Engine();

  EngineContext* previous = nullptr;
  bool live = false;
};

// The live context (programs without one share a default).
EngineContext& Engine();
