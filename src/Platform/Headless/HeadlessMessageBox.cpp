// Headless message boxes: answers come from KELMAR_MSGBOX_ANSWERS (a comma
// list of ok, cancel, yes, no or button numbers, used in order; the default
// button once it runs out), and every box is appended to KELMAR_MSGBOX_LOG.
// Text entries take their answers from KELMAR_TEXT_ANSWERS: a '|' list of
// UTF-8 texts used in order, "!cancel" for a cancelled entry; once it runs
// out the entry is confirmed with its initial text.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Backend.h"
#include "Platform/Headless/HeadlessDrivers.h"
#include "Platform/MessageBox.h"
#include "Platform/Text.h"

namespace plat {
namespace {

// The next token of the answer list, or empty when the list is used up.
std::string NextAnswer(size_t& next) {
  const char* list = GetControl("KELMAR_MSGBOX_ANSWERS");
  if (!list) return {};
  std::optional<std::string> entry = ListEntry(list, ',', next);
  if (!entry) return {};
  ++next;
  return *entry;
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

class ScriptedMessageBox final : public MessageBoxDriver {
 public:
  int Show(WindowHandle, const char* text, const char* caption, uint32_t style) override {
    int answer;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      answer = ParseAnswer(NextAnswer(m_nextAnswer), style);
      if (const char* path = GetControl("KELMAR_MSGBOX_LOG")) {
        if (FILE* f = std::fopen(path, "ab")) {
          std::string line = Escape(caption) + "\t" + std::to_string(style) + "\t" + std::to_string(answer) + "\t" +
                             Escape(StripHostMarks(text).c_str()) + "\n";
          std::fwrite(line.data(), 1, line.size(), f);
          std::fclose(f);
        }
      }
    }
    std::fprintf(stderr, "[message box] %s: %s -> %d\n", Cp932ToUtf8(caption).c_str(), Cp932ToUtf8(text).c_str(), answer);
    return answer;
  }

  bool AskText(WindowHandle, const TextRequest& request, std::string* text) override {
    bool ok = true;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const char* list = GetControl("KELMAR_TEXT_ANSWERS");
      if (std::optional<std::string> answer = list ? ListEntry(list, '|', m_nextText) : std::nullopt) {
        ++m_nextText;
        if (*answer == "!cancel") ok = false;
        else *text = Utf8ToCp932(answer->c_str());
      }
    }
    std::fprintf(stderr, "[text entry] %s: %s -> %s\n", Cp932ToUtf8(request.caption).c_str(),
                 Cp932ToUtf8(request.prompt).c_str(), ok ? Cp932ToUtf8(text->c_str()).c_str() : "(cancelled)");
    return ok;
  }

 private:
  std::mutex m_mutex;
  size_t m_nextAnswer = 0;
  size_t m_nextText = 0;
};

}  // namespace

namespace headless {
std::unique_ptr<MessageBoxDriver> MakeMessageBoxDriver() { return std::make_unique<ScriptedMessageBox>(); }
}  // namespace headless

}  // namespace plat
