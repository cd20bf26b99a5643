/*
 * Chooses, builds and holds the one installed System, and supplies driver pieces that backends
 * share. A factory comes from registration or from a linked weak symbol, and the environment can
 * force which kind is used. InitBackend installs the chosen System and starts it; a call to Sys()
 * before that builds a provisional one, which InitBackend later replaces. g_installMutex guards
 * the registered factories and the change of System, while readers take the pointer from an atomic
 * without locking.
 */
#include "Platform/System.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/AudioMixer.h"
#include "Platform/Backend.h"
#include "Platform/Cursor.h"
#include "Platform/GamePad.h"
#include "Platform/SystemState.h"
#include "Platform/WindowInternal.h"

namespace plat {

void UseForCloseSignals(System& system);  // MessageQueue.cpp
bool CloseSignalPending();

}  // namespace plat

// The backends' factories where the program links them. Constant
// initialised, so they are there before any static constructor asks for the
// System; null (weak references) in a program without them.
extern "C" const plat::SystemFactory kelmar_headless_factory __attribute__((weak));
extern "C" const plat::SystemFactory kelmar_desktop_factory __attribute__((weak));

namespace plat {
namespace {

// The installed System. Never destroyed at exit: engine objects released
// after main may still reach the layer.
std::atomic<System*> g_current{nullptr};
// Not recursive: factory lookup takes it as well, so nothing may look up or register a factory
// while holding it.
std::mutex g_installMutex;
// Built on first use, before the program chose its backend: InitBackend
// replaces it.
bool g_provisional = false;

struct Factories {
  SystemFactory desktop = nullptr;
  SystemFactory headless = nullptr;
};

// A local static, so a static constructor in another source file can register before this file's
// own globals are set up. Callers hold g_installMutex while they use the reference.
Factories& Registered() {
  static Factories factories;
  return factories;
}

}  // namespace

// ---------------------------------------------------------------- selection

void RegisterSystemFactory(BackendKind kind, SystemFactory factory) {
  std::lock_guard<std::mutex> lock(g_installMutex);
  (kind == BackendKind::Desktop ? Registered().desktop : Registered().headless) = factory;
}

// The environment wins even when the program has no such backend; the missing factory is noticed
// later, by the caller. Any other value is ignored, and desktop is then preferred whenever it is
// registered or linked.
BackendKind SelectedBackendKind() {
  const char* value = std::getenv("KELMAR_PLATFORM");
  if (value && std::strcmp(value, "headless") == 0) return BackendKind::Headless;
  if (value && std::strcmp(value, "desktop") == 0) return BackendKind::Desktop;
  std::lock_guard<std::mutex> lock(g_installMutex);
  return Registered().desktop || &kelmar_desktop_factory ? BackendKind::Desktop : BackendKind::Headless;
}

namespace {

SystemFactory FactoryOf(BackendKind kind) {
  SystemFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_installMutex);
    factory = kind == BackendKind::Desktop ? Registered().desktop : Registered().headless;
  }
  // A registered factory takes precedence; the linked one only fills a gap. The address test is
  // needed because an unresolved weak symbol has a null address and must not be read.
  if (!factory && kind == BackendKind::Headless && &kelmar_headless_factory) factory = kelmar_headless_factory;
  if (!factory && kind == BackendKind::Desktop && &kelmar_desktop_factory) factory = kelmar_desktop_factory;
  return factory;
}

std::unique_ptr<System> BuildSelected() {
  const BackendKind kind = SelectedBackendKind();
  SystemFactory factory = FactoryOf(kind);
  if (!factory) {
    std::fprintf(stderr, "kelmar: this program has no %s backend.\n", kind == BackendKind::Desktop ? "desktop" : "headless");
    return nullptr;
  }
  return factory();
}

}  // namespace

bool InitBackend() {
  // A System installed explicitly, such as a test's, is kept and only started. If building fails,
  // a provisional System stays installed.
  if (!HasSystem() || g_provisional) {
    std::unique_ptr<System> system = BuildSelected();
    if (!system) return false;
    InstallSystem(std::move(system));
  }
  return Sys().Start();
}

BackendKind GetBackendKind() { return Sys().Kind(); }

const char* GetControl(const char* name) { return std::getenv(name); }

