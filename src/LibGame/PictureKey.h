// Keys that unscramble GAF4 pictures, derived from names, and the check that
// a picture belongs to this game.
#pragma once
#include "LibApp/Types.h"

// The type name the game's own pictures carry; assigned once at start-up.
void SetPictureKeyName(const char* name);

// True for the picture key name and for "generic"; otherwise traced, false.
bool IsPictureTypeAccepted(const char* typeName);

// Key length (64..319) of `name`; with `key` (at least 319 bytes) also the key.
// An empty or null name has no key: 0.
u32 MakePictureKey(const char* name, u8* key);
// The file-name part of a path (after the last '\', else the last '/'),
// lower-cased, then MakePictureKey.
u32 MakePictureKeyFromPath(const char* path, u8* key);
