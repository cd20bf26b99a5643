// The system voices outside the game: a clip of "wss.bin" written out as a
// WAV file, the folder the player picks for it, and a clip made the sound of
// one of the desktop's events.
#pragma once
#include <string>

#include "LibApp/Types.h"

constexpr i32 kSystemVoiceSpeakers = 4;
constexpr i32 kSystemVoiceClips = 14;
// Clips 0..7 can be event sounds.
constexpr i32 kSystemVoiceEvents = 8;

const char* SystemVoiceSpeakerName(i32 speaker);
const char* SystemVoiceClipTitle(i32 clip);
// The event's name in the sound scheme (clips 0..7), else null.
const char* SystemVoiceEventName(i32 clip);

// The clip's file in the install folder's "システムボイス\" (speaker and clip
// >= 0), else the pack "wss.bin" in the data folder. False for a null out.
bool BuildWssPath(std::string* out, i32 speaker, i32 clip);
// "<speaker>-<title>.wav".
std::string SystemVoiceFileName(i32 speaker, i32 clip);
// path holds a file name; the player picks its folder. Chosen: path becomes
// folder + '\' + name; cancelled: path becomes empty. True when not empty.
bool BrowseSaveFolder(std::string* path);
// Makes the folder and any missing parent; true when it exists afterwards.
bool MakeFolderPath(const std::string& folder);
// Writes pack entry speaker * 14 + clip as a WAV file, making its folder.
// Needs no sound device.
bool ExportClip(const std::string& wavPath, i32 speaker, i32 clip);
// Makes the WAV file the sound of event 0..7 in the user's current scheme;
// the event's key must exist already.
bool SetEventSoundRegistry(i32 event, const std::string& wavPath);
