// Scripted game pads of the headless backend. Tests and the input script
// attach pads and change their buttons and axes; every open handle sees the
// changes as buffered events, as a real pad's driver queues them, so a press
// and release between two polls is still visible. Raw index = attach order.
#pragma once
#include <cstdint>
#include <string>

namespace plat::headless {

// Attaches a pad; returns its raw index (-1 once 32 pads are attached).
int AttachScriptedPad(const std::string& name);
// Forgets every pad (open handles then read InputLost and fail to acquire).
void ResetScriptedPads();
int GetScriptedPadCount();

void SetScriptedPadButton(int pad, int button, bool down);
// value in the scaled range -256..256.
void SetScriptedPadAxis(int pad, int axis, int32_t value);
// The next n state reads answer InputLost (acquiring again succeeds).
void LoseScriptedPadInput(int pad, int n);
// The next n state reads fail.
void FailScriptedPadReads(int pad, int n);
// Acquiring fails from now on (a pad pulled out).
void DetachScriptedPad(int pad);
// One line per pad: "pad N handles OPEN acquired ACQUIRED" (N from 1).
std::string DescribeScriptedPads();
// The pad system's Init fails until cleared (no input system).
void FailScriptedPadInit(bool fail);

}  // namespace plat::headless
