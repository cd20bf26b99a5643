/*
 * Paints cell pictures, packs them into Gaf4 files and gathers those into the window archive. The
 * frame lists give only sizes, cell grids and alpha; the colour of a pixel follows from its frame
 * and cell number, so a test can compute what it should see. For failure tests, one picture can be
 * damaged or left out before the archive is built, which leaves the archive's own structure
 * consistent.
 */
#include "support/WindowArtWriter.h"

#include <filesystem>
#include <fstream>

#include "LibGaf/GafFormat.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/TitleArtWriter.h"
#include "support/VarcWriter.h"

namespace fixture {

// Frame 2, cell 3 gives red 86, green 171 and blue 163, or 0x56ABA3. Blue may drop below zero, but
// unsigned wrap-around and the mask keep it in a byte: frame 20, cell 0 gives 236.
u32 CellArtColour(u32 frame, u32 cell) {
  const u32 r = (40 + frame * 23) & 0xFF, g = (60 + cell * 37) & 0xFF, b = (200 - frame * 11 - cell * 5) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

namespace {

Gaf4Layout CellArtLayout(const std::string& fileName, const std::vector<CellArtFrame>& frames) {
  Gaf4Shape shape;
  shape.fileName = fileName;
  shape.typeName = gaf::kPictureKeyName;
  for (u32 f = 0; f < frames.size(); ++f) {
    const CellArtFrame& art = frames[f];
    PngShape png;
    png.width = art.width;
    png.height = art.height;
    png.colorType = 6;
    png.samples.resize(static_cast<size_t>(art.width) * art.height * 4);
    // Rounded up, so a partial last column still gets its own number: width 100 with cells of 30
    // makes four columns. A cell width of 0 means a single column.
    const u32 across = art.cellWidth ? (art.width + art.cellWidth - 1) / art.cellWidth : 1;
    for (u32 y = 0; y < art.height; ++y)
      for (u32 x = 0; x < art.width; ++x) {
        // Cells count along a row, then down. In a 400x120 frame with 40x30 cells, pixel (85, 35)
        // is in row 1, column 2, so cell 12.
        const u32 cell = (art.cellHeight ? y / art.cellHeight : 0) * across + (art.cellWidth ? x / art.cellWidth : 0);
        const u32 c = CellArtColour(f, cell);
        u8* p = &png.samples[(static_cast<size_t>(y) * art.width + x) * 4];
        p[0] = static_cast<u8>(c >> 16);
        p[1] = static_cast<u8>(c >> 8);
        p[2] = static_cast<u8>(c);
        p[3] = art.alpha;
      }
    shape.frames.push_back(Gaf4Frame{{PictChunk(EncodePng(png))}, "DSET", {}, false});
  }
  return BuildGaf4(shape);
}

}  // namespace

std::vector<u8> CellArtPicture(const std::string& fileName, const std::vector<CellArtFrame>& frames) {
  return CellArtLayout(fileName, frames).bytes;
}

// Needs at least one frame, since the last frame's offset is read.
std::vector<u8> DamagedCellArtPicture(const std::string& fileName, const std::vector<CellArtFrame>& frames) {
  Gaf4Layout layout = CellArtLayout(fileName, frames);
  // The last frame's record (10 bytes), its picture chunk's head (10) and
  // sub-header (4), the PNG signature (8), IHDR (25) and IDAT's length and
  // type (8): the byte after them is the second of the compressed data.
  const size_t at = layout.frameOffsets.back() + 10 + 10 + 4 + 8 + 25 + 8 + 1;
  // Flips a single bit 66 bytes past the start of the last frame's record; sizes and offsets stay
  // as they were.
  if (at < layout.bytes.size()) layout.bytes[at] ^= 0x10;
  return layout.bytes;
}

std::vector<CellArtFrame> TrayArtFrames() {
  std::vector<CellArtFrame> f = {{360, 32, 360, 32}, {360, 32, 360, 32}};
  // Frames 2 to 7 each hold four cells of 40x24 side by side; with the one after them the tray has
  // nine frames.
  for (u32 i = 2; i <= 7; ++i) f.push_back({160, 24, 40, 24});
  f.push_back({80, 20, 20, 20});
  return f;
}

std::vector<CellArtFrame> BackLogArtFrames() {
  // The window frame is see-through, so the snapshot behind it shows.
  return {{800, 600, 800, 600}, {800, 600, 800, 600, 0}, {54, 508, 18, 508},
          {54, 22, 18, 22},     {54, 22, 18, 22},     {156, 28, 52, 28}};
}

std::vector<CellArtFrame> DialogArtFrames() {
  // Frames 2 and 3 stack four cells of 44 rows; the last frame is a grid of two columns by three
  // rows.
  return {{800, 144, 800, 144}, {800, 144, 800, 144}, {100, 176, 100, 44}, {100, 176, 100, 44}, {388, 48, 194, 16}};
}

std::vector<CellArtFrame> SaveArtFrames() {
  // Highlight, page marker, panel, panel overlay (see-through), then the
  // buttons with their four looks one below the other, the marks and the
  // preview placeholder.
  return {{380, 90, 380, 90, 128}, {56, 46, 56, 46},  {800, 600, 800, 600}, {800, 600, 800, 600, 0},
          {54, 104, 54, 26},       {72, 104, 72, 26}, {400, 120, 40, 30},   {50, 104, 50, 26},
          {380, 360, 380, 90},     {24, 16, 24, 16},  {16, 16, 16, 16},     {400, 300, 400, 300}};
}
namespace {
std::vector<VarcEntry> ScreenArtEntries() {
  return {{"SysTray.4ag", CellArtPicture("SysTray.4ag", TrayArtFrames())},
          {"LogWnd.4ag", CellArtPicture("LogWnd.4ag", BackLogArtFrames())},
          {"MessageDialog.4ag", CellArtPicture("MessageDialog.4ag", DialogArtFrames())},
          {"Save.4ag", CellArtPicture("Save.4ag", SaveArtFrames())},
          {"Load.4ag", CellArtPicture("Load.4ag", SaveArtFrames())}};
}
}  // namespace

// Built in memory from the five screen pictures, without the title's.
std::vector<u8> ScreenArtArchive() { return BuildVarc(ScreenArtEntries()).bytes; }

bool WriteScreenArt(const std::string& folder, const std::string& leaveOut, const std::string& damage) {
  std::error_code error;
  // The error is not looked at here: if the folder could not be made, opening the file below fails
  // and the result is false.
  std::filesystem::create_directories(folder, error);
  std::vector<VarcEntry> entries = ScreenArtEntries();
  for (VarcEntry& e : entries) {
    // The name must match exactly, including case.
    if (e.name != damage) continue;
    const std::vector<CellArtFrame> frames =
        e.name == "LogWnd.4ag"    ? BackLogArtFrames()
        : e.name == "SysTray.4ag" ? TrayArtFrames()
        : e.name == "MessageDialog.4ag" ? DialogArtFrames()
                                  : SaveArtFrames();
    // Replaced before the archive is built, so the sizes and offsets there fit the damaged
    // picture.
    e.data = DamagedCellArtPicture(e.name, frames);
  }
  // Added after the damage loop and before the removal, so "title.4ag" can be left out but not
  // damaged.
  entries.push_back({"title.4ag", TitlePictureFile()});
  std::erase_if(entries, [&](const VarcEntry& e) { return e.name == leaveOut; });
  // BuildVarc sorts the entries by name, so the order in which they were added does not matter.
  const std::vector<u8> bytes = BuildVarc(entries).bytes;
  std::ofstream out(std::filesystem::path(folder) / "wnd.arc", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace fixture