// Empty entries count: in "a,,b" index 1 is an empty string and index 3 is nullopt. The loop runs
// while pos <= size, so "a," has an empty second entry and an empty list has one empty entry.
std::optional<std::string> ListEntry(const std::string& list, char separator, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; pos <= list.size(); ++i) {
    size_t end = list.find(separator, pos);
    if (end == std::string::npos) end = list.size();
    if (i == index) return list.substr(pos, end - pos);
    pos = end + 1;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- install

System& Sys() {
  if (System* s = g_current.load(std::memory_order_acquire)) return *s;
  // Built on first use (a static constructor may be first): the selected
  // backend, else the headless one, stands in until InitBackend.
  SystemFactory factory = FactoryOf(SelectedBackendKind());
  if (!factory) factory = FactoryOf(BackendKind::Headless);
  if (!factory) {
    std::fprintf(stderr, "kelmar: this program has no platform backend.\n");
    std::abort();
  }
  // Built outside the lock, so two threads may both get here. The one that locks second returns
  // the installed System, and its own copy is destroyed after the lock is released, since built is
  // declared before lock.
  std::unique_ptr<System> built = factory();
  std::lock_guard<std::mutex> lock(g_installMutex);
  if (System* s = g_current.load(std::memory_order_acquire)) return *s;  // another thread was first
  System* s = built.release();
  // The release store pairs with the acquire loads, so a thread that sees the pointer also sees
  // the finished System.
  g_current.store(s, std::memory_order_release);
  g_provisional = true;
  UseForCloseSignals(*s);
  return *s;
}

bool HasSystem() { return g_current.load(std::memory_order_acquire) != nullptr; }

std::unique_ptr<System> SwapSystem(std::unique_ptr<System> system) {
  System* old;
  {
    std::lock_guard<std::mutex> lock(g_installMutex);
    old = g_current.exchange(system.release(), std::memory_order_acq_rel);
    // Whatever is swapped in counts as chosen, so InitBackend will not replace it; after a null
    // swap HasSystem() is false and it builds anew.
    g_provisional = false;
  }
  if (System* s = g_current.load()) UseForCloseSignals(*s);
  return std::unique_ptr<System>(old);
}

// The returned old System is destroyed here, after the new one is in place and the mutex is free.
void InstallSystem(std::unique_ptr<System> system) { SwapSystem(std::move(system)); }

void ReleaseSystem() { InstallSystem(nullptr); }

// ---------------------------------------------------------------- System

System::System(BackendKind kind, Drivers drivers, const DisplayOptions& display)
    : m_kind(kind), m_drivers(std::move(drivers)), m_display(display), m_mixer(AudioMixer::Create()),
      m_state(std::make_unique<State>()) {
  // Runs the padding through the setter, so options filled in by hand get the same limit and
  // rounding.
  SetPitchPadding(display.pitchPadding);
  if (!m_drivers.audio) m_drivers.audio = MakeNoAudioDriver("no sound device");
  if (!m_drivers.cursor) m_drivers.cursor = MakeRecordingCursorDriver();
  if (!m_drivers.caret) m_drivers.caret = MakeRecordingCaretDriver();
  if (!m_drivers.dialog) m_drivers.dialog = MakeRecordingDialogDriver();
  if (!m_drivers.activity) m_drivers.activity = MakeRecordingUserActivityDriver();
}

System::~System() {
  // Audio stops pulling from the mixer before anything else is taken down. The drivers outlive
  // this whole body, and m_state is destroyed before them because it is declared later.
  if (m_drivers.audio) m_drivers.audio->Close();
  DropDialogs(*this);
  DropWindows(*this);
  DropInstance(*this);
  if (m_drivers.pads) m_drivers.pads->Shutdown();
}

namespace {

class NoAudio final : public AudioDriver {
 public:
  explicit NoAudio(std::string reason) : m_reason(std::move(reason)) {}
  bool Open(std::shared_ptr<AudioMixer>, std::string* reason) override {
    if (reason) *reason = m_reason;
    return false;
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
  uint32_t DeviceCount() const override { return 0; }

 private:
  std::string m_reason;
};

}  // namespace

std::unique_ptr<AudioDriver> MakeNoAudioDriver(std::string reason) { return std::make_unique<NoAudio>(std::move(reason)); }

bool System::Start() { return m_drivers.start ? m_drivers.start() : true; }

// Clamping first keeps the + 3 from overflowing and the result within 4096; 5 becomes 8.
void System::SetPitchPadding(uint32_t bytes) { m_display.pitchPadding = (std::min<uint32_t>(bytes, 4096) + 3u) & ~3u; }

DisplayOptions DisplayOptions::FromEnvironment() {
  DisplayOptions options;
  if (const char* value = std::getenv("KELMAR_DISPLAY_BITS")) {
    // Values not matched here, 32 among them, keep the default layout.
    if (std::strcmp(value, "16") == 0 || std::strcmp(value, "565") == 0) options.layout = PixelLayout::Rgb565;
    else if (std::strcmp(value, "15") == 0 || std::strcmp(value, "555") == 0) options.layout = PixelLayout::Rgb555;
    else if (std::strcmp(value, "24") == 0) options.layout = PixelLayout::Bgr24;
  }
  if (const char* value = std::getenv("KELMAR_PITCH_PAD")) {
    long n = std::strtol(value, nullptr, 10);
    // Out-of-range numbers are ignored here, not clamped as in SetPitchPadding; text without a
    // leading number parses as 0 and is ignored too.
    if (n > 0 && n <= 4096) options.pitchPadding = (static_cast<uint32_t>(n) + 3u) & ~3u;
  }
  return options;
}

// ---------------------------------------------------------------- shared driver pieces

namespace {

class SteadyClock final : public ClockDriver {
 public:
  uint32_t Now() override {
    using namespace std::chrono;
    // The cast wraps after 2^32 ms, about 49.7 days. Unsigned subtraction of two readings still
    // gives the right interval across one wrap.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void Sleep(uint32_t ms) override {
    if (ms == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

std::unique_ptr<ClockDriver> MakeSteadyClock() { return std::make_unique<SteadyClock>(); }

void PollDescriptors(const int* fds, int count, int timeoutMs) {
  pollfd p[8];
  int n = 0;
  // Packs the valid descriptors together and takes no more than 8 of them. With none left, poll
  // just waits out the timeout.
  for (int i = 0; i < count && n < 8; ++i)
    if (fds[i] >= 0) p[n++] = pollfd{fds[i], POLLIN, 0};
  // Which descriptor became readable is not reported, so callers have to check for themselves.
  while (::poll(p, static_cast<nfds_t>(n), timeoutMs) < 0 && errno == EINTR) {
    if (CloseSignalPending()) break;
  }
}

WorkArea ScreenSizeFromControl() {
  int width = 1920, height = 1080;
  if (const char* size = GetControl("KELMAR_SCREEN_SIZE")) {
    int w = 0, h = 0;
    // Both numbers must parse and be positive: "1280x720" is taken, while "1280x" yields one
    // number and keeps the default for both sides.
    if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      width = w;
      height = h;
    }
  }
  return WorkArea{0, 0, width, height};
}

}  // namespace plat
