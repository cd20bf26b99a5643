// What the backend-neutral parts of the layer call in the backends. Not for
// the engine.
#pragma once
#include <cstdint>

#include "Platform/MessageBox.h"
#include "Platform/Screen.h"

namespace plat {

// Desktop (GTK 3).
bool DesktopInit();
bool DesktopAvailable();
// Runs the toolkit until one of fds is readable or timeoutMs passes (-1 = no limit).
void DesktopWait(const int* fds, int count, int timeoutMs);
bool DesktopWorkArea(WorkArea& out);
int DesktopMessageBox(WindowHandle owner, const char* textUtf8, const char* captionUtf8, uint32_t style);

// Headless: the scripted answer for the next box, or the default button.
int HeadlessMessageBox(const char* text, const char* caption, uint32_t style);

// The button a box answers with when nobody chooses (Enter on its default).
int DefaultButton(uint32_t style);

}  // namespace plat
