// The global save "Kelmar000.bin": what belongs to the player across every
// play (CG and scene marks, known characters, clear flags, the hero's name),
// both read-text tables and the global scenario variables.
#pragma once
#include <string>

#include "LibApp/Types.h"
#include "Platform/MessageBox.h"

class BoundedFile;
namespace plat {
class File;
}

inline constexpr u32 kCgBits = 384;
inline constexpr u32 kSceneBits = 608;
inline constexpr u32 kGlobalVersion = 256;
inline constexpr u32 kHeroNameSize = 7;

struct GlobalSaveRecord {
  char productId[16];
  u32 version;
  u32 reserved;
  u32 cgShown[kCgBits / 32];
  u32 cgViewed[kCgBits / 32];
  u32 sceneOpened[kSceneBits / 32];
  u32 sceneViewed[kSceneBits / 32];
  u32 knownCharacters;
  u32 clearFlags;
  char name1[kHeroNameSize];
  char name2[kHeroNameSize];
};

GlobalSaveRecord& GetGlobalSaveRecord();

// Start-up's outcome of reading the global save.
enum class GlobalSaveStart { Read, Missing, Unreadable };

class GlobalSave {
 public:
  static std::string Path();
  static bool Write();
  static bool Read();
  // The file's body from an open file, as Write and Read do.
  static bool WriteTo(plat::File& file);
  static bool ReadFrom(BoundedFile& file);
  static void SetDefaults();
  // Reads the file; when it is missing or unreadable the defaults are set, an
  // unreadable file is kept beside as "Kelmar000.bin.bak" (named in the trace)
  // and the new file is written. The caller tells the player.
  static GlobalSaveStart LoadAtStart();
  // Writes at shut-down, asking over owner whether to try again while it fails.
  static void SaveAtShutdown(plat::WindowHandle owner);

  // Bits beyond a bitmap test 0 and set nothing.
  static u32 IsCgOpened(u32 n);
  static void SetCgOpened(u32 n);
  static u32 IsCgViewed(u32 n);
  static void SetCgViewed(u32 n);
  static u32 IsSceneOpened(u32 n);
  static void SetSceneOpened(u32 n);
  static u32 IsSceneViewed(u32 n);
  static void SetSceneViewed(u32 n);
  static bool SetFlag(u32 n);   // known characters, n below 7
  static bool TestFlag(u32 n);
  static void AddClearFlags(u32 mask);
  static u32 GetClearFlags();
  static bool SetHeroName1(const char* text);
  static bool SetHeroName2(const char* text);
  static bool GetHeroName1(char* out, bool pad);  // 7 bytes
  static bool GetHeroName2(char* out, bool pad);
};
