/*
 * Builds small picture containers, archives and PNG files in a temporary folder, loads them
 * through the picture code and compares surfaces pixel by pixel with the pattern they were made
 * from. Loads go either through an archive loader or straight from an open file, as a whole
 * picture or one frame at a time. To prove that a load came from the cache, tests overwrite the
 * file with damaged data, so that reading it would fail. The fixture shares one cache and one
 * display layout between its helpers, and the cache stays off until a test gives it a budget.
 */
#include <gtest/gtest.h>

#include "LibDx/DDS.h"
#include "LibDx/SurfaceFixture.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/AlphaSurface.h"
#include "LibGame/DataCache.h"
#include "LibGame/Picture004.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcLoader.h"
#include "Platform/Clock.h"
#include "support/Gaf4Writer.h"
#include "support/MozWriter.h"
#include "support/PngFixture.h"
#include "support/TempDir.h"
#include "support/VarcWriter.h"

using namespace fixture;

namespace {

// A width of 6 is padded in memory (the plain plane has a pitch of 8), so code that confuses width
// with pitch reads wrong pixels.
constexpr u32 kW = 6, kH = 4;

struct Layout {
  const char* name;
  plat::PixelLayout layout;
};
const Layout kLayouts[] = {{"5-6-5", plat::PixelLayout::Rgb565},
                           {"5-5-5", plat::PixelLayout::Rgb555},
                           {"24-bit", plat::PixelLayout::Bgr24},
                           {"32-bit", plat::PixelLayout::Bgrx32}};

// The display pixel of an 8-bit colour in the current layout.
u32 Expected(plat::PixelLayout layout, u32 r, u32 g, u32 b) {
  // Low bits are cut off, not rounded: red 255 becomes 31 in 5-6-5 and lands at bit 11 as 0xF800.
  // The 24-bit and 32-bit layouts hold the same value and share the default.
  switch (layout) {
    case plat::PixelLayout::Rgb565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case plat::PixelLayout::Rgb555: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default: return (r << 16) | (g << 8) | b;
  }
}

// Prepares a drawing surface environment, the image codecs and the accepted type name for each
// test, and holds the builders and the pixel comparison.
class PictureTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    plat::SetVirtualTime(1000);
    // The codecs get the address of a cache that has no budget yet, so tests that never call
    // cache.Init run uncached.
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
  }
  void TearDown() override {
    // Reverse order of SetUp: the codecs are released while the cache they were given still holds
    // its content, and the surface environment goes last.
    ReleaseImageCodecs();
    cache.Clear();
    SurfaceTest::TearDown();
  }

  // Frame 0: RGBA; frame 1: RGB with a separate alpha picture and mosaic
  // areas; frame 2: RGB alone.
  Gaf4Shape ThreeFrames(const std::string& type = gaf::kPictureKeyName) {
    // The third argument of PatternPng is the PNG colour type: 6 for RGBA, 2 for RGB, 0 for gray.
    // The fourth differs for each picture, so a frame or alpha plane taken from the wrong place
    // does not match.
    Gaf4Shape shape;
    shape.fileName = "Face01.4ag";
    shape.typeName = type;
    shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(kW, kH, 6, 1))}, "DSET", {}, false});
    // The order of the chunks matters to a later test, which damages the mosaic chunk by its index
    // 2.
    shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(kW, kH, 2, 2)), ExalChunk(PatternPng(kW, kH, 0, 3)),
                                     DataChunk("MOZ_", BuildMoz0({{0, 3, 2, 1, 1}, {0, 1, 1, 1, 1}}))},
                                    "DSET", {}, false});
    shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(kW, kH, 2, 4))}, "DSET", {}, false});
    return shape;
  }
  std::string Archive(const std::vector<u8>& container, const char* entry = "Face01.4ag",
                      const char* name = "face.arc") {
    const std::string path = dir / name;
    // The neighbours before and after keep the container away from both ends of the archive, so
    // the loader has to find its real position.
    WriteBytes(path, BuildVarc({{"aaa.bin", {1}, 0, {}}, {entry, container, 0, {}}, {"zzz.bin", {2}, 0, {}}}).bytes);
    return path;
  }
  void ExpectFrame(CDDS& s, const std::vector<u8>& colour, int type, const std::vector<u8>* alpha) {
    // A failed ASSERT leaves only this helper and the calling test goes on. The samples in colour
    // are packed without padding; a null alpha means that the plane is not checked.
    ASSERT_EQ(s.GetWidth(), static_cast<i32>(kW));
    const u32 ch = ChannelsOf(type);
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x) {
        const u8* p = colour.data() + (y * kW + x) * ch;
        // A gray sample stands for all three colours.
        const u32 want = type == 0 ? Expected(layout, p[0], p[0], p[0]) : Expected(layout, p[0], p[1], p[2]);
        ASSERT_EQ(PixelAt(s, static_cast<i32>(x), static_cast<i32>(y)), want) << x << "," << y;
        if (alpha) {
          ASSERT_NE(s.GetAlpha(), nullptr);
          ASSERT_EQ(s.GetAlpha()[y * s.GetAlphaPitch() + x], (*alpha)[y * kW + x]) << x << "," << y;
        }
      }
  }
  std::vector<u8> AlphaOf(const std::vector<u8>& rgba) {
    std::vector<u8> a;
    // Alpha is the fourth byte of each RGBA pixel.
    for (size_t i = 3; i < rgba.size(); i += 4) a.push_back(rgba[i]);
    return a;
  }

  DataCache cache;
  testsupport::TempDir dir;
  // Has to follow each UseLayout call that comes before ExpectFrame, which computes the wanted
  // pixels from it.
  plat::PixelLayout layout = plat::PixelLayout::Bgrx32;
};

