// The platform of the running process: one System, holding one driver per
// service (clock, message boxes, shell, screen, idle wait, present, window,
// pads) and the layer's own state (message queue, windows, display, instance
// lock). The free functions of the layer (GetTickMs, PostMessage,
// CreateMainWindow, ...) act on the installed System.
//
// A program installs one at start (InitBackend); a test can install a fresh
// headless one (Headless/HeadlessSystem.h) for each test and release it
// afterwards, so no test sees another's state.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Backend.h"
#include "Platform/Caret.h"
#include "Platform/Cursor.h"
#include "Platform/DialogWindow.h"
#include "Platform/Display.h"
#include "Platform/Handles.h"
#include "Platform/MessageBox.h"
#include "Platform/Screen.h"
#include "Platform/UserActivity.h"

namespace plat {

class WindowBackend;
class PadSystem;
class AudioMixer;


class ClockDriver {
 public:
  virtual ~ClockDriver() = default;
  virtual uint32_t Now() = 0;
  virtual void Sleep(uint32_t ms) = 0;  // 0 yields
  // A virtual clock moves only when told; a real one ignores these.
  virtual void Set(uint32_t) {}
  virtual void Advance(uint32_t) {}
};

class MessageBoxDriver {
 public:
  virtual ~MessageBoxDriver() = default;
  // text and caption are CP932; returns the button pressed.
  virtual int Show(WindowHandle owner, const char* text, const char* caption, uint32_t style) = 0;
  // A modal one-line text entry (CP932); false when cancelled.
  virtual bool AskText(WindowHandle owner, const TextRequest& request, std::string* text) = 0;
};

class ShellDriver {
 public:
  virtual ~ShellDriver() = default;
  // hostPath is UTF-8; false with an error number when it cannot be opened.
  virtual bool OpenFolder(const std::string& hostPath, uint32_t* error) = 0;
};

class ScreenDriver {
 public:
  virtual ~ScreenDriver() = default;
  virtual WorkArea GetWorkArea() = 0;
};

class IdleDriver {
 public:
  virtual ~IdleDriver() = default;
  // Waits until one of fds (entries < 0 ignored) is readable or timeoutMs
  // passes (-1 = no limit); a toolkit keeps running meanwhile.
  virtual void Wait(const int* fds, int count, int timeoutMs) = 0;
};

class PresentDriver {
 public:
  virtual ~PresentDriver() = default;
  // Shows a screen image; frame is the System's capture of the last one.
  virtual void Present(const ScreenImage& image, CapturedFrame& frame) = 0;
};

class AudioDriver {
 public:
  virtual ~AudioDriver() = default;
  // Starts pulling output from mixer; false with a reason when there is no
  // sound device (the program then runs silent).
  virtual bool Open(std::shared_ptr<AudioMixer> mixer, std::string* reason) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Output devices the machine has (0: the program runs silent).
  virtual uint32_t DeviceCount() const { return 1; }
  // Virtual time moved by ms (a virtual clock tells its audio driver).
  virtual void Advance(uint32_t) {}
};

struct Drivers {
  std::unique_ptr<ClockDriver> clock;
  std::unique_ptr<MessageBoxDriver> messageBox;
  std::unique_ptr<ShellDriver> shell;
  std::unique_ptr<ScreenDriver> screen;
  std::unique_ptr<IdleDriver> idle;
  std::unique_ptr<PresentDriver> present;
  std::unique_ptr<WindowBackend> window;
  std::unique_ptr<PadSystem> pads;
  std::unique_ptr<AudioDriver> audio;  // null: no sound device
  std::unique_ptr<CursorDriver> cursor;  // null: cursors are only recorded
  std::unique_ptr<CaretDriver> caret;    // null: the caret is only recorded
  std::unique_ptr<DialogDriver> dialog;  // null: dialog windows are only recorded
  std::unique_ptr<UserActivityDriver> activity;  // null: user activity is only recorded
  // Starts the toolkit; null when there is nothing to start.
  std::function<bool()> start;
};

// How new surfaces are made: the display's layout and the debug pitch padding.
struct DisplayOptions {
  PixelLayout layout = PixelLayout::Bgrx32;
  uint32_t pitchPadding = 0;
  // KELMAR_DISPLAY_BITS (16/565, 15/555, 24, 32) and KELMAR_PITCH_PAD.
  static DisplayOptions FromEnvironment();
};

class System {
 public:
  System(BackendKind kind, Drivers drivers, const DisplayOptions& display);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  BackendKind Kind() const { return m_kind; }
  bool Start();

