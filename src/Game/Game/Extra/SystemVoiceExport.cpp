/*
 * Turns a speaker and clip number into names, paths and pack entries, and writes the chosen clip
 * to disk. ExportClip checks the numbers, makes the target folder and lets a COV decode the entry;
 * SetEventSoundRegistry then stores the finished file's path under a desktop event. Both want a
 * full path, which comes from BuildWssPath or from a bare name completed by BrowseSaveFolder.
 * Names are put together in CP932 and converted to UTF-8 before they serve as paths.
 */
#include "Game/Game/Extra/SystemVoiceExport.h"

#include <cstdio>

#include "Game/AppGlobals.h"
#include "LibApp/Trace.h"
#include "LibDx/OV.h"
#include "Platform/EventSounds.h"
#include "Platform/File.h"
#include "Platform/FolderChooser.h"
#include "Platform/Text.h"

namespace {

// Game text is CP932; the names of files on the host are UTF-8.
const char* const kSpeakerNames[kSystemVoiceSpeakers] = {"haru", "sou", "mio", "ren"};
// Indexed by clip. The first eight stand in the same order as kEventNames, so a title and its
// event share one index; a change to one table has to be made in the other.
const char* const kClipTitles[kSystemVoiceClips] = {
    "「ウィンドウズ起動」",       "「ウィンドウズ終了」", "「アプリケーション起動」", "「アプリケーション終了」",
    "「アプリケーションエラー」", "「システムエラー」",   "「ゴミ箱を空に」",         "「新着メールの通知」",
    "「メッセージ着信」",         "「目覚まし」",         "「おはよう」",             "「いってらっしゃい」",
    "「おかえりなさい」",         "「おやすみ」"};
const char kEventNames[kSystemVoiceEvents][64] = {".Default\\SystemStart", ".Default\\SystemExit",
                                                  ".Default\\Open",        ".Default\\Close",
                                                  ".Default\\AppGPFault",  ".Default\\SystemHand",
                                                  "Explorer\\EmptyRecycleBin", ".Default\\MailBeep"};

// Both ranges matter: clip 14 of speaker 0 would give entry 14, which is clip 0 of speaker 1.
bool ValidClip(i32 speaker, i32 clip) {
  return speaker >= 0 && speaker < kSystemVoiceSpeakers && clip >= 0 && clip < kSystemVoiceClips;
}

// Where the file name starts (after the last separator of either kind).
size_t NameStart(const std::string& path) {
  // Works on UTF-8, where a backslash byte is a real separator. In CP932 it can be the second byte
  // of a character.
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// An empty string for a bad number keeps SystemVoiceFileName from building a string out of null.
const char* SystemVoiceSpeakerName(i32 speaker) {
  return speaker >= 0 && speaker < kSystemVoiceSpeakers ? kSpeakerNames[speaker] : "";
}

const char* SystemVoiceClipTitle(i32 clip) { return clip >= 0 && clip < kSystemVoiceClips ? kClipTitles[clip] : ""; }

const char* SystemVoiceEventName(i32 clip) {
  return clip >= 0 && clip < kSystemVoiceEvents ? kEventNames[clip] : nullptr;
}

std::string SystemVoiceFileName(i32 speaker, i32 clip) {
  // Speaker 0 with clip 10 gives "haru-「おはよう」.wav".
  return plat::Cp932ToUtf8((std::string(SystemVoiceSpeakerName(speaker)) + "-" + SystemVoiceClipTitle(clip) + ".wav").c_str());
}

bool BuildWssPath(std::string* out, i32 speaker, i32 clip) {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  // One negative number is enough to select the pack; callers pass -1, -1 for it. No separator is
  // added after either folder, so both have to end in one.
  if (speaker >= 0 && clip >= 0)
    *out = std::string(InstallFolder()) + plat::Cp932ToUtf8("システムボイス\\") + SystemVoiceFileName(speaker, clip);
  else
    *out = std::string(DataFolder()) + "wss.bin";
  return true;
}

bool BrowseSaveFolder(std::string* path) {
  if (!path) return false;
  // Drops any folder part, so the result depends on the chosen folder and the name alone.
  const std::string name = path->substr(NameStart(*path));
  const std::string nameCp932 = plat::Utf8ToCp932(name.c_str());
  // A dot cannot be the second byte of a CP932 character, so this search finds a real one.
  const size_t dot = nameCp932.rfind('.');
  const std::string base = dot == std::string::npos ? nameCp932 : nameCp932.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : nameCp932.substr(dot);
  char title[512];
  std::snprintf(title, sizeof title, "[%s%s] を\r\n保存する位置を指定してください", base.c_str(), ext.c_str());
  std::string folder;
  if (!plat::ChooseFolder(MainWindow(), title, nameCp932.c_str(), &folder)) {
    path->clear();
    return false;
  }
  // Adds a separator only where the folder lacks one, as the root of a drive does not. back()
  // needs the folder to be non-empty after a successful choice.
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  *path = folder + name;
  return true;
}

bool MakeFolderPath(const std::string& folder) {
  // Each prefix up to a separator from the root down; a folder that exists
  // already is passed, one that cannot be made ends the walk.
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.empty()) return false;
  // "C:\a\b" is tried as "C:", "C:\a" and "C:\a\b"; i == size stands for the end of the last part.
  // Starting at 1 skips a leading separator, which would give an empty prefix.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (plat::IsFolder(prefix.c_str())) continue;
    // The second test accepts a folder that appeared between the first test and the attempt to
    // make it.
    if (!plat::MakeFolder(prefix.c_str()) && !plat::IsFolder(prefix.c_str())) return false;
  }
  return true;
}

bool ExportClip(const std::string& wavPath, i32 speaker, i32 clip) {
  if (wavPath.empty() || !ValidClip(speaker, clip)) {
    TRACE_ERROR();
    return false;
  }
  const size_t nameStart = NameStart(wavPath);
  // A bare file name has no folder part, so nothing is made for it.
  if (nameStart > 0 && !MakeFolderPath(wavPath.substr(0, nameStart))) {
    TRACE_ERROR();
    return false;
  }
  std::string pack;
  BuildWssPath(&pack, -1, -1);
  // The file is decoded straight from the pack: no sound device is needed.
  COV player;
  // Entries run from 0 to 3 * 14 + 13 = 55. The player is local, so a clip playing on the page
  // goes on undisturbed.
  if (player.ExportWave(wavPath.c_str(), pack.c_str(), static_cast<u32>(speaker * kSystemVoiceClips + clip)) != 0) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SetEventSoundRegistry(i32 event, const std::string& wavPath) {
  const char* name = SystemVoiceEventName(event);
  if (!name) return false;
  char key[256];
  // Event 6 gives "AppEvents\Schemes\Apps\Explorer\EmptyRecycleBin\.current".
  std::snprintf(key, sizeof key, "AppEvents\\Schemes\\Apps\\%s\\.current", name);
  // The scheme names the file as the host does.
  const std::string host = plat::ResolvePath(wavPath.c_str());
  // The length counts the terminating zero, as registry strings do.
  return plat::GetEventSoundStore().SetDefaultString(key, host.c_str(), static_cast<u32>(host.size() + 1));
}
