/*
 * Turns the message-box record back into ShownBox values. ReadMessageBoxLog splits the text into
 * lines and tab-separated fields first and unescapes afterwards, so an escaped tab or newline
 * can't be taken for a separator.
 */
#include "support/MessageBoxLog.h"

#include <cstdlib>

#include "support/TempDir.h"

namespace testsupport {
namespace {

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the end is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    // Any other escaped character stands for itself, which also turns a doubled backslash into
    // one.
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

}  // namespace

std::vector<ShownBox> ReadMessageBoxLog(const std::string& path) {
  std::vector<ShownBox> out;
  std::string all = ReadText(path);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    size_t t1 = line.find('\t');
    // A missing tab passes npos on to t3, so one test skips lines with fewer than three tabs.
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
    if (t3 == std::string::npos) continue;
    ShownBox box;
    box.caption = Unescape(line.substr(0, t1));
    box.style = static_cast<uint32_t>(std::strtoul(line.substr(t1 + 1, t2 - t1 - 1).c_str(), nullptr, 10));
    box.answer = std::atoi(line.substr(t2 + 1, t3 - t2 - 1).c_str());
    box.text = Unescape(line.substr(t3 + 1));
    out.push_back(box);
  }
  return out;
}

}  // namespace testsupport
