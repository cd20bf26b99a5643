// What start-up makes for the whole run besides the subsystems' own state:
// the picture cache, the cursor table, the debug line list, the sound output
// with the silent stream, and what the steps found (new settings, a new
// global save). Held by the engine context; released by the shut-down.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Game/SoundControl/SoundSettings.h"
#include "LibApp/Types.h"
#include "LibDx/SoundOutput.h"
#include "LibGame/DataCache.h"
#include "Platform/Cursor.h"

// Start-up creates it and shut-down frees it; nothing else uses it.
class DebugLineList {
 public:
  std::vector<std::string> m_lines;
  u32 m_maxLines = 20;
  u32 m_maxAge = 10000;
  u32 m_lineHeight = 16;
  u32 m_width = 160;
};

struct StartupState {
  DataCache m_pictureCache;
  bool m_codecs = false;
  bool m_settingsNew = false;
  bool m_globalSaveNew = false;
  // 0 the arrow, 1 the program's own (the arrow here), 2 and 3 the files.
  plat::CursorId m_cursors[4] = {};
  std::unique_ptr<DebugLineList> m_debugLines;
  std::unique_ptr<SoundOutput> m_soundOutput;
  SystemInfSoundSettings m_soundSettings;
  std::unique_ptr<StreamPlayer> m_silent;
  bool m_soundDevice = false;
};

StartupState& GetStartupState();

void CreateDebugLineList();
void FreeDebugLineList();
DebugLineList* GetDebugLineList();