TEST_F(PictureTest, WholePictureFromAnArchiveInEveryDisplayFormat) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    UseLayout(l.layout);
    // UseLayout changes the display and this line changes what ExpectFrame expects; one without
    // the other makes the comparison fail.
    layout = l.layout;
    const std::string arc = Archive(BuildGaf4(ThreeFrames()).bytes);
    VarcLoader loader;
    // The entry was stored as Face01.4ag: lookup and key both ignore case.
    ASSERT_EQ(loader.Open(arc.c_str(), "FACE01.4AG"), 0);
    Picture004 picture;
    ASSERT_EQ(loader.LoadPicture(&picture), 0);
    ASSERT_EQ(picture.GetCount(), 3u);
    const std::vector<u8> rgba = PatternSamples(kW, kH, 6, 1), gray = PatternSamples(kW, kH, 0, 3);
    const std::vector<u8> alpha0 = AlphaOf(rgba);
    ExpectFrame(*picture.GetFrame(0), rgba, 6, &alpha0);
    ExpectFrame(*picture.GetFrame(1), PatternSamples(kW, kH, 2, 2), 2, &gray);
    ExpectFrame(*picture.GetFrame(2), PatternSamples(kW, kH, 2, 4), 2, nullptr);
    EXPECT_EQ(picture.GetFrame(2)->GetAlpha(), nullptr);
    EXPECT_EQ(picture.GetFrame(1)->GetMosaicAreas().GetCount(), 2u);
    EXPECT_EQ(picture.GetFrame(0)->GetMosaicAreas().GetCount(), 0u);
    EXPECT_EQ(picture.GetFrame(3), nullptr);
    loader.Close();
    // A closed loader has no entry to read, and reports that as -1.
    EXPECT_EQ(loader.LoadPicture(&picture), -1);
    picture.Release();
  }
}

