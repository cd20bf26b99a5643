// The main message loop: messages first, then one frame whenever every bit of
// the frame gate is set, else wait. What it does with a frame and a message
// belongs to its client, held by the engine context.
#pragma once
#include "LibApp/Peer.h"
#include "Platform/MessageQueue.h"

class LoopClient {
 public:
  virtual ~LoopClient() = default;
  // One frame of the program; false when the frame failed.
  virtual bool Frame() = 0;
  // Translates a message into a command before dispatch (the accelerators);
  // true when it did.
  virtual bool TranslateAccelerator(const plat::Message& message) = 0;
  // The main window's procedure for the messages the loop dispatches.
  virtual intptr_t Handle(const plat::Message& message) = 0;
  // Called once as the loop is entered: gives the root task its first action.
  virtual void Enter() = 0;
};

// The client before the program's is in place: a frame only keeps the pace
// (one frame time of waiting, without stopping messages), no accelerators,
// and a close request goes to the window control's shut-down.
class PacingLoopClient : public LoopClient {
 public:
  bool Frame() override;
  bool TranslateAccelerator(const plat::Message&) override { return false; }
  intptr_t Handle(const plat::Message& message) override;
  void Enter() override {}
};

// Waits one frame time for a message.
bool PacingFrame();

struct LoopState {
  Peer<LoopClient, PacingLoopClient> client;
};
// The live context's loop client.
Peer<LoopClient, PacingLoopClient>& GetLoopClient();

void CallLoopEnterFunction();

// Runs until WM_QUIT and returns its code.
int RunMessageLoop();
