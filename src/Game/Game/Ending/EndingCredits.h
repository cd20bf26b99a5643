// The staff roll's script: credit records (lines, picture changes, waits)
// and the background pictures each ending shows in its turn.
#pragma once
#include <vector>

#include "LibApp/Types.h"

enum CreditKind : u32 {
  kCreditName = 0,
  kCreditHeading = 1,
  kCreditShowPicture = 2,
  kCreditHidePicture = 3,
  kCreditWaitPictures = 4,
  kCreditWaitTime = 5,
  kCreditWaiting = 6,  // a timed wait under way (the current record only)
  kCreditWaitLines = 7,
  kCreditEnd = 8,
};

struct CreditRecord {
  u32 kind = kCreditEnd;
  u32 value = 0;      // milliseconds of a timed wait
  u32 pictureId = 0;  // background picture of a show-picture record
  const char* text = nullptr;
  u32 spare = 0;      // the start of a timed wait under way
};

constexpr u32 kEndingCount = 3;
constexpr u32 kEndingPictures = 17;

// The built-in roll; its show-picture records carry no picture yet.
const std::vector<CreditRecord>& BuiltInCredits();
// The roll's pictures for an ending (0 to 2; others count as 0), in order.
const u32* EndingPictureIds(u32 ending);
