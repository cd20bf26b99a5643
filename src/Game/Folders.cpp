// The executable's folder, the save folder and folder creation.
#include <cstdio>
#include <cstring>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WinMain.h"
#include "LibApp/ErrorReport.h"
#include "Platform/Env.h"
#include "Platform/File.h"
#include "Platform/Text.h"

namespace {

// The boxes of start-up: no owner, error icon, the game title as caption,
// traced at level 1 before they are shown.
#define STARTUP_BOX(...)                                                                          \
  do {                                                                                            \
    SrcPos m_pos = SRCPOS;                                                                         \
    char m_text[1025];                                                                             \
    std::snprintf(m_text, sizeof m_text, __VA_ARGS__);                                              \
    Trace(&m_pos, 1, "%s", m_text);                                                                 \
    ShowMessageBox(&m_pos, nullptr, plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s", m_text); \
  } while (0)

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool InitExeFolder() {
  std::string path = plat::ExecutablePath();
  if (path.empty()) {
    TRACE_ERROR();
    return false;
  }
  // A path the module-name buffer cannot hold is too long for every folder too.
  if (path.size() >= kModulePathSize) {
    STARTUP_BOX("%s", ProgramStrings[PS_ExePathTooLong]);
    return false;
  }
  std::memcpy(ModulePath(), path.c_str(), path.size() + 1);
  // Keep everything up to the last separator. Host paths are UTF-8, so the
  // separator is found byte by byte: a CP932 walk would take the last byte
  // of a character such as "あ" for a lead byte and swallow the '/' after it.
  size_t slash = path.find_last_of("\\/");
  size_t length = slash == std::string::npos ? 0 : slash + 1;
  if (length >= kFolderMaxLength) {
    STARTUP_BOX("%s", ProgramStrings[PS_ExePathTooLong]);
    return false;
  }
  std::memcpy(ExeFolder(), ModulePath(), length);
  ExeFolder()[length] = 0;
  return true;
}

bool InitSaveFolder() {
  std::string path;
  if (SystemInf::IsMultiUser()) {
    std::string appData = plat::GetAppDataFolder();
    if (appData.empty()) {
      TRACE_ERROR();
      return false;
    }
    path = appData + ProgramStrings[PS_MultiUserSaveSub];
  } else {
    path = std::string(InstallFolder()) + ProgramStrings[PS_SingleUserSaveSub];
  }
  if (path.size() >= kFolderMaxLength) {
    STARTUP_BOX("%s", ProgramStrings[PS_SavePathTooLong]);
    return false;
  }
  std::memcpy(SaveFolder(), path.c_str(), path.size() + 1);
  return true;
}

bool CreateSaveFolder() {
  if (!plat::IsFolder(InstallFolder())) {
    STARTUP_BOX(ProgramStrings[PS_InstallFolderMissing], plat::HostText(InstallFolder()).c_str());
    return false;
  }
  std::string path = SaveFolder();
  if (!path.empty()) path.pop_back();  // its trailing separator
  SrcPos pos = SRCPOS;
  if (plat::FileExists(path.c_str())) {
    if (plat::IsFolder(path.c_str())) {
      Trace(&pos, 1, "セーブフォルダは存在。\n");
      return true;
    }
    STARTUP_BOX(ProgramStrings[PS_SaveFolderIsFile], plat::HostText(path.c_str()).c_str());
    return false;
  }
  Trace(&pos, 1, "セーブフォルダを作成。\n");
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    if (!plat::MakeFolder(path.c_str())) return false;
  } else if (!CreateFolderPath(path.c_str())) {
    STARTUP_BOX(ProgramStrings[PS_SaveFolderCreateFailed], plat::HostText(path.c_str()).c_str());
    return false;
  }
  pos = SRCPOS;
  Trace(&pos, 1, "セーブフォルダ作成完了。\n");
  return true;
}

bool CreateFolderPath(const char* path) {
  if (!path || !*path) return true;
  std::string text = path;
  // Byte by byte: the path is a host path (UTF-8), see InitExeFolder.
  for (const char* p = text.c_str();; ++p) {
    if (*p != 0 && !IsSeparator(*p)) continue;
    size_t length = static_cast<size_t>(p - text.c_str());
    if (length > 0) {
      std::string prefix = text.substr(0, length);
      if (!plat::FileExists(prefix.c_str())) {
        if (!plat::MakeFolder(prefix.c_str())) {
          STARTUP_BOX(ProgramStrings[PS_FolderCreateFailed], plat::GetLastFileError(), plat::HostText(prefix.c_str()).c_str());
          return false;
        }
      } else if (!plat::IsFolder(prefix.c_str())) {
        STARTUP_BOX(ProgramStrings[PS_FolderIsFile], plat::HostText(prefix.c_str()).c_str());
        return false;
      }
    }
    if (*p == 0) return true;
  }
}
