/*
 * Chooses where fonts come from: a FreeType rasteriser built on first need, or the replacement
 * last set, whose pointer is borrowed and must stay valid until another call takes it out.
 */
#include "Platform/Fonts/Fonts.h"

#include "Platform/Fonts/FreeTypeFonts.h"

namespace plat {
namespace {

FontRasterizer* g_rasterizer = nullptr;

FreeTypeRasterizer& DefaultRasterizer() {
  static FreeTypeRasterizer rasterizer;
  return rasterizer;
}

}  // namespace

FontRasterizer& GetDefaultFontRasterizer() { return DefaultRasterizer(); }

FontRasterizer& GetFontRasterizer() { return g_rasterizer ? *g_rasterizer : DefaultRasterizer(); }

FontRasterizer* SetFontRasterizer(FontRasterizer* rasterizer) {
  FontRasterizer* previous = g_rasterizer;
  g_rasterizer = rasterizer;
  return previous;
}

}  // namespace plat
