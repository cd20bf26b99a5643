#include "Platform/MessageQueue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>

#include "Platform/Backend.h"
#include "Platform/BackendInternal.h"
#include "Platform/Instance.h"
#include "Platform/Window.h"

namespace plat {
namespace {

std::mutex g_mutex;
std::deque<Message> g_queue;
bool g_quitPosted = false;
int g_quitCode = 0;

// Written by posts (to wake a wait) and by the signal handler.
int g_wakePipe[2] = {-1, -1};
std::atomic<int> g_signalWrite{-1};
volatile sig_atomic_t g_closeSignal = 0;

void EnsurePipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
    g_signalWrite.store(g_wakePipe[1]);
  });
}

void Wake() {
  if (g_wakePipe[1] >= 0) {
    char c = 'w';
    [[maybe_unused]] ssize_t n = ::write(g_wakePipe[1], &c, 1);
  }
}

void DrainPipe() {
  if (g_wakePipe[0] < 0) return;
  char buf[64];
  while (::read(g_wakePipe[0], buf, sizeof buf) > 0) {
  }
}

extern "C" void OnCloseSignal(int) {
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

void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  EnsurePipe();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.push_back(Message{window, message, wParam, lParam});
  }
  Wake();
}

void PostQuitMessage(int exitCode) {
  EnsurePipe();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_quitPosted = true;
    g_quitCode = exitCode;
  }
  Wake();
}

bool PeekMessage(Message& out) {
  EnsurePipe();
  PumpWindowEvents();
  PollRaiseRequests();
  DrainPipe();
  if (g_closeSignal) {
    g_closeSignal = 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.push_back(Message{nullptr, WM_CLOSE, 0, 0});
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_queue.empty()) {
    out = g_queue.front();
    g_queue.pop_front();
    return true;
  }
  if (g_quitPosted) {
    g_quitPosted = false;
    out = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(g_quitCode), 0};
    return true;
  }
  return false;
}

namespace {

bool Pending() {
  if (g_closeSignal) return true;
  std::lock_guard<std::mutex> lock(g_mutex);
  return !g_queue.empty() || g_quitPosted;
}

void Wait(int timeoutMs) {
  EnsurePipe();
  if (Pending()) return;
  int fds[2] = {g_wakePipe[0], RaiseRequestFd()};
  if (!IsHeadless()) {
    DesktopWait(fds, 2, timeoutMs);
    return;
  }
  pollfd p[2];
  int n = 0;
  for (int fd : fds)
    if (fd >= 0) p[n++] = pollfd{fd, POLLIN, 0};
  while (::poll(p, static_cast<nfds_t>(n), timeoutMs) < 0 && errno == EINTR) {
    if (g_closeSignal) break;
  }
}

}  // namespace

void WaitMessage() { Wait(-1); }
void WaitMessageTimeout(uint32_t ms) { Wait(ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms)); }

void InstallCloseSignals() {
  EnsurePipe();
  struct sigaction sa {};
  sa.sa_handler = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

void ResetMessageQueue() {
  EnsurePipe();
  DrainPipe();
  g_closeSignal = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_queue.clear();
  g_quitPosted = false;
  g_quitCode = 0;
}

}  // namespace plat