TEST_F(PictureTest, TypeNamesFrameCountsAndDamagedFrames) {
  u8 key[320];
  // Folder and letter case do not count for the key, so this one fits the file name that
  // ThreeFrames puts in the container.
  const u32 length = MakePictureKeyFromPath("x\\Face01.4ag", key);
  // Rewrites one and the same file for each shape, so the name and key stay valid and only the
  // content varies.
  auto load = [&](const Gaf4Shape& shape, Picture004& picture) {
    const std::string path = dir / "Face01.4ag";
    WriteBytes(path, BuildGaf4(shape).bytes);
    BoundedFile file;
    EXPECT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
    return picture.LoadFromHandle(&file, path.c_str(), key, length, 0, kNoColorKey, false);
  };
  Picture004 picture;
  EXPECT_TRUE(load(ThreeFrames("generic"), picture));
  EXPECT_EQ(picture.GetCount(), 3u);
  EXPECT_FALSE(load(ThreeFrames("someone else"), picture));
  // A refusal also drops the three frames of the earlier load.
  EXPECT_EQ(picture.GetCount(), 0u);
  Gaf4Shape none = ThreeFrames();
  none.frames.clear();
  EXPECT_FALSE(load(none, picture));
  // A damaged mosaic chunk fails the load and leaves the picture empty.
  Gaf4Shape damaged = ThreeFrames();
  // Flips one bit in the mosaic chunk of frame 1; its picture and alpha chunks stay good.
  damaged.frames[1].chunks[2].data[9] ^= 1;
  EXPECT_FALSE(load(damaged, picture));
  EXPECT_EQ(picture.GetCount(), 0u);
  // Force alpha gives a plane of 255 to a frame without alpha.
  const std::string path = dir / "Face01.4ag";
  WriteBytes(path, BuildGaf4(ThreeFrames()).bytes);
  BoundedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  // The last argument asks for the forced alpha. Frame 2 is the one to look at, as the other two
  // bring their own.
  ASSERT_TRUE(picture.LoadFromHandle(&file, path.c_str(), key, length, 0, kNoColorKey, true));
  CDDS* f2 = picture.GetFrame(2);
  ASSERT_NE(f2->GetAlpha(), nullptr);
  for (u32 y = 0; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) ASSERT_EQ(f2->GetAlpha()[y * f2->GetAlphaPitch() + x], 255);
}

TEST_F(PictureTest, FramesOnDemand) {
  Gaf4Shape shape = ThreeFrames();
  // Only frame 2 is damaged, so the others must load as long as nobody asks for it.
  shape.frames[2].chunks[0].badCrc = true;
  const std::string path = dir / "Face01.4ag";
  WriteBytes(path, BuildGaf4(shape).bytes);
  Picture004 picture;
  ASSERT_TRUE(picture.LoadFrame(path.c_str(), nullptr, 1));
  ASSERT_EQ(picture.GetCount(), 3u);
  // The first load makes room for all three frames but fills just the one asked for; the others
  // have width 0.
  EXPECT_EQ(picture.GetFrame(0)->GetWidth(), 0);
  EXPECT_EQ(picture.GetFrame(1)->GetWidth(), static_cast<i32>(kW));
  // A frame already loaded is kept without opening anything.
  EXPECT_TRUE(picture.LoadFrame((dir / "missing.4ag").c_str(), nullptr, 1));
  ASSERT_TRUE(picture.LoadFrame(path.c_str(), nullptr, 0));
  EXPECT_FALSE(picture.LoadFrame(path.c_str(), nullptr, 2));  // damaged: the whole picture goes
  EXPECT_EQ(picture.GetCount(), 0u);
  // The container has three frames, so index 7 is out of range.
  EXPECT_FALSE(picture.LoadFrame(path.c_str(), nullptr, 7));

  const std::string arc = Archive(BuildGaf4(ThreeFrames()).bytes);
  VarcLoader loader;
  ASSERT_EQ(loader.Open(arc.c_str(), "face01.4ag"), 0);
  ASSERT_EQ(loader.LoadPictureFrame(&picture, 2), 0);
  ExpectFrame(*picture.GetFrame(2), PatternSamples(kW, kH, 2, 4), 2, nullptr);
}

