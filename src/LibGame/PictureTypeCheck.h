// The check that a picture belongs to this game: its type name is the
// game's own picture key name or the generic one.
#pragma once

// The type name the game's own pictures carry; assigned once at start-up.
void SetPictureKeyName(const char* name);

// True for the picture key name and for "generic"; otherwise traced, false.
bool IsPictureTypeAccepted(const char* typeName);
