// Window skins for tests: a skin text compiled into "skin.dta" and the
// pictures it names in "wnd.arc", both in a temporary data folder, with
// solid or position-coded frames drawn as RGBA PNG pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileCompiler.h"
#include "LibGaf/GafFormat.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/TempDir.h"
#include "support/VarcWriter.h"

namespace windowfixture {

// 0xAARRGGBB per pixel.
struct Art {
  int width = 0, height = 0;
  std::vector<u32> pixels;
  Art(int w, int h, u32 argb) : width(w), height(h), pixels(static_cast<size_t>(w) * h, argb) {}
  u32& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  void Fill(int x, int y, int w, int h, u32 argb) {
    for (int r = y; r < y + h; ++r)
      for (int c = x; c < x + w; ++c) At(c, r) = argb;
  }
  std::vector<u8> Png() const {
    fixture::PngShape shape;
    shape.width = static_cast<u32>(width);
    shape.height = static_cast<u32>(height);
    shape.colorType = 6;
    for (u32 p : pixels) {
      shape.samples.push_back(static_cast<u8>(p >> 16));
      shape.samples.push_back(static_cast<u8>(p >> 8));
      shape.samples.push_back(static_cast<u8>(p));
      shape.samples.push_back(static_cast<u8>(p >> 24));
    }
    return fixture::EncodePng(shape);
  }
};

inline std::vector<u8> Picture(const std::string& entry, const std::vector<Art>& frames) {
  fixture::Gaf4Shape shape;
  shape.fileName = entry;
  shape.typeName = gaf::kPictureKeyName;
  for (const Art& a : frames) shape.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(a.Png())}, "DSET", {}, false});
  return fixture::BuildGaf4(shape).bytes;
}

inline bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The text form compiled as the build compiles the demo's skin.
inline bool CompileSkin(const std::string& text, std::vector<u8>* out) {
  BoundedFile in;
  if (!in.OpenMemory(text.data(), text.size())) return false;
  return CompileDefinitionText(in, static_cast<u32>(text.size()), *out, nullptr, nullptr);
}

// A data folder holding skin.dta and wnd.arc; it is the program's data folder while it lives.
class DataFolderFixture {
 public:
  DataFolderFixture() {
    folder = dir.path() + "/";
    std::strncpy(DataFolder(), folder.c_str(), sizeof DataFolder() - 1);
  }
  bool Write(const std::string& skinText, const std::vector<fixture::VarcEntry>& entries) {
    std::vector<u8> compiled;
    if (!CompileSkin(skinText, &compiled)) return false;
    return WriteFile(folder + "skin.dta", compiled) && WriteFile(folder + "wnd.arc", fixture::BuildVarc(entries).bytes);
  }
  testsupport::TempDir dir;
  std::string folder;
};

// Seven wait icons, each the default of its type, all from one image.
inline std::string StandardIcons(const std::string& image = "Icon.4ag", const std::string& breakLines = "") {
  static const char* const types[7] = {"Push", "Break", "PageEnd", "Auto", "Skip", "Fast", "Voice"};
  std::string s;
  for (const char* t : types) {
    s += std::string("WaitIcon \"") + t + "\" { Image \"" + image + "\"; Size 8 8; Animation 3 100; ";
    if (std::string(t) == "Break") s += breakLines + " ";
    s += std::string("Default ") + t + "; }\n";
  }
  return s;
}

}  // namespace windowfixture
