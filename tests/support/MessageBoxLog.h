// The headless message-box record (KELMAR_MSGBOX_LOG): one line per box,
// "caption<TAB>style<TAB>answer<TAB>text" with '\', newline and tab escaped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ShownBox {
  std::string caption;
  uint32_t style = 0;
  int answer = 0;
  std::string text;
};

std::vector<ShownBox> ReadMessageBoxLog(const std::string& path);

}  // namespace testsupport
