// Varc archives (".arc"): named entries behind a checksummed header whose
// offset table is sorted by entry name, case-insensitively.
#pragma once
#include "LibApp/BoundedFile.h"
#include "LibApp/Types.h"

struct VarcTime {  // SYSTEMTIME layout
  u16 year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

enum : int {
  kVarcOk = 0,
  kVarcCompareFailed = 1,
  kVarcShortRead = 4,
  kVarcOpenFailed = 6,
  kVarcBadArgument = 8,
  kVarcNameTooLong = 9,
  kVarcBadFormat = 10,
  kVarcBadCrc = 11,
  kVarcNotFound = 12,
  kVarcSeekFailed = 16,
};

constexpr u32 kVarcMaxEntries = 65536;
constexpr u32 kVarcMaxNameLength = 260;

// Opens entry `name` of the archive at `archive`. On success the handle is
// open, positioned at the entry's first data byte and confined to its data.
int VarcOpenEntry(BoundedFile* handle, const char* archive, const char* name, u32* count, u32* index,
                  u32* dataSize, u32* attribute, VarcTime* time);
// The same on a handle already open on a whole archive (a file or bytes in
// memory); on failure the handle is closed.
int VarcSelectEntry(BoundedFile* handle, const char* name, u32* count, u32* index, u32* dataSize, u32* attribute,
                    VarcTime* time);

// The archive order of entry names: case-insensitive, hyphens and apostrophes
// weighed only when the rest is equal, punctuation before digits before
// letters. Returns <0, 0, >0; 0 only for names equal ignoring case.
int VarcCompareNames(const char* a, const char* b);
