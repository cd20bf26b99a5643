// The least data folder the program starts with: the two cursor files, the
// logo's and title's pictures, the dialogs', tray's and backlog's art in
// "wnd.arc", the label database and the variable
// information, a story of one file, and the sound packs every start opens
// (the silent stream, the system sounds, the title's music and call).
#pragma once
#include <string>

namespace fixture {

// The story's text form (the assembler's), ending in a blank line; the
// variables the screens read are declared.
std::string MinimalStorySource();
// The silent stream, the six system sounds, sixteen pieces of music and the
// two title calls (short tones).
bool WriteStartSounds(const std::string& folder);
// Writes the cursors and the assembled story under folder (HD); false with
// the reason in *error.
bool WriteStartData(const std::string& folder, std::string* error = nullptr,
                    const std::string& source = MinimalStorySource());

}  // namespace fixture
