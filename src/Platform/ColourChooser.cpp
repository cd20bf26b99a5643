/*
 * Gets a colour from the installed desktop chooser or, when headless or with none installed, from
 * a scripted list used up one entry per call. ChooseColour counts the request and picks the path
 * under the lock, then shows the dialog or logs the scripted result after releasing it. The
 * chooser, the answers, the position in them and the count are one process-wide state behind that
 * lock.
 */
#include "Platform/ColourChooser.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "Platform/Backend.h"

namespace plat {
namespace {

struct ChooserState {
  std::mutex lock;
  ColourChooserFn desktop = nullptr;
  std::optional<std::string> answers;
  size_t next = 0;
  int count = 0;
};

ChooserState& State() {
  static ChooserState state;
  return state;
}

// A COLORREF has red in its lowest byte, so 0x00112233 prints as 332211.
std::string Rgb(uint32_t colourRef) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colourRef & 0xFF, (colourRef >> 8) & 0xFF, (colourRef >> 16) & 0xFF);
  return text;
}

// An RRGGBB entry as a COLORREF; nothing for anything else.
std::optional<uint32_t> ParseRgb(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  // strtoul alone would also take signs, spaces and prefixes: "0x12AB" has six characters but is
  // refused here for its x.
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const uint32_t rgb = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  // Swaps red and blue: FF8000 parses to 0xFF8000 and becomes the COLORREF 0x0080FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The next scripted entry; nothing once the list runs out.
std::optional<std::string> NextAnswer(ChooserState& s) {
  std::string all;
  // Once SetColourAnswers has been called, even with null, the environment's list is no longer
  // read.
  if (s.answers) all = *s.answers;
  else if (const char* control = GetControl("KELMAR_COLOUR_ANSWERS")) all = control;
  else return std::nullopt;
  std::optional<std::string> entry = ListEntry(all, '|', s.next);
  // An entry is used up even if ParseRgb then rejects it, so a bad entry cancels one chooser and
  // the next call goes on behind it.
  if (entry) ++s.next;
  return entry;
}

void Log(uint32_t initial, const std::optional<uint32_t>& answer) {
  const std::string line = "colour " + Rgb(initial) + " -> " + (answer ? Rgb(*answer) : std::string("cancel")) + "\n";
  std::fprintf(stderr, "[colour chooser] %s", line.c_str());
  const char* path = GetControl("KELMAR_DIALOG_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

}  // namespace

void InstallColourChooser(ColourChooserFn chooser) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().desktop = chooser;
}

void SetColourAnswers(const char* answers) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().answers = std::string(answers ? answers : "");
  State().next = 0;
}

int GetColourChooserCount() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().count;
}

bool ChooseColour(WindowHandle owner, uint32_t initial, const uint32_t (&custom)[kCustomColourCount],
                  uint32_t* chosen) {
  if (!chosen) return false;
  ChooserState& s = State();
  ColourChooserFn desktop = nullptr;
  std::optional<uint32_t> answer;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.count;
    if (GetBackendKind() == BackendKind::Desktop) desktop = s.desktop;
    if (!desktop)
      if (std::optional<std::string> entry = NextAnswer(s)) answer = ParseRgb(*entry);
  }
  // The toolkit's dialog runs its own loop: no lock is held while it is up.
  if (desktop) return desktop(owner, initial & 0xFFFFFFu, custom, kCustomColourCount, chosen);
  Log(initial & 0xFFFFFFu, answer);
  if (!answer) return false;
  *chosen = *answer;
  return true;
}

}  // namespace plat
