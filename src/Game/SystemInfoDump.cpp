/*
 * Writes two log records, one about the program and the machine and one about where the game
 * stood, as a plain sequence of numbers and counted texts. No field carries a name or tag, so a
 * reader depends on the exact order and width of the fields, and unused ones are written as well.
 * Both dumps go through the Put helpers and stop with false at the first failed write; what was
 * written before stays in the file.
 */
#include "Game/SystemInfoDump.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/MainWindow.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/Scenario/StoryCursor.h"
#include "LibApp/LogFormat.h"
#include "Platform/Backend.h"
#include "Platform/File.h"
#include "Platform/Screen.h"
#include "Platform/System.h"

namespace {

constexpr u32 kMaxDumpText = 1024;

bool PutU16(plat::File* f, u16 v) {
  // Lowest byte first whatever the processor's order: 0x1234 is written as 34 12.
  const u8 b[2] = {static_cast<u8>(v), static_cast<u8>(v >> 8)};
  return f->Write(b, 2);
}
bool PutU32(plat::File* f, u32 v) {
  const u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
  return f->Write(b, 4);
}
// The low half goes first, which keeps all eight bytes in lowest-first order.
bool PutU64(plat::File* f, u64 v) { return PutU32(f, static_cast<u32>(v)) && PutU32(f, static_cast<u32>(v >> 32)); }

// A counted text of the log: length, then the bytes scrambled.
bool PutText(plat::File* f, const std::string& text) {
  // The length is capped before it is written, so it matches the bytes that follow: a text of 1500
  // bytes is stored as 1024 and its first 1024 bytes.
  const u32 n = text.size() > kMaxDumpText ? kMaxDumpText : static_cast<u32>(text.size());
  std::string bytes(text, 0, n);
  // The same XOR restores the text. The length in front stays unscrambled.
  for (char& c : bytes) c = static_cast<char>(static_cast<u8>(c) ^ kLogScrambleByte);
  return PutU32(f, n) && (n == 0 || f->Write(bytes.data(), n));
}

std::string Numbered(u32 number, const char* name) {
  char buffer[256];
  // Number 3 with the name "x" gives "3(x)"; a result over 255 bytes is cut.
  std::snprintf(buffer, sizeof buffer, "%u(%s)", number, name);
  return buffer;
}

}  // namespace

bool SystemInfo(plat::File* f, void*) {
  // Program.
  if (!PutText(f, ProgramStrings[PS_GameTitle]) || !PutU32(f, ProgramVersion()) || !PutU32(f, 0) ||
      !PutText(f, "no info") || !PutText(f, ModulePath()))
    return false;
  // Folders.
  if (!PutText(f, InstallFolder()) || !PutText(f, DataFolder()) || !PutText(f, DiscFolder())) return false;
  // The install folder's volume.
  const plat::VolumeInfo volume = plat::GetVolumeInfo(InstallFolder());
  if (!PutU32(f, volume.driveType) || !PutText(f, volume.fileSystem) || !PutU32(f, volume.flags) ||
      !PutU64(f, volume.freeToCaller) || !PutU64(f, volume.total) || !PutU64(f, volume.totalFree))
    return false;
  // Reserved.
  if (!PutText(f, "--") || !PutU32(f, 0) || !PutText(f, "--")) return false;
  // These zeros keep the later fields in their places.
  for (int i = 0; i < 4; ++i)
    if (!PutU32(f, 0)) return false;
  // Memory.
  if (!PutU64(f, plat::GetPhysicalMemory()) || !PutU64(f, plat::GetVirtualMemory())) return false;
  // Display adapters: the one display the platform draws on.
  int width = 0, height = 0;
  plat::GetScreenSize(&width, &height);
  char description[128];
  std::snprintf(description, sizeof description, "%dx%d %u bit", width, height, plat::GetDesktopDepth());
  const char* driver = plat::GetBackendKind() == plat::BackendKind::Headless ? "headless" : "desktop";
  // The leading 1 is the number of display entries, as devices is for the sound entries further
  // down.
  if (!PutU32(f, 1) || !PutText(f, driver) || !PutText(f, description) || !PutU64(f, 0) || !PutU32(f, 0) ||
      !PutU32(f, 0) || !PutU32(f, 0) || !PutU32(f, 0))
    return false;
  // Sound devices: the mixer's output, 16-bit stereo at 44100 Hz, with volume.
  const u32 devices = plat::Sys().Audio().DeviceCount();
  // The count goes first so that a reader knows how many entries follow; with 0 there are none.
  if (!PutU32(f, devices)) return false;
  for (u32 i = 0; i < devices; ++i)
    if (!PutU16(f, 0) || !PutU16(f, 0) || !PutU32(f, 0) || !PutText(f, "software mixer") || !PutU32(f, 0x800) ||
        !PutU16(f, 2) || !PutU32(f, 0x0C))
      return false;
  return true;
}

bool ExitStateDump(plat::File* f, void*) {
  const u32 mode = GetAppMode();
  if (!PutText(f, Numbered(mode, GetAppModeName(mode))) || !PutU32(f, 0)) return false;
  // Only the low byte is written and named as the mode.
  const u32 playMode = GetSaveModeKind() & 0xFF;
  if (!PutText(f, Numbered(playMode, GetSaveModeName(playMode)))) return false;
  // Without a live scene the scenario file is not asked for and its number is written as 0.
  const bool scene = HasLiveSceneState();
  const i32 kind = GetSaveKind();
  if (!PutText(f, Numbered(static_cast<u32>(kind), GetSaveKindName(kind)))) return false;
  const ScenarioCursor& cursor = GetStoryCursor();
  // Without a command the name stays empty, so with no live scene either the field reads "0()".
  const std::string name = cursor.HasCommand() ? cursor.GetScenarioName() : std::string();
  if (!PutText(f, Numbered(scene ? static_cast<u32>(GetScenarioFile()) : 0u, name.c_str()))) return false;
  const u8* command = cursor.HasCommand() ? cursor.GetCurrentCommand() : nullptr;
  // Without a command the offset is 0 and the opcode 0xFFFFFFFF, which keeps it apart from an
  // opcode 0. The previous opcode is cut to 16 bits, so -1 is written as 0xFFFF.
  if (!PutU32(f, command ? cursor.GetCurrentOffset() : 0) ||
      !PutU32(f, command ? cursor.GetCurrentOpcode() : 0xFFFFFFFFu) ||
      !PutU32(f, static_cast<u32>(cursor.GetPreviousOpcode()) & 0xFFFF))
    return false;
  // The fixed text takes the place of the command bytes, so the record has the same number of
  // fields either way.
  if (!command) return PutText(f, "no data");
  std::string bytes;
  // Two digits, a space and the closing null fill it exactly.
  char hex[4];
  // Twelve bytes from the start of the current command make a text of 36 characters.
  for (int i = 0; i < 12; ++i) {
    std::snprintf(hex, sizeof hex, "%02x ", command[i]);
    bytes += hex;
  }
  return PutText(f, bytes);
}
