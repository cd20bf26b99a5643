// Headless message boxes: answers come from KELMAR_MSGBOX_ANSWERS (a comma
// list of ok, cancel, yes, no or button numbers, used in order; the default
// button once it runs out), and every box is appended to KELMAR_MSGBOX_LOG.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Platform/Backend.h"
#include "Platform/BackendInternal.h"

namespace plat {
namespace {

std::mutex g_mutex;
size_t g_nextAnswer = 0;

// The next token of the answer list, or empty when the list is used up.
std::string NextAnswer() {
  const char* list = GetControl("KELMAR_MSGBOX_ANSWERS");
  if (!list) return {};
  std::string all = list;
  size_t index = 0, pos = 0;
  while (pos <= all.size()) {
    size_t comma = all.find(',', pos);
    if (comma == std::string::npos) comma = all.size();
    if (index == g_nextAnswer) {
      ++g_nextAnswer;
      return all.substr(pos, comma - pos);
    }
    ++index;
    pos = comma + 1;
  }
  return {};
}

int ParseAnswer(const std::string& token, uint32_t style) {
  if (token.empty()) return DefaultButton(style);
  if (::strcasecmp(token.c_str(), "ok") == 0) return IDOK;
  if (::strcasecmp(token.c_str(), "cancel") == 0) return IDCANCEL;
  if (::strcasecmp(token.c_str(), "yes") == 0) return IDYES;
  if (::strcasecmp(token.c_str(), "no") == 0) return IDNO;
  char* end = nullptr;
  long n = std::strtol(token.c_str(), &end, 10);
  return (end && *end == 0 && n > 0) ? static_cast<int>(n) : DefaultButton(style);
}

// One line per box; the text keeps its own bytes, with '\', newline and tab escaped.
std::string Escape(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += *p; break;
    }
  }
  return out;
}

}  // namespace

int HeadlessMessageBox(const char* text, const char* caption, uint32_t style) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int answer = ParseAnswer(NextAnswer(), style);
  if (const char* path = GetControl("KELMAR_MSGBOX_LOG")) {
    if (FILE* f = std::fopen(path, "ab")) {
      std::string line = Escape(caption) + "\t" + std::to_string(style) + "\t" + std::to_string(answer) + "\t" +
                         Escape(text) + "\n";
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
  return answer;
}

void ResetMessageBoxAnswers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_nextAnswer = 0;
}

}  // namespace plat
