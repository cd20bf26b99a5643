/*
 * Passes message boxes and text prompts on to the installed System's backend, with null strings of
 * a message box replaced by empty ones, and works out which button a style makes the default.
 */
#include "Platform/MessageBox.h"

#include "Platform/System.h"

namespace plat {

int DefaultButton(uint32_t style) {
  int second = 0, third = 0, first = IDOK;
  switch (style & 0xF) {
    case MB_OKCANCEL: first = IDOK; second = IDCANCEL; break;
    case MB_YESNOCANCEL: first = IDYES; second = IDNO; third = IDCANCEL; break;
    case MB_YESNO: first = IDYES; second = IDNO; break;
    default: break;
  }
  // A default the box has no button for falls through to the first: MB_YESNO with MB_DEFBUTTON2
  // gives IDNO, with MB_DEFBUTTON3 it gives IDYES.
  if ((style & MB_DEFBUTTON3) && third) return third;
  if ((style & MB_DEFBUTTON2) && second) return second;
  return first;
}

int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) {
  return Sys().MessageBox().Show(owner, text ? text : "", caption ? caption : "", style);
}

bool AskText(WindowHandle owner, const TextRequest& request, std::string* text) {
  return text && Sys().MessageBox().AskText(owner, request, text);
}

}  // namespace plat
