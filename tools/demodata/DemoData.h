// The demo game's data, drawn and written at build time.
// Each topic file (WindowArt.cpp, StageArt.cpp, ...) registers one builder with
// DEMO_BUILDER; main runs every builder into the install folder in name order.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LibApp/Types.h"
#include "support/VarcWriter.h"

namespace demo {

// A 32-bit picture being drawn: 0xAARRGGBB, rows top to bottom.
class Canvas {
 public:
  Canvas(int width, int height, u32 argb = 0);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  u32& At(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
  u32 At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
  // Clipped to the canvas.
  void FillRect(int x, int y, int w, int h, u32 argb);
  void FrameRect(int x, int y, int w, int h, int thickness, u32 argb);
  void VerticalGradient(int x, int y, int w, int h, u32 top, u32 bottom);
  void FillCircle(int cx, int cy, int radius, u32 argb);
  // Copies another canvas in (no blending), clipped.
  void Paste(const Canvas& source, int x, int y);
  // RGBA (colour type 6) or RGB (2) PNG stream.
  std::vector<u8> Png(bool alpha = true) const;

 private:
  int m_width, m_height;
  std::vector<u32> m_pixels;
};

// One GAF4 picture file holding the frames in order (one PNG picture chunk each).
std::vector<u8> Gaf4Picture(const std::string& fileName, const std::vector<Canvas>& frames, bool alpha = true);

// The staff roll's pictures that lie in background bank `file` (bg000N.4ag),
// put in their frames; the bank grows to reach them.
void AddEndingBackgrounds(std::vector<Canvas>& bank, u32 file);

// Where the builders write: the install folder's two data folders.
class Output {
 public:
  Output(std::filesystem::path sourceFolder, std::filesystem::path installFolder);
  // demo/ in the source tree (scenario and definition sources).
  const std::filesystem::path& Source() const { return m_source; }
  std::filesystem::path HardDisk() const { return m_install / "HD"; }
  std::filesystem::path Disc() const { return m_install / "CD"; }
  // Writes a file under the install folder ("HD/wnd.arc"); creates folders; false on failure.
  bool Write(const std::string& relative, const std::vector<u8>& bytes);
  bool WriteArchive(const std::string& relative, std::vector<fixture::VarcEntry> entries);
  // Adds an entry to an archive that several builders fill ("HD/wnd.arc");
  // every such archive is written once all builders have run.
  void AddToArchive(const std::string& relative, const std::string& name, std::vector<u8> bytes);
  void WritePendingArchives();
  // Reports a failure; main's exit status becomes non-zero.
  void Fail(const std::string& message);
  bool Failed() const { return m_failed; }

 private:
  std::filesystem::path m_source, m_install;
  bool m_failed = false;
  std::map<std::string, std::vector<fixture::VarcEntry>> m_pendingArchives;
};

using BuildFunction = void (*)(Output&);
struct BuilderRegistration {
  BuilderRegistration(const char* name, BuildFunction build);
};
struct Builder {
  std::string name;
  BuildFunction build;
};
std::vector<Builder>& Builders();

}  // namespace demo

#define DEMO_BUILDER(name, function) static demo::BuilderRegistration s_demoBuilder_##function(name, function)
