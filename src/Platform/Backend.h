// Choice of backend for the whole process: Desktop (GTK 3, SDL 2) unless
// KELMAR_PLATFORM=headless is set. Test and automation controls are KELMAR_*
// environment variables, never command-line arguments.
#pragma once

namespace plat {

enum class BackendKind { Desktop, Headless };

// Reads KELMAR_PLATFORM once; later calls return the same answer.
BackendKind GetBackendKind();
inline bool IsHeadless() { return GetBackendKind() == BackendKind::Headless; }

// Starts the chosen backend. The desktop one needs a display: without one it
// prints one line saying so and returns false (the program then ends
// non-zero). Safe to call more than once.
bool InitBackend();

// Value of a KELMAR_* control variable, or null when unset.
const char* GetControl(const char* name);

}  // namespace plat
