// Modal message boxes: GTK message dialogs on the desktop (usable before any
// main window exists), scripted answers in the headless backend
// (KELMAR_MSGBOX_ANSWERS). Every box is traced by the caller's layer.
#pragma once
#include <cstdint>
#include <string>

#include "Platform/Handles.h"

namespace plat {

// Style bits and results keep the Windows values the program was written with.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// text and caption are CP932. Returns the button pressed.
int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style);

// A modal dialog with a caption, a line of text, a one-line edit field and
// a default and a cancel button (all CP932).
struct TextRequest {
  const char* caption = "";
  const char* prompt = "";
  const char* okLabel = "";
  const char* cancelLabel = "";
  size_t maxBytes = 0;  // the edit field's limit; text is cut at a character boundary
};
// *text holds the initial text and receives the entered one; false (text
// unchanged) when the player cancelled.
bool AskText(WindowHandle owner, const TextRequest& request, std::string* text);

}  // namespace plat
