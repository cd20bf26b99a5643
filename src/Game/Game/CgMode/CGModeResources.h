// The gallery mode's CG list: per character its categories, per category its
// entries, per entry the spoken comment and the CG numbers of its variations.
#pragma once
#include "LibApp/Types.h"

struct CgEntry {
  i32 commentVoice;      // -1 none
  i32 alternativeVoice;  // -1 none; played instead with the bleep setting on
  u32 cgs[16];           // the first 0 ends the list
};

struct CgCategory {
  u32 entryCount;  // at most 16, what the grid takes
  const CgEntry* entries;
};

struct CgCharacter {
  u32 categoryCount;
  const CgCategory* categories;
};

class CGModeResources {
 public:
  static constexpr u32 kCharacterCount = 5;
  static constexpr u32 kMaxImages = 16;

  // Null for a character above 4.
  static const CgCharacter* GetCharaCgs(u32 character);
  static u32 GetImageCount(const CgEntry* entry);
  static bool IsEntryOpened(const CgEntry* entry);
  static bool IsEntryNew(const CgEntry* entry);
  static bool IsImageNew(const CgEntry* entry, u32 image);
  static bool SetImageViewed(const CgEntry* entry, u32 image);
};
