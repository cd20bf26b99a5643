// The install folders in the registry: written by "/regist", read at start-up.
#include <cctype>
#include <cstring>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WinMain.h"
#include "LibApp/ErrorReport.h"
#include "Platform/Registry.h"

// Finds the option anywhere in the joined arguments and in either case, so "/REGIST" counts too.
// The pattern holds no space, so it cannot match across two arguments.
bool HasRegistOption(int argc, char** argv) {
  // The whole command line without the program's own path, lower-cased.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  // Changes only A to Z, whatever the locale; other bytes stay as they are.
  for (char& c : line)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return line.find("/regist") != std::string::npos;
}

void RegisterInstallFolders() {
  // The folder without its trailing separator, then each value adds its own.
  std::string folder(ExeFolder(), ::strnlen(ExeFolder(), 259));
  // For "C:\Game\" this leaves "C:\Game", and the values become "C:\Game\", "C:\Game\HD\" and
  // "C:\Game\CD\". A path without the separator gives the same result.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  plat::RegKey key;
  // When the key cannot be created, nothing is written and the caller is not told.
  if (key.Create(plat::RegRoot::LocalMachine, ProgramStrings[PS_RegistryKey]) != plat::kRegSuccess) return;
  std::string install = folder + "\\";
  std::string hd = folder + "\\HD\\";
  std::string cd = folder + "\\CD\\";
  // The size passed counts the terminating zero, hence the + 1 here and below.
  key.SetString(ProgramStrings[PS_RegInstall], install.c_str(), static_cast<u32>(install.size() + 1));
  key.SetString(ProgramStrings[PS_RegHd], hd.c_str(), static_cast<u32>(hd.size() + 1));
  key.SetString(ProgramStrings[PS_RegCd], cd.c_str(), static_cast<u32>(cd.size() + 1));
  key.Close();
}

// Fills the three global folder buffers straight from the registry and returns false at the first
// one that fails. Folders read before that point keep their new values. The multi-user value is
// optional, and every return after a successful open closes the key first.
bool ReadRegistry() {
  plat::RegKey key;
  u32 r = key.Open(plat::RegRoot::LocalMachine, ProgramStrings[PS_RegistryKey], plat::kKeyRead);
  if (r != plat::kRegSuccess) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "Reg key read failed.");
    TraceMessageBox(&pos, nullptr, plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s",
                    ProgramStrings[PS_RegOpenFailed]);
    ExitErrorReprot(&pos, 2, 3, r);
    return false;
  }
  struct Item {
    u32 name;
    char* folder;
    const char* failTrace;
    u32 broken;
  };
  // Each row ties a value's name to the buffer it fills and to the texts for its failure, so the
  // loop can treat all three alike.
  const Item items[] = {
      {PS_RegInstall, InstallFolder(), "Reg \"Install\" read failed.", PS_RegInstallBroken},
      {PS_RegHd, DataFolder(), "Reg \"HD\" read failed.", PS_RegHdBroken},
      {PS_RegCd, DiscFolder(), "Reg \"CD\" read failed.", PS_RegCdBroken},
  };
  for (const Item& item : items) {
    r = key.QueryString(ProgramStrings[item.name], item.folder, 260);
    if (r != plat::kRegSuccess) {
      // Leaves an empty string rather than whatever a failed read may have put in the buffer.
      item.folder[0] = 0;
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "%s", item.failTrace);
      TraceMessageBox(&pos, nullptr, plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s",
                      ProgramStrings[item.broken]);
      ExitErrorReprot(&pos, 2, 3, r);
      key.Close();
      return false;
    }
  }
  u32 multiUser = 0;
  r = key.QueryDword(ProgramStrings[PS_RegMultiUser], &multiUser);
  if (r != plat::kRegSuccess) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "キー %s 取得失敗 : r%u", ProgramStrings[PS_RegMultiUser], r);
    Trace(&pos, 1, "%s", ProgramStrings[PS_SingleUserDefault]);
    // Set again in case the failed query changed it; a missing value means single user and is no
    // error.
    multiUser = 0;
  }
  const struct {
    const char* folder;
    u32 message;
  } lengths[] = {{InstallFolder(), PS_InstallPathTooLongInstall},
                 {DiscFolder(), PS_InstallPathTooLongCd},
                 {DataFolder(), PS_InstallPathTooLongHd}};
  for (const auto& check : lengths) {
    // A folder of exactly kFolderMaxLength characters is already refused; the longest accepted is
    // one shorter.
    if (std::strlen(check.folder) >= kFolderMaxLength) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 1, "%s", ProgramStrings[check.message]);
      ShowMessageBox(&pos, nullptr, plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s",
                     ProgramStrings[check.message]);
      key.Close();
      return false;
    }
  }
  // Reached only when all folders were read and are short enough, so a failed start leaves this
  // setting untouched.
  SystemInf::SetMultiUser(multiUser != 0);
  key.Close();
  return true;
}
