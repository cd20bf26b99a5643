// One running program per user: an exclusive lock file in the runtime folder,
// held from pre-initialisation to exit, and a local socket by which a second
// start asks the first to raise its window. Both belong to the installed
// System and go with it.
#pragma once
#include <string>

namespace plat {

// Takes the lock named after the game. False when another instance holds it;
// that instance is then asked to raise its window. Calling it again while
// the lock is held returns true at once.
bool AcquireSingleInstance(const char* name);
// The same without asking the holder to raise its window.
bool TryAcquireSingleInstance(const char* name);
void ReleaseSingleInstance();
// Whether this process holds the lock.
bool HoldsSingleInstance();
// What the last attempt met when the runtime folder could not hold the lock:
// the private folder used in its place, or why the program refuses to run
// unguarded (the attempt then reports the lock as held elsewhere). Empty when
// the runtime folder served.
std::string SingleInstanceNote();
// Asks the instance holding the lock for name to raise its window; false
// when no instance listens.
bool SendRaiseRequest(const char* name);

// Delivers pending raise requests to the System's handler
// (System::SetRaiseRequestHandler); the message loop calls it each turn.
void PollRaiseRequests();
// The socket the message queue waits on besides its own (-1 when none).
int RaiseRequestFd();

}  // namespace plat
