// The filter palettes ("pal.arc") and the environment pictures ("env.arc")
// of the demo's filter scene.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DemoData.h"
#include "support/RiffPaletteWriter.h"

namespace {

// A 256-entry ramp from black through `mid` to white.
std::vector<u8> Ramp(u32 midRgb) {
  // Both halves have 128 steps and divide by 127, so entry 0 is black, 127 and 128 are both
  // exactly `mid`, and 255 is white. For a red of 160, entry 64 gives 160 * 64 / 127 = 80 and
  // entry 192 gives 160 + 95 * 64 / 127 = 207.
  std::vector<u8> entries;
  const int mr = (midRgb >> 16) & 255, mg = (midRgb >> 8) & 255, mb = midRgb & 255;
  for (int i = 0; i < 256; ++i) {
    int r, g, b;
    if (i < 128) {
      r = mr * i / 127;
      g = mg * i / 127;
      b = mb * i / 127;
    } else {
      const int t = i - 128;
      r = mr + (255 - mr) * t / 127;
      g = mg + (255 - mg) * t / 127;
      b = mb + (255 - mb) * t / 127;
    }
    entries.push_back(static_cast<u8>(r));
    entries.push_back(static_cast<u8>(g));
    entries.push_back(static_cast<u8>(b));
    // Each entry takes four bytes, the last left zero, which makes 1024 in all.
    entries.push_back(0);
  }
  return entries;
}

// A vertical band of light, brightest at its middle, drifting across frames.
demo::Canvas LightStrip(int frame, int frames, u32 tint) {
  demo::Canvas c(240, 600, 0xFF000000);
  // One full turn is shared out over the frames, so the step from the last back to the first is as
  // large as the others and the loop has no jump.
  const double phase = 6.2831853 * frame / frames;
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      const double across = 1.0 - std::fabs(x - 120.0) / 120.0;
      const double wave = 0.5 + 0.5 * std::sin(y / 40.0 + phase);
      // Squaring narrows the band: halfway to the edge it has a quarter of its middle brightness.
      // The level peaks at 0.6, so no channel can overflow its byte and no clamp is needed.
      const double level = across * across * (0.35 + 0.25 * wave);
      const int r = static_cast<int>(((tint >> 16) & 255) * level);
      const int g = static_cast<int>(((tint >> 8) & 255) * level);
      const int b = static_cast<int>((tint & 255) * level);
      c.At(x, y) = 0xFF000000u | static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | static_cast<u32>(b);
    }
  }
  return c;
}

// Falling specks for the single-frame environment picture.
demo::Canvas Specks(int frame) {
  demo::Canvas c(800, 600, 0xFF000000);
  for (int i = 0; i < 120; ++i) {
    // Positions come from the index, not from a random source, so each build draws the same
    // picture. Speck 5 goes from (65, 485) to (102, 538) in the next frame; the modulo wraps it at
    // the edges.
    const int x = (i * 173 + frame * 37) % 800;
    const int y = (i * 97 + frame * 53) % 600;
    c.FillCircle(x, y, 2 + i % 3, 0xFFC0D0FF);
  }
  return c;
}

// The lens flare's elements: frame 0 the glow, 1 and 2 halos, then rings and
// discs of falling sizes, each on a transparent ground.
std::vector<demo::Canvas> FlareElements() {
  std::vector<demo::Canvas> frames;
  for (int i = 0; i < 14; ++i) {
    // From element 3 on, sizes jump about between 24 and 95: 63, 28, 65 and so on.
    const int size = i == 0 ? 160 : i < 3 ? 120 : 24 + (i * 37) % 72;
    demo::Canvas c(size, size, 0x00000000);
    const double r = size / 2.0;
    const bool ring = i >= 3 && (i % 2) == 1;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Distance of the pixel's centre from the middle, as a share of the radius; the 0.5 keeps
        // the shape symmetric. Pixels at 1.0 or beyond stay transparent.
        const double d = std::sqrt((x - r + 0.5) * (x - r + 0.5) + (y - r + 0.5) * (y - r + 0.5)) / r;
        if (d >= 1.0) continue;
        // A ring peaks at 0.8 of the radius and fades out about 0.17 to either side. A disc falls
        // off with the square, so at half the radius its alpha is 0.25 * 255 = 63.
        double a = ring ? std::max(0.0, 1.0 - std::fabs(d - 0.8) * 6.0) : (1.0 - d) * (1.0 - d);
        if (i == 0) a = std::pow(1.0 - d, 3.0);
        const u32 alpha = static_cast<u32>(a * 255.0);
        // Tints carry no alpha bits, since the computed alpha is combined into the top byte below.
        const u32 tint = i % 3 == 0 ? 0xFFF0C0 : i % 3 == 1 ? 0xC0E0FF : 0xFFC0E0;
        c.At(x, y) = alpha << 24 | tint;
      }
    frames.push_back(std::move(c));
  }
  return frames;
}

void BuildEffectArt(demo::Output& out) {
  const u32 mids[] = {0xA07040, 0x4060C0, 0x40A060};  // sepia, night blue, green
  for (u32 n = 0; n < 3; ++n) {
    fixture::RiffPaletteShape shape;
    shape.entries = Ramp(mids[n]);
    char name[32];
    std::snprintf(name, sizeof name, "pal%04u.pal", n + 1);
    out.AddToArchive("HD/pal.arc", name, fixture::BuildRiffPalette(shape));
  }
  const u32 tints[] = {0xFFE0A0, 0xA0C0FF, 0xFFA0C0, 0xC0FFC0};
  for (int v = 0; v < 4; ++v) {
    std::vector<demo::Canvas> frames;
    // The count given to LightStrip must match this loop's, or the wave no longer joins up.
    for (int f = 0; f < 4; ++f) frames.push_back(LightStrip(f, 4, tints[v]));
    char name[32];
    std::snprintf(name, sizeof name, "deo-%04d.4ag", v);
    out.AddToArchive("HD/env.arc", name, demo::Gaf4Picture(name, frames, false));
  }
  std::vector<demo::Canvas> specks;
  for (int f = 0; f < 3; ++f) specks.push_back(Specks(f));
  // Strips and specks have an opaque black ground and are stored without alpha; the flare below
  // needs it for its transparent surroundings.
  out.AddToArchive("HD/env.arc", "seo.4ag", demo::Gaf4Picture("seo.4ag", specks, false));
  out.AddToArchive("HD/env.arc", "LensFlare.4ag", demo::Gaf4Picture("LensFlare.4ag", FlareElements(), true));
}

}  // namespace

DEMO_BUILDER("EffectArt", BuildEffectArt);
