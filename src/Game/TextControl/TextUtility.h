// Small text helpers of the scenario commands, the message text and the
// dialogs: stored text records out of scenario data, the hero-name
// placeholders, replacement copies and character counts.
#pragma once
#include "LibApp/Types.h"

// The first and second part of the hero's name in a text.
inline constexpr char kHeroName1Placeholder[] = "●●●";
inline constexpr char kHeroName2Placeholder[] = "■■■";
constexpr u32 kExpandedTextSize = 1025;

// Copies count records {u32 length, length bytes} from src (srcSize bytes)
// into dest, unscrambling every text byte; with terminate each record's text
// is followed by a zero byte. A record that does not fit the space left in
// dest, or runs past src, traces and stops the copy (false).
bool UnscrambleTextRecords(void* dest, u32 destSize, const void* src, u32 srcSize, u32 count, bool terminate);

// dest (kExpandedTextSize bytes) receives the first length bytes of text (at
// most 1024) with the placeholders replaced by the two name parts.
void ExpandNamePlaceholders(char* dest, const char* text, i32 length, const char* namePart1, const char* namePart2);

struct ReplacePair {
  const char* find;
  const char* replace;
};
// The copy of src with every pair's find string replaced, in at most size - 1
// bytes plus the terminating zero; characters are never cut.
void ReplaceStrings(char* dest, i32 size, const char* src, const ReplacePair* pairs, i32 count);

// Characters in length bytes of text (a lead byte without its trail is one).
i32 CountChars(const char* text, i32 length);

// The first occurrence of find in text that starts on a character boundary, or null.
const char* FindString(const char* text, const char* find);
