// Choice of backend for the whole process: Desktop (GTK 3, SDL 2) unless
// KELMAR_PLATFORM=headless is set. A backend exists in a program only when
// the program links it and registers its factory (the engine's tests link
// the headless one alone). Test and automation controls are KELMAR_*
// environment variables, never command-line arguments.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace plat {

enum class BackendKind { Desktop, Headless };

class System;
using SystemFactory = std::unique_ptr<System> (*)();

// Makes a backend available to the selection; a later registration of the
// same kind replaces the earlier one.
void RegisterSystemFactory(BackendKind kind, SystemFactory factory);

// The kind KELMAR_PLATFORM asks for: "headless" or "desktop"; unset means
// Desktop when this program has it, else Headless.
BackendKind SelectedBackendKind();

// Builds and installs the chosen backend's System unless one is installed,
// then starts it. The desktop one needs a display: without one it prints one
// line saying so and returns false (the program then ends non-zero). Safe to
// call more than once.
bool InitBackend();

// The installed System's kind.
BackendKind GetBackendKind();

// Value of a KELMAR_* control variable, or null when unset.
const char* GetControl(const char* name);

// Entry index of a control's answer list ("a|b|c"); nothing past its end.
std::optional<std::string> ListEntry(const std::string& list, char separator, size_t index);

}  // namespace plat