  ClockDriver& Clock() { return *m_drivers.clock; }
  MessageBoxDriver& MessageBox() { return *m_drivers.messageBox; }
  ShellDriver& Shell() { return *m_drivers.shell; }
  ScreenDriver& Screen() { return *m_drivers.screen; }
  IdleDriver& Idle() { return *m_drivers.idle; }
  PresentDriver& Present() { return *m_drivers.present; }
  WindowBackend& Window() { return *m_drivers.window; }
  PadSystem& Pads() { return *m_drivers.pads; }
  AudioDriver& Audio() { return *m_drivers.audio; }
  CursorDriver& Cursor() { return *m_drivers.cursor; }
  CaretDriver& Caret() { return *m_drivers.caret; }
  DialogDriver& Dialog() { return *m_drivers.dialog; }
  UserActivityDriver& Activity() { return *m_drivers.activity; }
  // The software mixer every sound buffer of this System plays through.
  AudioMixer& Mixer() { return *m_mixer; }
  const std::shared_ptr<AudioMixer>& SharedMixer() { return m_mixer; }

  // The display new surfaces take (a display change sets it).
  PixelLayout DisplayLayout() const { return m_display.layout; }
  void SetDisplayLayout(PixelLayout layout) { m_display.layout = layout; }
  // Debug option: extra bytes (rounded up to 4, at most 4096) added to every
  // pitch, so no code can get away with assuming pitch = width x bytes.
  uint32_t PitchPadding() const { return m_display.pitchPadding; }
  void SetPitchPadding(uint32_t bytes);
  // Fault injection: surface restores fail while this is set.
  void SetRestoreFailure(bool fail) { m_restoreFails = fail; }
  bool RestoreFails() const { return m_restoreFails; }
  // Successful restores so far.
  uint32_t RestoreCount() const { return m_restores; }
  void CountRestore() { ++m_restores; }
  CapturedFrame& LastFrame() { return m_lastFrame; }

  // Called on the main thread when a second start asks to be shown instead.
  void SetRaiseRequestHandler(std::function<void()> handler) { m_raiseHandler = std::move(handler); }
  const std::function<void()>& RaiseRequestHandler() const { return m_raiseHandler; }

  // The layer's own bookkeeping (queue, windows, instance lock); not for the engine.
  struct State;
  State& Internal() { return *m_state; }

 private:
  BackendKind m_kind;
  Drivers m_drivers;
  DisplayOptions m_display;
  bool m_restoreFails = false;
  uint32_t m_restores = 0;
  CapturedFrame m_lastFrame;
  std::function<void()> m_raiseHandler;
  std::shared_ptr<AudioMixer> m_mixer;
  std::unique_ptr<State> m_state;
};

// The installed System; when none is, the selected backend's is built and
// installed first.
System& Sys();
bool HasSystem();
// Replaces the installed System (the old one is dropped).
void InstallSystem(std::unique_ptr<System> system);
// Replaces the installed System and hands back the old one (null when none).
std::unique_ptr<System> SwapSystem(std::unique_ptr<System> system);
// Drops the installed System; the next Sys() builds a new one.
void ReleaseSystem();

// Driver pieces shared by the backends.
std::unique_ptr<ClockDriver> MakeSteadyClock();
// The audio driver of a machine without a sound device: Open fails.
std::unique_ptr<AudioDriver> MakeNoAudioDriver(std::string reason);
// poll(2) on the descriptors, retried on EINTR unless a close signal arrived.
void PollDescriptors(const int* fds, int count, int timeoutMs);
// KELMAR_SCREEN_SIZE ("WIDTHxHEIGHT"), else 1920x1080, at the origin.
WorkArea ScreenSizeFromControl();
// The button a box answers with when nobody chooses (Enter on its default).
int DefaultButton(uint32_t style);

}  // namespace plat
