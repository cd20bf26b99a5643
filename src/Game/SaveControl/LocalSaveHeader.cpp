/*
 * Reads and changes the one header inside the live save state, which GetLocalSaveHeader hands out
 * by reference, so a change is visible to the next reader at once. The text setters go through
 * CopyTextField, which cuts and terminates; play mode and file marks are range-checked before
 * anything is written. The time helpers build a 100 ns stamp from local time and add up play time
 * between two ticks.
 */
#include "Game/SaveControl/LocalSaveHeader.h"

#include <cstring>

#include "Game/SaveControl/SaveState.h"
#include "LibApp/Trace.h"
#include "Platform/Clock.h"

namespace {

bool IsLeadByte(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Days from 1601-01-01 to the civil date (proleptic Gregorian).
i64 DaysFrom1601(i64 year, i64 month, i64 day) {
  // January and February count as the end of the year before, so a leap day falls last. 1601-01-01
  // becomes year 1600, day 306: 4 * 146097 + 306 - 719468 = -134774, and adding 134774 gives 0.
  year -= month <= 2 ? 1 : 0;
  const i64 era = (year >= 0 ? year : year - 399) / 400;
  const i64 yoe = year - era * 400;
  const i64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const i64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const i64 fromEpoch = era * 146097 + doe - 719468;  // days since 1970-01-01
  return fromEpoch + 134774;
}

}  // namespace

LocalSaveHeader& GetLocalSaveHeader() { return GetSaveState().header; }

// out needs limit + 1 bytes. With limit 4, one single-byte and two double-byte characters stop at
// 3 bytes, since the second pair would need a fifth. A null text leaves an empty string, and
// memmove lets text overlap out.
u32 CopyTextField(char* out, u32 limit, const char* text, u32 length) {
  if (!out) return 0;
  u32 n = 0;
  if (text) {
    while (n < limit && n < length && text[n]) {
      if (IsLeadByte(static_cast<u8>(text[n]))) {
        // A double-byte character that does not fit whole is left out.
        if (n + 1 >= limit || n + 1 >= length || text[n + 1] == 0) break;
        n += 2;
      } else {
        ++n;
      }
    }
    std::memmove(out, text, n);
  }
  out[n] = 0;
  return n;
}

u64 CurrentLocalFileTime() {
  const plat::LocalTime t = plat::GetLocalTime();
  const i64 days = DaysFrom1601(t.year, t.month, t.day);
  const i64 ms = ((days * 24 + t.hour) * 60 + t.minute) * 60000 + static_cast<i64>(t.second) * 1000 + t.milliseconds;
  return static_cast<u64>(ms) * 10000u;
}

void StampPlayTime(LocalSaveHeader* header, u32 now) {
  if (!header) return;
  // Unsigned subtraction carries across a wrap: from 0xFFFFFFF0 to 0x10 gives 32, counted as 31.
  u32 elapsed = now - header->stampTick;
  if (now < header->stampTick) elapsed -= 1;
  header->playTime += elapsed;
  header->stampTick = now;
}

bool SetSaveTitle(const char* text, u32 length) {
  if (!text) return false;
  // The byte held back is for the terminator. A length of 0 empties the title, while a null text
  // keeps the old one.
  CopyTextField(GetLocalSaveHeader().title, kSaveTitleSize - 1, text, length);
  return true;
}

bool SetSaveComment(const char* text, u32 length) {
  if (!text) return false;
  CopyTextField(GetLocalSaveHeader().comment, kSaveCommentSize - 1, text, length);
  return true;
}

bool SetSaveModeKind(u32 mode) {
  if (mode >= 3) {
    TRACE_ERROR();
    return false;
  }
  GetLocalSaveHeader().playMode = static_cast<u8>(mode);
  return true;
}

u32 GetSaveModeKind() { return GetLocalSaveHeader().playMode; }

const char* GetSaveModeName(u32 mode) {
  switch (mode) {
    case 0: return "normal";
    case 1: return "recollect";
    case 2: return "extra";
    default: break;
  }
  TRACE_ERROR();
  return "unknown";
}

u32 GetSaveLoadPermission() {
  const u32 mode = GetLocalSaveHeader().playMode;
  return mode == kPlayModeNormal || mode == kPlayModeExtra ? 3 : 0;
}

bool SetChapterText(const char* text, u32 length) {
  if (!text) return false;
  CopyTextField(GetLocalSaveHeader().chapterText, kChapterTextSize - 1, text, length);
  return true;
}

bool GetChapterText(char* out) {
  if (!out) return false;
  std::memcpy(out, GetLocalSaveHeader().chapterText, kChapterTextSize);
  out[kChapterTextSize - 1] = 0;
  return true;
}

void SetChapterState(u32 value) { GetLocalSaveHeader().chapterState = value; }
u32 GetChapterState() { return GetLocalSaveHeader().chapterState; }

void SetChapterPosition(u32 a, u32 b) {
  GetLocalSaveHeader().chapterStart[0] = a;
  GetLocalSaveHeader().chapterStart[1] = b;
}

bool MarkScriptPosPlayed(u32 fileId) {
  if (fileId >= kFileMarkCount) return false;
  GetLocalSaveHeader().fileMarks[fileId] = 1;
  return true;
}

// The mark is one value, not a set of bits: the later of the two calls wins.
bool MarkScriptPosSeen(u32 fileId) {
  if (fileId >= kFileMarkCount) return false;
  GetLocalSaveHeader().fileMarks[fileId] = 2;
  return true;
}

u8 GetScriptPosMark(u32 fileId) { return fileId < kFileMarkCount ? GetLocalSaveHeader().fileMarks[fileId] : 0; }
