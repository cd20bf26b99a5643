/*
 * Turns pictures drawn in memory into the demo's data files. Drawing writes packed pixels into a
 * Canvas, Png reorders them into a PNG stream, and Gaf4Picture wraps a list of those into one
 * picture file. Output writes single files at once but gathers archive entries by path until
 * WritePendingArchives, which has to run after the last AddToArchive. A failed write sets a flag
 * that stays set, and later writes still go ahead. Builders enter a shared list through static
 * registration objects.
 */
#include "DemoData.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "LibGaf/GafFormat.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"

namespace demo {

Canvas::Canvas(int width, int height, u32 argb)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, argb) {}

// Overwrites pixels without blending, alpha included. The far edge is computed from the unclamped
// x and y, so x = -3 with w = 5 fills columns 0 and 1 only; an empty or negative size draws
// nothing.
void Canvas::FillRect(int x, int y, int w, int h, u32 argb) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, m_width), y1 = std::min(y + h, m_height);
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col) At(col, row) = argb;
}

// The border lies wholly inside w x h. Its corners are painted twice, which is harmless as fills
// overwrite.
void Canvas::FrameRect(int x, int y, int w, int h, int thickness, u32 argb) {
  FillRect(x, y, w, thickness, argb);
  FillRect(x, y + h - thickness, w, thickness, argb);
  FillRect(x, y, thickness, h, argb);
  FillRect(x + w - thickness, y, thickness, h, argb);
}

void Canvas::VerticalGradient(int x, int y, int w, int h, u32 top, u32 bottom) {
  for (int row = 0; row < h; ++row) {
    u32 color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      // Signed, because a channel may fall from top to bottom. Alpha is blended like the colours.
      int a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
      // Multiplying before dividing keeps the steps fine, and the last row hits `bottom` exactly.
      // The max avoids dividing by zero for a single row.
      int v = a + (b - a) * row / std::max(h - 1, 1);
      color |= static_cast<u32>(v) << shift;
    }
    FillRect(x, y + row, w, 1, color);
  }
}

void Canvas::FillCircle(int cx, int cy, int radius, u32 argb) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (dx * dx + dy * dy <= radius * radius) FillRect(cx + dx, cy + dy, 1, 1, argb);
}

// Transparent source pixels replace what lies below them too.
void Canvas::Paste(const Canvas& source, int x, int y) {
  for (int row = 0; row < source.Height(); ++row)
    for (int col = 0; col < source.Width(); ++col) {
      int tx = x + col, ty = y + row;
      if (tx >= 0 && ty >= 0 && tx < m_width && ty < m_height) At(tx, ty) = source.At(col, row);
    }
}

std::vector<u8> Canvas::Png(bool alpha) const {
  fixture::PngShape shape;
  shape.width = static_cast<u32>(m_width);
  shape.height = static_cast<u32>(m_height);
  // Without alpha the byte is dropped, so a translucent pixel comes out in its full colour.
  shape.colorType = alpha ? 6 : 2;
  shape.samples.reserve(m_pixels.size() * (alpha ? 4 : 3));
  for (u32 p : m_pixels) {
    shape.samples.push_back(static_cast<u8>(p >> 16));
    shape.samples.push_back(static_cast<u8>(p >> 8));
    shape.samples.push_back(static_cast<u8>(p));
    if (alpha) shape.samples.push_back(static_cast<u8>(p >> 24));
  }
  return fixture::EncodePng(shape);
}

std::vector<u8> Gaf4Picture(const std::string& fileName, const std::vector<Canvas>& frames, bool alpha) {
  fixture::Gaf4Shape shape;
  shape.fileName = fileName;
  shape.typeName = gaf::kPictureKeyName;
  for (const Canvas& frame : frames)
    shape.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(frame.Png(alpha))}, "DSET", {}, false});
  return fixture::BuildGaf4(shape).bytes;
}

Output::Output(std::filesystem::path sourceFolder, std::filesystem::path installFolder)
    : m_source(std::move(sourceFolder)), m_install(std::move(installFolder)) {}

bool Output::Write(const std::string& relative, const std::vector<u8>& bytes) {
  std::filesystem::path path = m_install / relative;
  // The error_code form does not throw; a folder that could not be made shows up when the file
  // fails to open.
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffer, so a late write error is caught too.
  out.close();
  if (!out) {
    Fail("cannot write " + path.string());
    return false;
  }
  return true;
}

bool Output::WriteArchive(const std::string& relative, std::vector<fixture::VarcEntry> entries) {
  return Write(relative, fixture::BuildVarc(std::move(entries)).bytes);
}

void Output::AddToArchive(const std::string& relative, const std::string& name, std::vector<u8> bytes) {
  fixture::VarcEntry entry;
  entry.name = name;
  entry.data = std::move(bytes);
  m_pendingArchives[relative].push_back(std::move(entry));
}

void Output::WritePendingArchives() {
  // The entries are moved out, hence the clear: a second call writes nothing.
  for (auto& [relative, entries] : m_pendingArchives) WriteArchive(relative, std::move(entries));
  m_pendingArchives.clear();
}

void Output::Fail(const std::string& message) {
  std::fprintf(stderr, "demodata: %s\n", message.c_str());
  m_failed = true;
}

std::vector<Builder>& Builders() {
  // Built on first call, so registrations from other files work in whatever order their statics
  // are initialized.
  static std::vector<Builder> builders;
  return builders;
}

BuilderRegistration::BuilderRegistration(const char* name, BuildFunction build) {
  Builders().push_back({name, build});
}

}  // namespace demo
