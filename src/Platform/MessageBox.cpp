#include "Platform/MessageBox.h"

#include <cstdio>

#include "Platform/Text.h"

namespace plat {

// Stand-in until the GTK dialog and the scripted headless answers exist:
// prints the box and answers with its default button.
int ShowMessageBox(WindowHandle, const char* text, const char* caption, uint32_t style) {
  std::fprintf(stderr, "[%s] %s\n", Cp932ToUtf8(caption).c_str(), Cp932ToUtf8(text).c_str());
  switch (style & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return (style & MB_DEFBUTTON2) ? IDNO : IDYES;
    default: return IDOK;
  }
}

}  // namespace plat
