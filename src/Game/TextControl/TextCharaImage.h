// One rendered character: the bare glyph's coverage, kept so that a new
// colour or shadow never rasterises again, and the coloured image with its
// drop shadow that the text field blends into the frame.
#pragma once
#include <memory>

#include "Game/TextControl/GlyphStyle.h"
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"
#include "LibGame/AlphaSurface.h"
#include "Platform/Fonts/Fonts.h"

class CDDS;
class TextCharaSheets;

class TextCharaImage {
 public:
  TextCharaImage();
  virtual ~TextCharaImage();
  TextCharaImage(const TextCharaImage&) = delete;
  TextCharaImage& operator=(const TextCharaImage&) = delete;

  // Code 0 makes an empty character. tm null: the font's own text metrics.
  // sheets: where the image takes its slot (null: a surface of its own).
  bool Render(u32 code, plat::Font* font, const plat::TextMetrics* tm, const GlyphStyle& style,
              TextCharaSheets* sheets = nullptr);
  // New colour and shadow from the coverage already held; quality, glyph
  // flags and cell size stay.
  bool Redecorate(const GlyphStyle& style);
  bool Draw(CDDS* dest, u8* destAlpha, i32 alphaPitch, i32 x, i32 y, i32 opacity, u32 mode, const AreaList* areas);
  // The image rectangle relative to the cell origin.
  void GetImageRect(Rect* out) const;

  u32 m_code = 0;
  i32 m_imageX = 0;  // image top-left from the cell origin
  i32 m_imageY = 0;
  std::shared_ptr<CDDS> m_image;  // its own, or a sheet shared with other characters
  Rect m_slot{0, 0, 0, 0};        // the part of m_image this character may use
  Rect m_srcRect{0, 0, 0, 0};
  AlphaSurface m_coverage;
  i32 m_height = 0;  // the font's cell height
  i32 m_advance = 0;  // the sum of the ABC widths
  i32 m_ascent = 0;
  i32 m_internalLeading = 0;
  i16 m_cellIncX = 0;
  i16 m_cellIncY = 0;
  i32 m_originX = 0;
  i32 m_originY = 0;
  i32 m_marginLeft = 0;
  i32 m_marginTop = 0;
  i32 m_cellWidth = 0;
  i32 m_cellHeight = 0;
  GlyphStyle m_style;
  // Planes of outline drawing, which nothing in this system asks for.
  AlphaSurface m_outlineCoverage[2];

 private:
  void Clear();
  bool Compose(const GlyphStyle& style, TextCharaSheets* sheets);
  void Place();
};
