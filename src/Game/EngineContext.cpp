#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/AppMode.h"
#include "Game/EngineContext.h"

#include "Game/MoviePlayback.h"
#include "Game/FaceDisplay.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/FramePresent.h"
#include "Game/FrameStack.h"
#include "Game/InputFeed.h"
#include "Game/MainFrame.h"
#include "Game/MainWindow.h"
#include "Game/MenuCommandTasks.h"
#include "Game/MessageLoop.h"
#include "Game/PopupMenuTask.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/StartupState.h"
#include "Game/SystemOption/SystemInfState.h"
#include "Game/BackLogControl/TextHistory.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/TaskControler.h"
#include "Game/TaskStartup.h"
#include "Game/TextControl/FontTable.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/WindowState.h"
#include "LibApp/LibAppContext.h"
#include "LibCompile/FormatContext.h"
#include "LibCompile/LibCompileContext.h"
#include "LibDx/LibDxContext.h"
#include "LibFilter/LibFilterContext.h"
#include "LibGame/LibGameContext.h"

namespace {
EngineContext* g_live = nullptr;
}  // namespace

EngineContext::EngineContext() : previous(g_live), live(true) {
  // Live before its members exist: a member's constructor may reach the context.
  g_live = this;
  Create();
}

EngineContext::EngineContext(Detached) { Create(); }

void EngineContext::Create() {
  appLib = std::make_unique<LibAppContext>();
  app = std::make_unique<AppGlobals>();
  formatLib = std::make_unique<FormatContext>();
  dxLib = std::make_unique<LibDxContext>();
  gameLib = std::make_unique<LibGameContext>();
  filterLib = std::make_unique<LibFilterContext>();
  compileLib = std::make_unique<LibCompileContext>();
  scenario = std::make_unique<ScenarioState>();
  settings = std::make_unique<SystemInfState>();
  startup = std::make_unique<StartupState>();
  mode = std::make_unique<AppModeState>();
  fonts = std::make_unique<FontTable>();
  inputFeed = std::make_unique<InputFeedState>(gameLib->input, gameLib->wheel);
  window = std::make_unique<MainWindowState>();
  present = std::make_unique<PresentState>();
  standIns = std::make_unique<StandInPeers>();
  ui = std::make_unique<UserInterfaceState>();
  tasks = std::make_unique<TaskSystemState>();
  stage = std::make_unique<StageState>();
  face = std::make_unique<FaceDisplayState>();
  windows = std::make_unique<WindowState>();
  sound = std::make_unique<SoundState>();
  movie = std::make_unique<MovieState>();
  window->hooks.Set(&movie->hooks);
  frame = std::make_unique<FrameDriverState>();
  loop = std::make_unique<LoopState>();
  backLog = std::make_unique<BackLogState>();
  menuCommands = std::make_unique<MenuCommandState>();
  screens = std::make_unique<ScreenArtState>();
  save = std::make_unique<SaveState>();
  program = std::make_unique<ProgramPeers>();
  popupMenu = std::make_unique<PopupMenuState>();
  subModes = std::make_unique<SubModeState>();
}

EngineContext::~EngineContext() {
  Release();
  if (live && g_live == this) g_live = previous;
}

void EngineContext::Release() {
  // Released through the live context: make this one live for the release.
  EngineContext* was = g_live;
  g_live = this;
  // No more frames or messages: the peers go first.
  loop.reset();
  frame.reset();
  popupMenu.reset();
  // A movie still open stops before the surfaces and the sound device go.
  if (movie && window) window->hooks.Set(nullptr);
  movie.reset();
  backLog.reset();
  menuCommands.reset();
  // The scene nodes hold the live face and borrow the live managers.
  save.reset();
  face.reset();
  // The display objects go before the task controller that holds their tasks;
  // the controller releases every task; the story's state follows.
  stage.reset();
  if (tasks) {
    tasks->controler = nullptr;
    tasks->compositor = nullptr;
    tasks->programControler.reset();
  }
  scenario.reset();
  // Then the frame stack, the screen surfaces, the pictures and the input.
  present.reset();
  tasks.reset();
  // After the tasks, which clear their slots here; before the drawing device.
  windows.reset();
  subModes.reset();
  // The controller fed the toolkit and the registry: they go after it.
  ui.reset();
  standIns.reset();
  // The screens' art, after the tasks that drew it.
  screens.reset();
  window.reset();
  sound.reset();
  // Nothing draws text any more: the private glyph font is removed.
  fonts.reset();
  // The codecs, the key assignments and the game pads.
  inputFeed.reset();
  compileLib.reset();
  // The lens-flare frames go before the codecs and the drawing device.
  filterLib.reset();
  gameLib.reset();
  // The picture cache's frames are surfaces: they go before the device.
  startup.reset();
  mode.reset();
  settings.reset();
  program.reset();
  // Every surface object is gone: the drawing device and the display format.
  dxLib.reset();
  // The label database outlives the story's state and the game library.
  formatLib.reset();
  // Forgets the main window.
  app.reset();
  // The log and the fatal report last: every release above may trace.
  appLib.reset();
  g_live = was;
}

EngineContext& Engine() {
  if (g_live) return *g_live;
  // Never destroyed: a sound thread may still trace while the process exits.
  static EngineContext* fallback = new EngineContext(EngineContext::Detached{});
  return *fallback;
}
