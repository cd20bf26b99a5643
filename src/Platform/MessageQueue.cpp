/*
 * Holds posted messages in a mutex-guarded queue and wakes a blocked wait by writing a byte to a
 * pipe. The bytes only say that something happened; what happened is in the queue, the quit flag
 * or the signal flag. PeekMessage therefore empties the pipe first and then looks at those, and
 * the wait looks at them before it blocks. The queue and pipe belong to the installed System,
 * while the signal flag is global to the process.
 */
#include "Platform/MessageQueue.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "Platform/Instance.h"
#include "Platform/SystemState.h"
#include "Platform/Window.h"

namespace plat {
namespace {

// A signal reaches the process, not a System: the handler marks the request
// and wakes the installed System's wait through its pipe.
std::atomic<int> g_signalWrite{-1};
// Stays set until PeekMessage or ResetMessageQueue clears it, so several signals before the next
// peek make one WM_CLOSE.
volatile sig_atomic_t g_closeSignal = 0;

void Wake(System::State& st) {
  if (st.wakePipe[1] >= 0) {
    char c = 'w';
    // The result can be ignored: the pipe does not block, and if it is full its waiting bytes wake
    // the reader anyway.
    [[maybe_unused]] ssize_t n = ::write(st.wakePipe[1], &c, 1);
  }
}

void DrainPipe(System::State& st) {
  if (st.wakePipe[0] < 0) return;
  char buf[64];
  while (::read(st.wakePipe[0], buf, sizeof buf) > 0) {
  }
}

extern "C" void OnCloseSignal(int) {
  // The interrupted code may be about to read errno, which write can change.
  int saved = errno;
  g_closeSignal = 1;
  int fd = g_signalWrite.load();
  if (fd >= 0) {
    char c = 's';
    [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
  }
  errno = saved;
}

}  // namespace

System::State::State() {
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
}

System::State::~State() {
  int fd = wakePipe[1];
  // Clears the descriptor only if it is still this System's; one that has since taken over the
  // signals keeps its own.
  g_signalWrite.compare_exchange_strong(fd, -1);
  for (int& p : wakePipe) {
    if (p >= 0) ::close(p);
    p = -1;
  }
  // Loaded with RTLD_NODELETE: the module stays mapped for the next System.
  if (movieModule.handle) ::dlclose(movieModule.handle);
}

void UseForCloseSignals(System& system) { g_signalWrite.store(system.Internal().wakePipe[1]); }
bool CloseSignalPending() { return g_closeSignal != 0; }

void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  System::State& st = Sys().Internal();
  {
    std::lock_guard<std::mutex> lock(st.queueMutex);
    st.queue.push_back(Message{window, message, wParam, lParam});
  }
  Wake(st);
}

void PostQuitMessage(int exitCode) {
  System::State& st = Sys().Internal();
  {
    std::lock_guard<std::mutex> lock(st.queueMutex);
    // A flag and not a queue entry, so messages posted later still come before WM_QUIT. A second
    // call replaces the exit code.
    st.quitPosted = true;
    st.quitCode = exitCode;
  }
  Wake(st);
}

bool PeekMessage(Message& out) {
  System::State& st = Sys().Internal();
  // Window events and raise requests are handled before the mutex is taken, because their handlers
  // may post messages and the mutex is not recursive.
  PumpWindowEvents();
  PollRaiseRequests();
  // Must come before the queue is read: a post that arrives after the drain leaves its byte in the
  // pipe and ends the next wait.
  DrainPipe(st);
  if (g_closeSignal) {
    g_closeSignal = 0;
    std::lock_guard<std::mutex> lock(st.queueMutex);
    st.queue.push_back(Message{nullptr, WM_CLOSE, 0, 0});
  }
  std::lock_guard<std::mutex> lock(st.queueMutex);
  if (!st.queue.empty()) {
    out = st.queue.front();
    st.queue.pop_front();
    return true;
  }
  if (st.quitPosted) {
    st.quitPosted = false;
    out = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(st.quitCode), 0};
    return true;
  }
  return false;
}

namespace {

bool Pending(System::State& st) {
  if (g_closeSignal) return true;
  std::lock_guard<std::mutex> lock(st.queueMutex);
  return !st.queue.empty() || st.quitPosted;
}

void Wait(int timeoutMs) {
  System& system = Sys();
  System::State& st = system.Internal();
  // One peek drains all wake bytes but takes a single message, so the pipe can be empty while
  // messages remain; blocking without this check would strand them.
  if (Pending(st)) return;
  int fds[2] = {st.wakePipe[0], st.socketFd};
  system.Idle().Wait(fds, 2, timeoutMs);
}

}  // namespace

void WaitMessage() { Wait(-1); }
// A larger value would turn negative as an int, and -1 is what WaitMessage passes to wait without
// limit.
void WaitMessageTimeout(uint32_t ms) { Wait(ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms)); }

void InstallCloseSignals() {
  UseForCloseSignals(Sys());
  struct sigaction sa {};
  sa.sa_handler = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  // System calls that can be restarted resume after the signal, so other code does not see them
  // fail with EINTR.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

void ResetMessageQueue() {
  System::State& st = Sys().Internal();
  DrainPipe(st);
  g_closeSignal = 0;
  std::lock_guard<std::mutex> lock(st.queueMutex);
  st.queue.clear();
  st.quitPosted = false;
  st.quitCode = 0;
}

}  // namespace plat
