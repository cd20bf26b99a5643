#include "Platform/MessageBox.h"

#include <cstdio>
#include <string>

#include "Platform/Backend.h"
#include "Platform/BackendInternal.h"
#include "Platform/Text.h"

namespace plat {

int DefaultButton(uint32_t style) {
  int second = 0, third = 0, first = IDOK;
  switch (style & 0xF) {
    case MB_OKCANCEL: first = IDOK; second = IDCANCEL; break;
    case MB_YESNOCANCEL: first = IDYES; second = IDNO; third = IDCANCEL; break;
    case MB_YESNO: first = IDYES; second = IDNO; break;
    default: break;
  }
  if ((style & MB_DEFBUTTON3) && third) return third;
  if ((style & MB_DEFBUTTON2) && second) return second;
  return first;
}

int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) {
  if (!text) text = "";
  if (!caption) caption = "";
  std::string textUtf8 = Cp932ToUtf8(text);
  std::string captionUtf8 = Cp932ToUtf8(caption);
  if (IsHeadless()) {
    int answer = HeadlessMessageBox(text, caption, style);
    std::fprintf(stderr, "[message box] %s: %s -> %d\n", captionUtf8.c_str(), textUtf8.c_str(), answer);
    return answer;
  }
  return DesktopMessageBox(owner, textUtf8.c_str(), captionUtf8.c_str(), style);
}

}  // namespace plat
