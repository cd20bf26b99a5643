/*
 * Converts the text to UTF-8 and writes it by length, adding no newline.
 */
#include "Platform/Debug.h"

#include <cstdio>
#include <string>

#include "Platform/Text.h"

namespace plat {

void DebugOutput(const char* text) {
  std::string utf8 = Cp932ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

}  // namespace plat
