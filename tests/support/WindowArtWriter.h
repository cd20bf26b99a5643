// The window archive's art for the screens' tests: every cell of every frame
// one solid colour that names its frame and cell, so a frame dump shows which
// look of which piece was drawn where.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"

namespace fixture {

struct CellArtFrame {
  u32 width, height;
  u32 cellWidth, cellHeight;  // cells side by side, then row after row
  u8 alpha = 255;
};

// 0x00RRGGBB of cell `cell` of frame `frame`.
u32 CellArtColour(u32 frame, u32 cell);
std::vector<u8> CellArtPicture(const std::string& fileName, const std::vector<CellArtFrame>& frames);

// The frames of the three pictures in the roles and sizes the screens use.
std::vector<CellArtFrame> TrayArtFrames();
std::vector<CellArtFrame> BackLogArtFrames();
std::vector<CellArtFrame> DialogArtFrames();
std::vector<CellArtFrame> SaveArtFrames();  // "Save.4ag" and "Load.4ag"

// "wnd.arc" holding "SysTray.4ag", "LogWnd.4ag", "MessageDialog.4ag", "Save.4ag" and "Load.4ag".
std::vector<u8> ScreenArtArchive();
// An install's "wnd.arc": those five pictures and the title's "title.4ag",
// written as folder/wnd.arc (the folder made as needed), which is what the
// program needs of it to start. The entry named by leaveOut is not written;
// the one named by damage has one byte of its last frame's compressed
// picture data flipped (its PNG chunk's CRC no longer matches).
bool WriteScreenArt(const std::string& folder, const std::string& leaveOut = "", const std::string& damage = "");
// That picture: CellArtPicture with the byte flipped.
std::vector<u8> DamagedCellArtPicture(const std::string& fileName, const std::vector<CellArtFrame>& frames);

}  // namespace fixture
