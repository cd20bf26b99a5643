// The save header of the live save state (times, play time, the two text
// lines of a save, per-file marks, play mode, chapter data), copied into every
// slot file, rollback entry and chapter entry; and the play's accessors on it.
#pragma once
#include "LibApp/Types.h"

class ScenarioVariable;

inline constexpr u32 kSaveTitleSize = 37;
inline constexpr u32 kSaveCommentSize = 65;
inline constexpr u32 kFileMarkCount = 120;
inline constexpr u32 kChapterTextSize = 129;
inline constexpr u32 kLocalVariableCount = 150;

enum : u8 { kPlayModeNormal = 0, kPlayModeRecollect = 1, kPlayModeExtra = 2 };

struct LocalSaveHeader {
  u64 startTime;  // FILETIME of local time
  u64 saveTime;
  u32 playTime;   // milliseconds
  u32 reserved;
  char title[kSaveTitleSize];
  char comment[kSaveCommentSize];
  u8 fileMarks[kFileMarkCount];
  u8 playMode;
  char chapterText[kChapterTextSize];
  u32 chapterStart[2];
  u32 chapterState;  // 0xFFFFFFFF when no chapter runs
  u32 stampTick;     // tick of the last play-time stamp; never written
};

// The live header (one per engine context).
LocalSaveHeader& GetLocalSaveHeader();

// Local time now as a FILETIME (100 ns since 1601-01-01).
u64 CurrentLocalFileTime();
// Adds the milliseconds since the stamp tick to the play time and moves the
// stamp to now (one millisecond less when the tick counter wrapped).
void StampPlayTime(LocalSaveHeader* header, u32 now);

bool SetSaveTitle(const char* text, u32 length);    // at most 36 bytes
bool SetSaveComment(const char* text, u32 length);  // at most 64 bytes
bool SetSaveModeKind(u32 mode);
u32 GetSaveModeKind();
const char* GetSaveModeName(u32 mode);
// 3 in play modes 0 and 2, else 0; bit 1 saving allowed, bit 2 loading.
u32 GetSaveLoadPermission();
bool SetChapterText(const char* text, u32 length);  // at most 128 bytes
bool GetChapterText(char* out);                     // 129 bytes
void SetChapterState(u32 value);
u32 GetChapterState();
void SetChapterPosition(u32 a, u32 b);
// File ids of 120 and more are refused and change nothing.
bool MarkScriptPosPlayed(u32 fileId);
bool MarkScriptPosSeen(u32 fileId);
u8 GetScriptPosMark(u32 fileId);

// Copies at most limit bytes of text (stopping at its zero or at length)
// into out and terminates it; never ends inside a double-byte character.
// Returns the bytes copied.
u32 CopyTextField(char* out, u32 limit, const char* text, u32 length);
