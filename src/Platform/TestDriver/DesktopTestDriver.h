// Automation of the desktop window for the desktop smoke test: real input
// through the X server's test extension, the screen read back, menu commands
// and popup picks. Only test programs link it; the game does not.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Handles.h"

namespace plat {

// Activates the menu bar's entry of the command as a click would; false when
// there is none.
bool ActivateMenuCommand(WindowHandle window, uint32_t command);
// Sends the key (an X keysym) through the display server to the window.
bool SimulateKey(WindowHandle window, uint32_t keyval, bool alt);
// Moves the pointer to (x, y) of the frame through the display server.
bool SimulatePointer(WindowHandle window, int32_t x, int32_t y);
// Clicks the left button count times at (x, y) of the frame through the
// display server.
bool SimulateClicks(WindowHandle window, int32_t x, int32_t y, int count);
// Reads back what the screen shows in the client area (0x00RRGGBB, row by
// row); false when it cannot.
bool CaptureClientArea(WindowHandle window, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels,
                       std::string* error);
// Writes 0x00RRGGBB pixels, row by row, as a PNG file.
bool SavePixelsAsPng(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, const std::string& path);
// Picks the popup menu's entry at index after delayMs.
void SchedulePopupPick(int index, uint32_t delayMs);
// Runs step(context) once after delayMs from the toolkit's main loop (also
// inside the program's own loop and modal dialogs).
void ScheduleStep(uint32_t delayMs, void (*step)(void*), void* context);
// Answers the message box that is open with the button id; its text (UTF-8)
// goes to *text. False when none is open or it has no such button.
bool AnswerMessageBox(int buttonId, std::string* text);

}  // namespace plat
