// The logo's and the title's pictures in their layouts: the backgrounds file
// (six frames, 800x600, each one plain colour so that a test can tell which
// one is shown) and "title.4ag" with the sixteen frames the title draws (the
// slide-in picture, the button strips of four states, the logo, the two
// opening elements), each frame a plain colour with an alpha plane.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"

namespace fixture {

// The colour (0x00RRGGBB) of background frame n of the fixture.
u32 TitleBackgroundColour(u32 frame);
// The colour of title frame n (every state row of a strip the same).
u32 TitleFrameColour(u32 frame);
// The sizes the title needs: frame 0 800x600, 1 800x900, the strips four
// states high, 13 420x160, 14 240x200, 15 540x500.
void TitleFrameSize(u32 frame, u32* width, u32* height);

std::vector<u8> BackgroundPictureFile();
std::vector<u8> TitlePictureFile();
// bg0000.4ag under folder; "title.4ag" goes into the install's "wnd.arc"
// with the screens' art (WriteScreenArt).
bool WriteBackgroundArt(const std::string& folder);

}  // namespace fixture
