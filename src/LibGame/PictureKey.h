// Keys that unscramble GAF4 pictures, derived from names.
#pragma once
#include "LibApp/Types.h"

// Key length (64..319) of `name`; with `key` (at least 319 bytes) also the key.
// An empty or null name has no key: 0.
u32 MakePictureKey(const char* name, u8* key);
// The file-name part of a path (after the last '\', else the last '/'),
// lower-cased, then MakePictureKey.
u32 MakePictureKeyFromPath(const char* path, u8* key);