TEST_F(PictureTest, CacheServesRepeatedLoadsInAnyCase) {
  ASSERT_TRUE(cache.Init(64u << 20, 10));
  const std::string arc = dir / "face.arc";
  WriteBytes(arc, BuildVarc({{"Face01.4ag", BuildGaf4(ThreeFrames()).bytes, 0, {}}}).bytes);
  {
    VarcLoader loader;
    ASSERT_EQ(loader.Open(arc.c_str(), "Face01.4ag"), 0);
    Picture004 picture;
    ASSERT_EQ(loader.LoadPicture(&picture), 0);
    EXPECT_EQ(cache.GetCount(), 3u);
    // The cache name is the archive path, a question mark, the entry name, a bar and the frame
    // index. The upper-case spelling finds what was stored under Face01.4ag.
    EXPECT_NE(cache.Find((arc + "?FACE01.4AG|1").c_str()), nullptr);
  }
  // Same header, damaged frames: only a cache hit can still load them.
  Gaf4Shape damaged = ThreeFrames();
  // One byte is changed in place, so sizes and positions in the archive stay the same.
  for (Gaf4Frame& f : damaged.frames) f.chunks[0].data[30] ^= 0xFF;
  WriteBytes(arc, BuildVarc({{"Face01.4ag", BuildGaf4(damaged).bytes, 0, {}}}).bytes);
  VarcLoader loader;
  ASSERT_EQ(loader.Open(arc.c_str(), "FACE01.4AG"), 0);
  Picture004 picture;
  ASSERT_EQ(loader.LoadPicture(&picture), 0);
  // Three hits add nothing, so the count has not moved.
  EXPECT_EQ(cache.GetCount(), 3u);
  const std::vector<u8> gray = PatternSamples(kW, kH, 0, 3);
  ExpectFrame(*picture.GetFrame(1), PatternSamples(kW, kH, 2, 2), 2, &gray);
  // The mosaic areas are kept with the cached frame, not just its pixels and alpha.
  EXPECT_EQ(picture.GetFrame(1)->GetMosaicAreas().GetCount(), 2u);

  // Copies from the cache are system-memory surfaces without colour key.
  u8 key[320];
  const u32 length = MakePictureKeyFromPath("Face01.4ag", key);
  ASSERT_EQ(loader.Open(arc.c_str(), "face01.4ag"), 0);
  // The name has to be built the way the loader does it, apart from letter case. Otherwise the
  // load misses the cache and fails on the damaged frames. The colour key 0x1234 is passed to show
  // that a cached copy does not take it.
  ASSERT_TRUE(picture.LoadFromHandle(&loader.GetFile(), (arc + "?face01.4ag").c_str(), key, length, 0, 0x1234, false));
  EXPECT_FALSE(picture.GetFrame(0)->HasColorKey());
  DDSurfaceDesc desc{};
  // DirectDraw expects the size field to be filled in before the call.
  desc.size = sizeof desc;
  ASSERT_EQ(picture.GetFrame(0)->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_TRUE(desc.caps & DDSCAPS_SYSTEMMEMORY);

  // The same entry name in another archive is not served from this one's frames.
  const std::string good = Archive(BuildGaf4(ThreeFrames()).bytes, "Face01.4ag", "good.arc");
  const std::string other = Archive(BuildGaf4(damaged).bytes, "Face01.4ag", "other.arc");
  Picture004 fromGood, fromOther;
  ASSERT_EQ(loader.Open(good.c_str(), "Face01.4ag"), 0);
  ASSERT_EQ(loader.LoadPictureFrame(&fromGood, 0), 0);
  ASSERT_EQ(loader.Open(other.c_str(), "Face01.4ag"), 0);
  // The good archive has just put frame 0 into the cache under its own path. A name without the
  // archive part would find that frame here and succeed.
  EXPECT_EQ(loader.LoadPictureFrame(&fromOther, 0), -1);
}

TEST_F(PictureTest, RefusedInsertStillLoads) {
  ASSERT_TRUE(cache.Init(64u << 20, 10));
  const std::string path = dir / "Face01.4ag";
  WriteBytes(path, BuildGaf4(ThreeFrames()).bytes);
  u8 key[320];
  const u32 length = MakePictureKeyFromPath(path.c_str(), key);
  // A name of 600 characters is more than the cache takes, so each insert is refused although
  // there is budget left.
  const std::string longName(600, 'n');
  BoundedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  Picture004 picture;
  ASSERT_TRUE(picture.LoadFromHandle(&file, longName.c_str(), key, length, 0, kNoColorKey, false));
  EXPECT_EQ(cache.GetCount(), 0u);
  ExpectFrame(*picture.GetFrame(2), PatternSamples(kW, kH, 2, 4), 2, nullptr);
  CDDS single;
  // The first load moved the file position, so it goes back to the start of the container.
  ASSERT_TRUE(file.Seek(0));
  ASSERT_TRUE(LoadPictureFrame(&single, &file, 1, longName.c_str(), key, length, 0, kNoColorKey, false));
  EXPECT_EQ(single.GetMosaicAreas().GetCount(), 2u);
}

TEST_F(PictureTest, PlainPngSurfacesAndPlanes) {
  const std::string path = dir / "thumb.png";
  WriteBytes(path, PatternPng(kW, kH, 2, 8));
  CDDS surface;
  BoundedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  ASSERT_TRUE(LoadSurfaceFromPng(&surface, &file, 0, kNoColorKey, true));
  ExpectFrame(surface, PatternSamples(kW, kH, 2, 8), 2, nullptr);
  ASSERT_NE(surface.GetAlpha(), nullptr);
  EXPECT_EQ(surface.GetAlpha()[0], 255);

  // The same open file is read again, so it has to be rewound.
  ASSERT_TRUE(file.Seek(0));
  AlphaSurface plane;
  ASSERT_TRUE(LoadAlphaSurfaceFromPng(&plane, &file));
  const std::vector<u8> rgb = PatternSamples(kW, kH, 2, 8);
  // The six bytes of a row are padded to 8.
  EXPECT_EQ(plane.GetPitch(), 8);
  // The plane takes the first channel of each RGB pixel, which is red, hence the step of 3.
  for (u32 y = 0; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) ASSERT_EQ(plane.GetRow(y)[x], rgb[(y * kW + x) * 3]);

  std::vector<u8> cut = PatternPng(kW, kH, 2, 8);
  // The closing IEND chunk has 12 bytes, so a cut of 20 also takes the last 8 bytes of the chunk
  // before it.
  cut.resize(cut.size() - 20);
  WriteBytes(path, cut);
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  EXPECT_FALSE(LoadSurfaceFromPng(&surface, &file, 0, kNoColorKey, false));
  // The surface held a good picture from above. The failed load leaves it empty rather than with
  // old or half-read pixels.
  EXPECT_EQ(surface.GetWidth(), 0);
  EXPECT_EQ(surface.GetSurface(), nullptr);
}

TEST_F(PictureTest, PngEntriesOfAnArchiveThroughTheCache) {
  ASSERT_TRUE(cache.Init(1 << 20, 4));
  const std::string arc = dir / "ui.arc";
  WriteBytes(arc, BuildVarc({{"Mask.png", PatternPng(kW, kH, 2, 5), 0, {}}}).bytes);
  VarcLoader loader;
  ASSERT_EQ(loader.Open(arc.c_str(), "mask.PNG"), 0);
  CDDS image;
  ASSERT_EQ(loader.LoadImage(&image), 0);
  ExpectFrame(image, PatternSamples(kW, kH, 2, 5), 2, nullptr);
  ASSERT_NE(image.GetAlpha(), nullptr);  // alpha forced
  // Pitch plus 1 is the second pixel of the second row.
  EXPECT_EQ(image.GetAlpha()[image.GetAlphaPitch() + 1], 255);
  EXPECT_EQ(cache.GetCount(), 1u);
  // A second load in another letter case is a hit: the damaged stream is not read.
  std::vector<u8> damaged = PatternPng(kW, kH, 2, 5);
  // The PNG signature and IHDR chunk fill the first 33 bytes, so the header stays intact and the
  // damage comes after it.
  damaged[40] ^= 0xFF;
  WriteBytes(arc, BuildVarc({{"Mask.png", damaged, 0, {}}}).bytes);
  ASSERT_EQ(loader.Open(arc.c_str(), "MASK.png"), 0);
  CDDS again;
  ASSERT_EQ(loader.LoadImage(&again), 0);
  ExpectFrame(again, PatternSamples(kW, kH, 2, 5), 2, nullptr);
  // With an emptied cache the same load has to read the damaged stream. Its failure shows that the
  // success above was a hit.
  cache.Clear();
  ASSERT_TRUE(cache.Init(1 << 20, 4));
  ASSERT_EQ(loader.Open(arc.c_str(), "MASK.png"), 0);
  EXPECT_EQ(loader.LoadImage(&again), -1);
}

TEST_F(PictureTest, ThumbnailWriterWidensChannelsByShifting) {
  UseLayout(plat::PixelLayout::Rgb565);
  CDDS surface;
  ASSERT_TRUE(surface.CreateSurface(4, 3, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  u8* bits;
  i32 pitch;
  ASSERT_TRUE(surface.Lock(&bits, &pitch, nullptr));
  for (i32 y = 0; y < 3; ++y)
    for (i32 x = 0; x < 4; ++x) {
      // Red is full at 31, green steps by 20 up to 60 and blue runs from 0 to 23, so each value
      // fits its field and each pixel is different.
      const u16 v = static_cast<u16>((31 << 11) | ((x * 20) << 5) | (y * 10 + x));
      // The 16-bit pixel is stored low byte first.
      bits[y * pitch + 2 * x] = static_cast<u8>(v);
      bits[y * pitch + 2 * x + 1] = static_cast<u8>(v >> 8);
    }
  surface.Unlock(nullptr);
  const std::string path = dir / "save.png";
  {
    BoundedFile out;
    ASSERT_TRUE(out.Open(path.c_str(), plat::OpenMode::CreateAlways));
    const Rect outside{10, 10, 20, 20};
    EXPECT_FALSE(SavePngFromSurface(&out, &surface, &outside));
    // The refusal came before anything was written, so the same file can take the real picture
    // next.
    EXPECT_EQ(out.Size(), 0);
    const Rect part{1, 1, 9, 9};  // clipped to (1, 1)-(4, 3)
    ASSERT_TRUE(SavePngFromSurface(&out, &surface, &part));
  }
  // Read back in 32-bit, where all eight bits of each channel can be seen; 5-6-5 would cut them
  // again.
  UseLayout(plat::PixelLayout::Bgrx32);
  BoundedFile in;
  ASSERT_TRUE(in.Open(path.c_str(), plat::OpenMode::Read));
  CDDS back;
  ASSERT_TRUE(LoadSurfaceFromPng(&back, &in, 0, kNoColorKey, false));
  ASSERT_EQ(back.GetWidth(), 3);
  ASSERT_EQ(back.GetHeight(), 2);
  EXPECT_NE(back.GetAlpha(), nullptr);  // RGBA stream: alpha 255
  EXPECT_EQ(back.GetAlpha()[0], 255);
  for (i32 y = 0; y < 2; ++y)
    for (i32 x = 0; x < 3; ++x) {
      const u32 sx = static_cast<u32>(x + 1), sy = static_cast<u32>(y + 1);
      // Pixel (0, 0) comes from (1, 1) of the source: red 31 gives 248, green 20 gives 80 and blue
      // 11 gives 88, so 0xF85058. Full red returns as 248, not 255, because the low bits are
      // filled with zeros.
      const u32 want = ((31u << 3) << 16) | (((sx * 20) << 2) << 8) | ((sy * 10 + sx) << 3);
      EXPECT_EQ(PixelAt(back, x, y), want) << x << "," << y;
    }
}

TEST_F(PictureTest, CodecsStartOnce) {
  EXPECT_NE(GetPngLoader(), nullptr);
  EXPECT_TRUE(InitImageCodecs(nullptr));  // already there
  ReleaseImageCodecs();
  EXPECT_EQ(GetPngLoader(), nullptr);
  Picture004 picture;
  // Without codecs no frame can be loaded.
  EXPECT_FALSE(picture.LoadFrame("x.4ag", nullptr, 0));
  ASSERT_TRUE(InitImageCodecs(&cache));
  EXPECT_EQ(GetPictureCache(), nullptr);  // budget 0: off
  // A picture of zero frames is refused.
  EXPECT_FALSE(picture.Allocate(0));
}

}  // namespace
