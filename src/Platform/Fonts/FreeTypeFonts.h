// The rasteriser of both backends: faces found by fontconfig (the Japanese
// face names of the game's data mapped to the IPA fonts), private font files
// kept in a list of the layer's own, glyphs from FreeType, a Japanese fallback
// face for code points a face lacks, and the coverage cache.
#pragma once
#include <memory>

#include "Platform/Fonts/Fonts.h"
#include "Platform/Fonts/GlyphCache.h"

namespace plat {

class FreeTypeRasterizer : public FontRasterizer {
 public:
  FreeTypeRasterizer();
  ~FreeTypeRasterizer() override;
  FreeTypeRasterizer(const FreeTypeRasterizer&) = delete;
  FreeTypeRasterizer& operator=(const FreeTypeRasterizer&) = delete;

  std::unique_ptr<Font> CreateFont(const FontRequest& request) override;
  int AddPrivateFontFile(const char* path) override;
  bool RemovePrivateFontFile(const char* path) override;
  void ClearGlyphCache() override;

  GlyphCache& GetCache();
  // Glyphs rasterised by FreeType since the start (cache misses).
  uint64_t GetRasterizeCount() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace plat
