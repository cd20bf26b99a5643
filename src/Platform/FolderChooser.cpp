/*
 * Asks for a folder through the installed desktop dialog or, when no dialog applies, answers from
 * a stored reply. One state under one mutex holds the dialog, the reply and the record of
 * requests, and the setters and getters work on that same state.
 */
#include "Platform/FolderChooser.h"

#include <mutex>
#include <optional>

#include "Platform/Backend.h"
#include "Platform/Text.h"

namespace plat {
namespace {

struct ChooserState {
  std::mutex lock;
  FolderChooserFn desktop = nullptr;
  // No value means none was set, which lets the control supply the answer; a set but empty string
  // means cancelled and hides the control.
  std::optional<std::string> answer;
  int count = 0;
  std::string lastTitle;
};

ChooserState& State() {
  static ChooserState state;
  return state;
}

}  // namespace

void InstallFolderChooser(FolderChooserFn chooser) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().desktop = chooser;
}

void SetFolderAnswer(const char* folder) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().answer = std::string(folder ? folder : "");
}

int GetFolderChooserCount() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().count;
}

std::string GetLastFolderChooserTitle() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().lastTitle;
}

bool ChooseFolder(WindowHandle owner, const char* title, const char* initialName, std::string* folder) {
  if (!folder) return false;
  ChooserState& s = State();
  FolderChooserFn desktop = nullptr;
  std::string answer;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Counted before the outcome is known, so cancelled requests count too.
    ++s.count;
    s.lastTitle = title ? title : "";
    if (GetBackendKind() == BackendKind::Desktop) desktop = s.desktop;
    if (s.answer) {
      answer = *s.answer;
    } else if (const char* control = GetControl("KELMAR_FOLDER_ANSWER")) {
      answer = control;
    }
  }
  // The toolkit's dialog runs its own loop: no lock is held while it is up.
  if (desktop)
    return desktop(owner, Cp932ToUtf8(title ? title : "").c_str(), Cp932ToUtf8(initialName ? initialName : "").c_str(),
                   folder);
  while (answer.size() > 1 && answer.back() == '/') answer.pop_back();
  // *folder is left untouched on this path. The trimming above turns /tmp/x/ into /tmp/x but
  // leaves a lone / alone.
  if (answer.empty()) return false;
  *folder = answer;
  return true;
}

}  // namespace plat
