// The main thread's message queue, in place of the Windows one: post, peek
// with removal, wait, the quit message, and a close request that SIGINT and
// SIGTERM raise (through a self-pipe, so the handler stays async-signal-safe).
#pragma once
#include <cstdint>

#include "Platform/Handles.h"

namespace plat {

// Message numbers keep the Windows values the program was written with.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_APP = 0x8000;

struct Message {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Appends a message; any thread may post.
void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// WM_QUIT with the exit code is delivered once the posted messages are taken.
void PostQuitMessage(int exitCode);
// Takes the next message; false when the queue is empty. A pending close
// signal arrives as WM_CLOSE (window null); raise requests are delivered first.
bool PeekMessage(Message& out);
// Blocks until a message, a signal or a raise request may be waiting (the
// desktop backend keeps its toolkit running meanwhile).
void WaitMessage();
// The same, but for at most ms milliseconds of real time.
void WaitMessageTimeout(uint32_t ms);

// SIGINT and SIGTERM become close requests from now on.
void InstallCloseSignals();
// Forgets every queued message and a posted quit (tests and re-entry).
void ResetMessageQueue();

}  // namespace plat
