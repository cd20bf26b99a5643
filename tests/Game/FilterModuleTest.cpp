// The filter modules (100-112), the active filters (113-117) and the trail
// blur, on objects run by the real task controller, against the image
// filters called directly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_ActiveFilter.h"
#include "Game/AdvObject/Module/Aom_Filter.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AppGlobals.h"
#include "Game/EffectControl/ScreenEffect/Blur.h"
#include "Game/FrameClock.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/CpuFeatures.h"
#include "LibFilter/Brightness.h"
#include "LibFilter/BrightnessInvert.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/HueSaturation.h"
#include "LibFilter/Monotone.h"
#include "LibFilter/Mosaic.h"
#include "LibFilter/Negative.h"
#include "LibFilter/RandomNoise.h"
#include "LibFilter/RasterScroll.h"
#include "LibFilter/Replace.h"
#include "LibFilter/Smooth.h"
#include "LibFilter/Zigzag.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "StageFixture.h"
#include "support/PngFixture.h"
#include "support/RiffPaletteWriter.h"
#include "support/ScenarioWriter.h"
#include "support/VarcWriter.h"

namespace {

// Archive mask 1 is made in this same size, so it covers a test picture exactly, while mask 2 has
// half the width and height.
constexpr i32 kW = 64, kH = 48;

// A picture whose every pixel differs from its neighbours.
u32 PatternAt(i32 x, i32 y) {
  // Each channel wraps at 256 and the top byte stays 0. Pixel (3, 4) gives red 33, green 50 and
  // blue 99.
  return (static_cast<u32>((x * 7 + y * 3) & 255) << 16) | (static_cast<u32>((x * 2 + y * 11) & 255) << 8) |
         static_cast<u32>((x * 13 + y * 5 + 40) & 255);
}

// Fills a 32-bit surface of any size with the pattern. The tests call it again on a surface that a
// filter has changed in place, to get the plain picture back.
void Paint(CDDS& s) {
  u8* bits;
  i32 pitch;
  u32 bpp;
  ASSERT_TRUE(s.LockAndGetBitCount(&bits, &pitch, &bpp, nullptr));
  ASSERT_EQ(bpp, 32u);
  for (i32 y = 0; y < s.GetHeight(); ++y)
    for (i32 x = 0; x < s.GetWidth(); ++x) {
      const u32 v = PatternAt(x, y);
      // The pitch is in bytes and need not equal width x 4, so each row starts at y * pitch.
      std::memcpy(bits + y * pitch + x * 4, &v, 4);
    }
  s.Unlock(nullptr);
}

// Builds operand bytes from pairs of value and byte count, low byte first. Negative values come
// out in two's complement: {-100, 2} gives 9C FF, and {450, 4} gives C2 01 00 00.
std::vector<u8> Le(std::initializer_list<std::pair<i64, int>> items) {
  std::vector<u8> out;
  for (auto [v, n] : items)
    for (int i = 0; i < n; ++i) out.push_back(static_cast<u8>(static_cast<u64>(v) >> (8 * i)));
  return out;
}

// Runs the stage with the global object manager in place of the base fixture's own, and points the
// data folder at a temporary one holding small archives. A test builds a module, attaches it
// through Carrier, settles the stage and then steps the clock by hand.
class FilterModuleTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The base fixture's manager goes first, then the global one is created on the same task
    // controller, with live and external both pointing at it.
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    live = GetObjectManager();
    external = live;
    ASSERT_TRUE(InitImageCodecs(&cache));
    dir = fixture::MakeTempFolder("filters");
    // The folder name lives in one shared buffer, so it has to be copied out before the next line
    // overwrites it. TearDown writes the copy back.
    std::snprintf(saved, sizeof saved, "%s", DataFolder());
    std::snprintf(DataFolder(), kFolderBufferSize, "%s/", dir.c_str());
    WriteArchives();
  }
  // Undoes SetUp: the controller lets go of its tasks before the manager is released, and the
  // cache is cleared only after the codecs that were given its address are shut down.
  void TearDown() override {
    controler.ReleaseAll();
    ReleaseObjectManager();
    external = nullptr;
    std::snprintf(DataFolder(), kFolderBufferSize, "%s", saved);
    fixture::RemoveFolder(dir);
    ReleaseImageCodecs();
    cache.Clear();
    StageTest::TearDown();
  }
  // Writes pal.arc and mask.arc. The number in an entry's name is the one a module's operands ask
  // for: operand 1 of type 105 finds pal0001.pal.
  void WriteArchives() {
    fixture::RiffPaletteShape full, short255;
    for (u32 i = 0; i < 256; ++i) full.entries.insert(full.entries.end(), {static_cast<u8>(255 - i), static_cast<u8>(i / 2), static_cast<u8>(i), 0});
    // An entry is four bytes, so dropping the last four leaves 255 colours, one too few for the
    // monotone module.
    short255.entries.assign(full.entries.begin(), full.entries.end() - 4);
    ASSERT_TRUE(fixture::WriteBytes(dir + "/pal.arc", fixture::BuildVarc({{"pal0001.pal", fixture::BuildRiffPalette(full)},
                                                                           {"pal0002.pal", fixture::BuildRiffPalette(short255)}})
                                                          .bytes));
    fixture::PngShape map, small;
    map.width = kW;
    map.height = kH;
    small.width = kW / 2;
    small.height = kH / 2;
    // PNG colour type 0 is greyscale, so each pixel needs just one sample.
    map.colorType = small.colorType = 0;
    for (auto* shape : {&map, &small})
      for (u32 y = 0; y < shape->height; ++y)
        for (u32 x = 0; x < shape->width; ++x) shape->samples.push_back(static_cast<u8>(x * 9 + y * 17));
    ASSERT_TRUE(fixture::WriteBytes(
        dir + "/mask.arc",
        fixture::BuildVarc({{"mask0001.png", fixture::EncodePng(map)}, {"mask0002.png", fixture::EncodePng(small)}})
            .bytes));
  }

  // A module of the type filled from command operands.
  CModule* Make(u32 type, const std::vector<u8>& operands, u16 opacity, u16 blend) {
    CModule* m = live->CreateModule(type);
    if (!m) return nullptr;
    // The converter turns command operands into the saved form but does not report its length
    // here, so ReadOperands gets the whole zeroed buffer and must accept bytes after the form's
    // end. This local array hides the fixture member of the same name.
    u8 saved[1024] = {};
    // Opacity and blend travel beside the operands, not inside them. EXPECT is used because ASSERT
    // can't return from a function that has a result.
    EXPECT_TRUE(FilterArgConverter(type, saved, operands.data(), static_cast<u32>(operands.size()), opacity, blend,
                                   nullptr));
    EXPECT_TRUE(m->ReadOperands(saved, sizeof saved));
    return m;
  }
  // An object of the pattern picture at (x, y) carrying the module in slot 1.
  CObject* Carrier(u32 id, CModule* module, i32 x = 10, i32 y = 20) {
    // Solid only supplies an object with a picture of the right size; its pixels are replaced by
    // the pattern before the first frame is drawn.
    CObject* o = Solid(id, 2, id, kW, kH, 0);
    if (!o) return nullptr;
    Paint(*o->GetPictureFrame(0));
    o->SetPosition(x, y);
    // A null module gives a bare object. After a successful attach the tests no longer destroy the
    // module themselves.
    if (module && !o->AttachModule(1, module)) return nullptr;
    o->Invalidate(nullptr);
    return o;
  }
  // Runs one frame that counts as ms milliseconds, so timed modules advance by exactly that much:
  // five steps of 100 make 500.
  bool Step(u32 ms) {
    GetFrameClock().SetFrameTime(ms);
    return Frame();
  }
  // Settles with a frame time of 0, so that the drawing done here leaves timed modules at their
  // start values.
  bool Settle() {
    GetFrameClock().SetFrameTime(0);
    return StageTest::Settle();
  }

  // Borrowed from the global manager; valid from SetUp until TearDown releases it.
  CManager* live = nullptr;
  DataCache cache;
  std::string dir;
  char saved[kFolderBufferSize] = {};
};

using DirectFilter = std::function<bool(CDDS* dst, Rect* out, CDDS* src, const Rect* rect)>;

// Pairs a module type and its operand bytes with the direct filter call that should give the same
// pixels. The numbers in both must be kept equal by hand.
struct FilterCase {
  u32 type;
  std::vector<u8> operands;
  DirectFilter direct;
};

// The monotone case keeps the palette pointer inside its lambda, so the vector must outlive the
// returned cases. Types 106, 107 and 112 have tests of their own.
std::vector<FilterCase> FilterCases(const std::vector<u8>* palette) {
  std::vector<FilterCase> cases;
  cases.push_back({100, {2, 1}, [](CDDS* d, Rect* o, CDDS* s, const Rect* r) { return FilterSmooth(d, o, s, r, 2, 1); }});
  cases.push_back({101, {}, [](CDDS* d, Rect* o, CDDS* s, const Rect* r) { return FilterNegative(d, o, s, r, nullptr); }});
  // Two signed 16-bit operands; the negative one shows that the sign survives the conversion.
  cases.push_back({102, Le({{40, 2}, {-100, 2}}), [](CDDS* d, Rect* o, CDDS* s, const Rect* r) {
                     return FilterHueSaturation(d, o, s, r, nullptr, 40, -100);
                   }});
  cases.push_back({103, Le({{-50, 2}}), [](CDDS* d, Rect* o, CDDS* s, const Rect* r) {
                     return FilterBrightness(d, o, s, r, nullptr, -50);
                   }});
  cases.push_back({104, {}, [](CDDS* d, Rect* o, CDDS* s, const Rect* r) { return FilterGrayScale(d, o, s, r, nullptr); }});
  // The module gets only the number 1 and loads pal0001.pal, while the direct call takes the
  // colours from memory. Both must hold the same 256 entries.
  cases.push_back({105, Le({{1, 4}}), [palette](CDDS* d, Rect* o, CDDS* s, const Rect* r) {
                     return FilterMonotone(d, o, s, r, nullptr, palette->data());
                   }});
  cases.push_back({108, {}, [](CDDS* d, Rect* o, CDDS* s, const Rect* r) {
                     return FilterBrightnessInvert(d, o, s, r, nullptr);
                   }});
  cases.push_back({110, Le({{5, 2}, {3, 2}}), [](CDDS* d, Rect* o, CDDS* s, const Rect* r) {
                     return FilterMosaic(d, o, s, r, 5, 3);
                   }});
  // Centre (20, 10), direction 450, distance 3, frequency 250, begin angle 25, reduction 7, 4 unread bytes.
  cases.push_back({111, Le({{20, 4}, {10, 4}, {450, 4}, {3, 4}, {250, 4}, {25, 4}, {7, 4}, {0x55, 4}}),
                   [](CDDS* d, Rect* o, CDDS* s, const Rect* r) {
                     i32 ax, ay;
                     CModule_FilterBase::DirectionAmplitude(450, 3, &ax, &ay);
                     // Frequency and begin angle are hundredths turned into 16.16 fixed point: 250
                     // becomes 163840 (2.5) and 25 becomes 16384 (0.25). The reduction 7 has no
                     // counterpart in this call.
                     return FilterZigzag(d, o, s, r, 20, 10, ax, ay, 250 * 65536 / 100, 25 * 65536 / 100);
                   }});
  return cases;
}

// Each filter module's object shows its picture through the filter called
// directly with the same numbers: in place at full opacity, and blended back
// from a scratch result otherwise.
TEST_F(FilterModuleTest, EachFilterModuleDrawsWhatItsFilterMakes) {
  std::vector<u8> palette;
  // The same formula as in WriteArchives; change both together or the monotone case fails.
  for (u32 i = 0; i < 256; ++i) palette.insert(palette.end(), {static_cast<u8>(255 - i), static_cast<u8>(i / 2), static_cast<u8>(i), 0});
  struct Mode {
    u16 opacity, blend;
  };
  // Opacity 256 with blend 0 takes the in-place path. The other two go through a scratch surface,
  // one at half opacity and one with another blend mode.
  const Mode modes[] = {{256, 0}, {128, 0}, {200, 1}};
  u32 id = 1;
  for (const FilterCase& c : FilterCases(&palette)) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " opacity " + std::to_string(mode.opacity));
      CModule* m = Make(c.type, c.operands, mode.opacity, mode.blend);
      ASSERT_NE(m, nullptr);
      // Restore loads what the operands refer to, such as the palette of type 105, so it comes
      // before the first draw.
      ASSERT_TRUE(m->Restore());
      CObject* o = Carrier(id, m);
      ASSERT_NE(o, nullptr);
      ASSERT_TRUE(Settle());
      CDDS want, scratch;
      ASSERT_TRUE(want.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
      ASSERT_TRUE(scratch.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
      Paint(want);
      const Rect all{0, 0, kW, kH};
      // With a null destination the filter changes its source in place. This branch has to match
      // the module's own choice, since filtering in place and blending a full result back are
      // different paths.
      if (mode.opacity == 256 && mode.blend == 0) {
        ASSERT_TRUE(c.direct(nullptr, nullptr, &want, &all));
      } else {
        Rect out{};
        ASSERT_TRUE(c.direct(&scratch, &out, &want, &all));
        // The filter reports in out where its result belongs, but the pixels start at the scratch
        // surface's corner. The source rectangle is therefore out moved to (0, 0), and out.left
        // and out.top give the target.
        const Rect src{0, 0, out.right - out.left, out.bottom - out.top};
        BlendBlt(&want, nullptr, 0, nullptr, out.left, out.top, &scratch, 0, 0, nullptr, 0, &src, mode.opacity,
                 mode.blend, nullptr);
      }
      EXPECT_EQ(CountDifferences(*o->GetWorkSurface(), want), 0u);
      // Checks the composed screen too: the object stands at (10, 20), so its pixel (5, 7) appears
      // at (15, 27). The top byte is masked off because only colour counts.
      EXPECT_EQ(PixelAt(*Picture(), 10 + 5, 20 + 7) & 0xFFFFFF, PixelAt(want, 5, 7) & 0xFFFFFF);
      // Every case uses the same position, so the old object must go before the next one is drawn.
      live->DeleteObject(o);
      ++id;
    }
  }
}

TEST_F(FilterModuleTest, ReplaceFollowsItsMapAndRefusesAMapSmallerThanThePicture) {
  // Map 1, direction 900 (a quarter turn), distance 2, begin angle 10.
  CModule* m = Make(112, Le({{1, 4}, {900, 4}, {2, 4}, {10, 4}}), 256, 0);
  ASSERT_TRUE(m->Restore());
  auto* replace = static_cast<CModule_FilterBase*>(m);
  ASSERT_NE(replace->GetMap(), nullptr);
  EXPECT_EQ(replace->GetMapId(), 1u);
  CObject* o = Carrier(1, m);
  ASSERT_TRUE(Settle());
  CDDS want;
  ASSERT_TRUE(want.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Paint(want);
  const Rect all{0, 0, kW, kH};
  // Direction 900 with distance 2 gives the amplitude (-2, 0) in 16.16, and begin angle 10 becomes
  // 10 * 65536 / 100 = 6553.
  ASSERT_TRUE(FilterReplace(nullptr, nullptr, &want, &all, replace->GetMap()->GetTopRow(), replace->GetMap()->GetPitch(),
                            nullptr, -2 * 65536, 0, 10 * 65536 / 100));
  EXPECT_EQ(CountDifferences(*o->GetWorkSurface(), want), 0u);

  // A map of half the size would be read past its end: the module draws nothing.
  CModule* small = Make(112, Le({{2, 4}, {900, 4}, {2, 4}, {10, 4}}), 256, 0);
  // Loading the small map succeeds; the refusal comes only when the module draws and compares the
  // sizes.
  ASSERT_TRUE(small->Restore());
  CObject* o2 = Carrier(2, small);
  ASSERT_TRUE(Settle());
  // The direct filter changed want in place above, so it is painted afresh to stand for the
  // untouched picture.
  Paint(want);
  EXPECT_EQ(CountDifferences(*o2->GetWorkSurface(), want), 0u);
}

// Angles are in tenths of a degree and amplitudes in 16.16. Direction 0 points along +y and 900
// along -x, the signs the replace and zigzag expectations build on.
TEST_F(FilterModuleTest, DirectionsGiveAmplitudesOnTheAxes) {
  i32 ax = 0, ay = 0;
  CModule_FilterBase::DirectionAmplitude(900, 5, &ax, &ay);
  EXPECT_EQ(ax, -5 * 65536);
  EXPECT_EQ(ay, 0);
  CModule_FilterBase::DirectionAmplitude(0, 5, &ax, &ay);
  EXPECT_EQ(ax, 0);
  EXPECT_EQ(ay, 5 * 65536);
}

TEST_F(FilterModuleTest, ColourTintsAQuarterAndRotateScaleLeavesThePicture) {
  CModule* tint = Make(107, {255, 0, 0}, 64, 0);
  CObject* o = Carrier(1, tint);
  CModule* none = Make(106, {}, 256, 0);
  // Placed at x 200, clear of the first object, which spans 10 to 73.
  CObject* o2 = Carrier(2, none, 200, 20);
  ASSERT_TRUE(Settle());
  CDDS want;
  ASSERT_TRUE(want.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Paint(want);
  EXPECT_EQ(CountDifferences(*o2->GetWorkSurface(), want), 0u);
  const u32 before = PatternAt(3, 4), after = PixelAt(*o->GetWorkSurface(), 3, 4);
  const i32 r0 = (before >> 16) & 255, r1 = (after >> 16) & 255;
  const i32 g0 = (before >> 8) & 255, g1 = (after >> 8) & 255;
  // Opacity 64 of 256 moves each channel a quarter of the way to the tint: red 33 rises by 222 / 4
  // = 55 to 88, and green 50 falls by 12 to 38. The tolerance of 1 allows for rounding.
  EXPECT_NEAR(r1, r0 + (255 - r0) / 4, 1);
  EXPECT_NEAR(g1, g0 - g0 / 4, 1);
  // Type 106 reports success without writing, so the text placed here beforehand must survive.
  char text[32] = "untouched";
  EXPECT_TRUE(none->GetInfoString(text, sizeof text));
  EXPECT_STREQ(text, "untouched");
}

TEST_F(FilterModuleTest, PaletteMustHoldExactly256Colours) {
  CModule* good = Make(105, Le({{1, 4}}), 256, 0);
  EXPECT_TRUE(good->Restore());
  // 256 colours of four bytes each.
  EXPECT_EQ(static_cast<CModule_FilterBase*>(good)->GetPalette().size(), 1024u);
  CModule* shortOne = Make(105, Le({{2, 4}}), 256, 0);
  EXPECT_FALSE(shortOne->Restore());
  // The archive has no palette 9, so the load itself fails.
  CModule* missing = Make(105, Le({{9, 4}}), 256, 0);
  EXPECT_FALSE(missing->Restore());
  // These modules were never attached to an object, so the test has to destroy them.
  for (CModule* m : {good, shortOne, missing}) m->Destroy();
}

// Parameter blocks of the wrong size are refused; the right one round-trips,
// and so does the saved form through a "Modl" block.
TEST_F(FilterModuleTest, BlocksAndSavedFormsOfEveryType) {
  // Both tables are indexed by type - 100. The parameter block can be longer than the saved form:
  // type 111 takes 32 bytes in memory and 31 when saved.
  const u32 blocks[] = {8, 4, 8, 6, 4, 8, 4, 8, 4, 24, 8, 32, 20, 16, 44, 36, 8, 40};
  const u32 savedSizes[] = {7, 3, 7, 5, 3, 7, 3, 7, 3, 23, 7, 31, 19, 14, 41, 36, 8, 37};
  for (u32 type = 100; type <= 117; ++type) {
    SCOPED_TRACE(type);
    CModule* m = live->CreateModule(type);
    ASSERT_NE(m, nullptr);
    const u32 size = blocks[type - 100];
    EXPECT_EQ(m->GetDataSize(), savedSizes[type - 100]);
    // One byte more than needed, so that the call with size + 1 still points at real memory.
    std::vector<u8> block(size + 1);
    for (u32 i = 0; i < block.size(); ++i) block[i] = static_cast<u8>(i * 37 + 11);
    EXPECT_FALSE(m->SetParam(block.data(), size - 1));
    EXPECT_FALSE(m->SetParam(block.data(), size + 1));
    EXPECT_FALSE(m->SetParam(nullptr, size));
    ASSERT_TRUE(m->SetParam(block.data(), size));
    std::vector<u8> back(size);
    EXPECT_FALSE(m->GetParam(back.data(), size - 1));
    ASSERT_TRUE(m->GetParam(back.data(), size));
    std::vector<u8> again(size);
    CModule* copy = live->CreateModule(type);
    std::vector<u8> modl(m->GetModlSize());
    u8* w = modl.data();
    u32 room = static_cast<u32>(modl.size());
    ASSERT_TRUE(m->WriteModl(&w, &room));
    // WriteModl moves the pointer and counts down the room. Zero left over proves that GetModlSize
    // was exact.
    EXPECT_EQ(room, 0u);
    const u8* r = modl.data();
    u32 remaining = static_cast<u32>(modl.size());
    ASSERT_TRUE(copy->ReadModl(&r, &remaining));
    ASSERT_TRUE(copy->GetParam(again.data(), size));
    // Both sides come from GetParam, so the copy is held to what the original module reports, not
    // to the raw input block.
    EXPECT_EQ(again, back);
    // A saved form cut short fails.
    const u8* r2 = modl.data();
    u32 cut = static_cast<u32>(modl.size()) - 3;
    EXPECT_FALSE(copy->ReadModl(&r2, &cut));
    m->Destroy();
    copy->Destroy();
  }
  // Type 103: opacity 256 Normal, brightness -3 in 6 bytes.
  CModule* b = live->CreateModule(103);
  // Low byte first: 00 01 is opacity 256, 00 00 is blend 0 and FD FF is -3.
  const u8 six[6] = {0x00, 0x01, 0x00, 0x00, 0xFD, 0xFF};
  EXPECT_TRUE(b->SetParam(six, 6));
  // A refused block must leave the earlier values alone; the text below still shows them.
  EXPECT_FALSE(b->SetParam(six, 5));
  char text[96];
  EXPECT_TRUE(b->GetInfoString(text, sizeof text));
  EXPECT_STREQ(text, "Opacity=256, Blend=Normal, Brightness=-3");
  b->Destroy();
}

// ---- active filters ----

TEST_F(FilterModuleTest, RandomNoiseLevelFollowsTimeAndEndsItsObject) {
  // Mode bit 4, noise mode 0, opacity 0 -> 256 over 1000 ms, interval 100.
  CModule* m = live->CreateModule(113);
  const auto data = Le({{0x10, 1}, {0, 1}, {0, 2}, {256, 2}, {1000, 4}, {100, 4}});
  // The active filters get their saved form directly, without the converter, and here with its
  // exact length of 14 bytes.
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  auto* noise = static_cast<CModule_ActiveFilter_RandomNoise*>(m);
  CObject* o = Carrier(1, m);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(m->IsActive());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  EXPECT_EQ(noise->GetElapsed(), 500u);
  // Halfway through: 256 * 500 / 1000 = 128.
  EXPECT_EQ(noise->GetLevel(), 128u);
  // The picture carries noise at level 128.
  CDDS plain;
  ASSERT_TRUE(plain.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Paint(plain);
  // Noise can only be compared when both sides use the same seed, so the module's own is passed
  // in.
  FilterRandomNoise(nullptr, nullptr, &plain, nullptr, true, 128, noise->GetSeed(), 0);
  EXPECT_EQ(CountDifferences(*o->GetWorkSurface(), plain), 0u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Step(100));
  // At 900 ms the object must still be there; the next step reaches 1000.
  EXPECT_NE(live->FindObject(1), nullptr);
  ASSERT_TRUE(Step(100));
  // A frame of no length gives the removal a chance to take effect without moving time on.
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(live->FindObject(1), nullptr);
}

TEST_F(FilterModuleTest, ATimeOfZeroEndsAtTheFirstUpdate) {
  CModule* m = live->CreateModule(117);
  // Option 0, time 0, interval 0, blend 0, opacity 256 -> 0, amplitude 4 -> 8, wave 10 -> 20, period step 100.
  const auto data = Le({{0, 4}, {0, 4}, {0, 4}, {0, 1}, {256, 2}, {0, 2}, {4, 4}, {8, 4}, {10, 4}, {20, 4}, {100, 4}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  // Even with a time of 0 the module counts as active until an update has run; that update then
  // jumps straight to the end values, here opacity 0.
  EXPECT_TRUE(m->IsActive());
  ASSERT_NE(Carrier(1, m), nullptr);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Step(33));
  EXPECT_FALSE(m->IsActive());
  EXPECT_EQ(static_cast<CModule_ActiveFilter_RasterScroll*>(m)->GetOpacity(), 0);
}

TEST_F(FilterModuleTest, RasterScrollStartMiddleAndEnd) {
  CModule* m = live->CreateModule(117);
  // Time 1000, interval 100, blend Copy, opacity 256, amplitude 0 -> 10, wave length 0 (every row alike),
  // a quarter wave per update.
  const auto data = Le({{0, 4}, {1000, 4}, {100, 4}, {5, 1}, {256, 2}, {256, 2}, {0, 4}, {10, 4}, {0, 4}, {0, 4}, {250, 4}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  auto* raster = static_cast<CModule_ActiveFilter_RasterScroll*>(m);
  CObject* o = Carrier(1, m);
  ASSERT_TRUE(Settle());
  CDDS want;
  ASSERT_TRUE(want.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Paint(want);
  EXPECT_EQ(CountDifferences(*o->GetWorkSurface(), want), 0u) << "amplitude 0 at the start";
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  // One offset per picture row. With wave length 0 the phase does not change from row to row, so
  // all are equal.
  ASSERT_EQ(raster->GetOffsets().size(), static_cast<size_t>(kH));
  for (i32 v : raster->GetOffsets()) EXPECT_EQ(v, raster->GetOffsets()[0]);
  std::vector<i32> offsets(kH);
  // Five updates of 250 make 1250, which wraps to 250 of 1000, or 16384 of 65536. The sine is 1
  // there, and the amplitude has reached 10 * 500 / 1000 = 5.
  MakeRasterScrollOffsets(offsets.data(), kH, 16384, 0, 5);  // period 250 of 1000
  EXPECT_EQ(offsets[0], 5);
  EXPECT_EQ(raster->GetOffsets(), offsets);
  // want still holds the plain picture, so a match also shows that the module starts from the
  // original each frame and does not pile up shifts.
  FilterRasterScroll(nullptr, nullptr, &want, nullptr, offsets.data());
  EXPECT_EQ(CountDifferences(*o->GetWorkSurface(), want), 0u);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Step(100));
  // 11 * 250 = 2750 wraps to 750, where the sine is -1. The amplitude is held at its end value 10
  // although 1100 ms have passed, hence -10.
  MakeRasterScrollOffsets(offsets.data(), kH, 49152, 0, 10);  // eleven updates: period 750
  EXPECT_EQ(offsets[0], -10);
  EXPECT_EQ(raster->GetOffsets(), offsets);
  EXPECT_FALSE(m->IsActive());
  EXPECT_NE(live->FindObject(1), nullptr) << "option bit 0 is clear: the object stays";
}

TEST_F(FilterModuleTest, RasterScrollAtOpacityZeroDrawsNothing) {
  CModule* m = live->CreateModule(117);
  const auto data = Le({{0, 4}, {1000, 4}, {100, 4}, {0, 1}, {0, 2}, {0, 2}, {9, 4}, {9, 4}, {8, 4}, {8, 4}, {0, 4}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  CObject* o = Carrier(1, m);
  ASSERT_TRUE(Settle());
  // The amplitude of 9 would shift rows visibly, so an unchanged picture after this step can only
  // come from the opacity of 0.
  ASSERT_TRUE(Step(300));
  CDDS want;
  ASSERT_TRUE(want.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Paint(want);
  EXPECT_EQ(CountDifferences(*o->GetWorkSurface(), want), 0u);
}

TEST_F(FilterModuleTest, VibratePathPassesOnePointPerUpdateAndCanRemoveItself) {
  CModule* m = live->CreateModule(115);
  // Path mode, bit 5 (remove the module), time 300, interval 30, speed 65536, ranges 4 -> 4.
  const auto data = Le({{0x21, 4}, {300, 4}, {30, 4}, {65536, 4}, {0, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  auto* vib = static_cast<CModule_ActiveFilter_Vibrate*>(m);
  CObject* o = Carrier(1, m);
  ASSERT_TRUE(Settle());
  // The shift is the path point times the range of 4: -1.0 gives -4 and 0.5 gives 2.
  EXPECT_EQ(vib->GetShift().x, -4);  // point 0: x -1.0, y 0.5
  EXPECT_EQ(vib->GetShift().y, 2);
  for (u32 i = 1; i <= 3; ++i) {
    ASSERT_TRUE(Step(30));
    EXPECT_EQ(vib->GetPhaseY(), i);
    EXPECT_EQ(vib->GetPhaseX(), 0u);
  }
  // A longer frame still passes only one point.
  ASSERT_TRUE(Step(90));
  EXPECT_EQ(vib->GetPhaseY(), 4u);
  // Point 4: x -0.5, y -0.5: the picture moves left and up by 2.
  CDDS want;
  ASSERT_TRUE(want.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Paint(want);
  const Rect all{0, 0, kW, kH};
  ScrollSurfaceRect(&want, &all, &all, -2, -2);
  EXPECT_EQ(CountDifferences(*o->GetWorkSurface(), want), 0u);
  // 180 ms have passed so far, so these steps run well beyond the limit of 300. The module is then
  // gone from its slot, and m and vib are not used again.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Step(30));
  EXPECT_EQ(o->FindModule(1), nullptr);
  EXPECT_EQ(live->FindObject(1), o);
}

TEST_F(FilterModuleTest, ReplaceWaveRecomputesAndRebuildsItsDirectionsWhenThePivotMoves) {
  CModule* m = live->CreateModule(114);
  // Centre mode, time 1000, interval 100, blend 0, opacity 0 -> 256, mask 1, amplitude 0 -> 8, centre (3, 4), phase step 150.
  const auto data = Le({{0x10, 4}, {1000, 4}, {100, 4}, {0, 1}, {0, 2}, {256, 2}, {1, 4}, {0, 4}, {8, 4}, {3, 4}, {4, 4}, {150, 4}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  auto* wave = static_cast<CModule_ActiveFilter_Replace*>(m);
  CObject* o = Carrier(1, m);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(wave->GetOpacity(), 0);
  // Building the directions is counted because they should be kept between frames and made again
  // only when the pivot moves.
  EXPECT_EQ(wave->GetDirectionBuilds(), 1u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  EXPECT_EQ(wave->GetOpacity(), 128);
  EXPECT_EQ(wave->GetAmplitude(), 4 * 65536);
  // Five updates of 150 each; the phase grows per update, while opacity and amplitude follow the
  // elapsed time.
  EXPECT_EQ(wave->GetPhase(), 750);
  ASSERT_TRUE(Step(100));
  EXPECT_EQ(wave->GetPhase(), 900);
  EXPECT_EQ(wave->GetDirectionBuilds(), 1u);
  // The offset moves the pivot, which makes the stored directions stale; the next step must build
  // them a second time.
  o->SetOffset(5, 0);
  o->Invalidate(nullptr);
  ASSERT_TRUE(Step(100));
  EXPECT_EQ(wave->GetDirectionBuilds(), 2u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  // 1200 ms have passed, beyond the limit of 1000, so opacity and amplitude must stop at their end
  // values.
  EXPECT_EQ(wave->GetOpacity(), 256);
  EXPECT_EQ(wave->GetAmplitude(), 8 * 65536);
  EXPECT_FALSE(m->IsActive());
}

TEST_F(FilterModuleTest, BlurStartsFromThePictureAndTrailsAMovingObject) {
  // A black screen-sized backdrop, a white 16 x 16 square, and a blur environment over both.
  CObject* back = Solid(1, 1, 0, 800, 600, 0);
  ASSERT_NE(back, nullptr);
  CObject* square = Solid(2, 2, 0, 16, 16, 0xFFFFFF);
  square->SetPosition(100, 100);
  CObject* blur = live->CreateObject(121, 0, LayerFlags(3, 3), "environment-1");
  ASSERT_NE(blur, nullptr);
  // The blur works on the area of its object, so it is stretched over the whole 800 x 600 screen.
  blur->SetSize(800, 600);
  CModule* m = live->CreateModule(116);
  // Time 1000, weight 128 -> 128.
  const auto data = Le({{1000, 4}, {128, 2}, {128, 2}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  ASSERT_TRUE(blur->AttachModule(0, m));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(PixelAt(*Picture(), 108, 108) & 0xFFFFFF, 0xFFFFFFu) << "the first frame is the picture";
  // The square moves 32 pixels right: its old place fades by half each frame.
  square->SetPosition(132, 100);
  square->AddState(CObject::kStateGeometry);
  ASSERT_TRUE(Step(33));
  EXPECT_EQ(static_cast<CModule_ActiveFilter_Blur*>(m)->GetWeight(), 128u);
  // The shift rounds down, so both directions give 127: 255 + (-255 * 128 >> 8) = 255 - 128, and 0
  // + (255 * 128 >> 8) = 127.
  EXPECT_EQ(PixelAt(*Picture(), 108, 108) & 0xFF, 127u);
  EXPECT_EQ(PixelAt(*Picture(), 140, 108) & 0xFF, 127u);
  ASSERT_TRUE(Step(33));
  // The second frame blends with the first result, not with the picture: 127 - 64 = 63 at the old
  // place and 127 + 64 = 191 at the new one.
  EXPECT_EQ(PixelAt(*Picture(), 108, 108) & 0xFF, 63u);
  EXPECT_EQ(PixelAt(*Picture(), 140, 108) & 0xFF, 191u);
}

TEST_F(FilterModuleTest, BlurEndsItsObjectWhenItReachesFullWeight) {
  CObject* blur = live->CreateObject(121, 0, LayerFlags(3, 3), "environment-1");
  blur->SetSize(800, 600);
  CModule* m = live->CreateModule(116);
  const auto data = Le({{200, 4}, {0, 2}, {256, 2}});
  ASSERT_TRUE(m->ReadOperands(data.data(), static_cast<u32>(data.size())));
  ASSERT_TRUE(m->Restore());
  ASSERT_TRUE(blur->AttachModule(0, m));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Step(100));
  // Half of the 200 ms gives half of the way from 0 to 256. At full weight the history no longer
  // shows, so the effect can end there.
  EXPECT_EQ(static_cast<CModule_ActiveFilter_Blur*>(m)->GetWeight(), 128u);
  ASSERT_TRUE(Step(100));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(live->FindObject(121), nullptr);
}

// ---- the blur pass itself ----

class BlurPassTest : public StageTest {};

TEST_F(BlurPassTest, WeightsAndLevelsGiveTheSameHistory) {
  // Goes through every SIMD level this machine supports, so that each code path is held to the
  // same numbers.
  for (u32 level = 0; level <= GetSupportedSimdLevel(); ++level) {
    SetSimdLevel(level);
    SCOPED_TRACE(SimdLevelName(level));
    CDDS s;
    // 37 pixels is no multiple of 4, 8 or 16, so a vector loop is left with a remainder at the end
    // of each row.
    ASSERT_TRUE(s.CreateSurface(37, 5, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    AlphaSurface h;
    ASSERT_TRUE(BlurPrepare(&h, 37, 5, 32));
    // The history's width is counted in bytes, four per pixel here.
    EXPECT_EQ(h.GetWidth(), 37u * 4);
    Paint(s);
    // 256: unchanged, and the history becomes the picture.
    BlurApply(&s, &h, 256);
    EXPECT_EQ(PixelAt(s, 3, 2) & 0xFFFFFF, PatternAt(3, 2));
    EXPECT_EQ(h.GetRow(2)[3 * 4 + 1], (PatternAt(3, 2) >> 8) & 255);
    // 0: frozen.
    s.Cls(0xFFFFFF, nullptr);
    BlurApply(&s, &h, 0);
    // The last pixel of the last row, which lies in the remainder of a vector loop. White was
    // painted, but the history's pattern must come back.
    EXPECT_EQ(PixelAt(s, 36, 4) & 0xFFFFFF, PatternAt(36, 4));
    // 128: white over the history, per channel, against the scalar formula.
    s.Cls(0xFFFFFF, nullptr);
    BlurApply(&s, &h, 128);
    for (i32 x = 0; x < 37; ++x) {
      const u32 old = PatternAt(x, 1);
      u32 want = 0;
      for (int c = 0; c < 3; ++c) {
        const i32 v = (old >> (8 * c)) & 255;
        // A history value of 99 gives 99 + (156 * 128 >> 8) = 177. The history is still the plain
        // pattern, because weight 0 left it alone.
        want |= static_cast<u32>(v + ((255 - v) * 128 >> 8)) << (8 * c);
      }
      ASSERT_EQ(PixelAt(s, x, 1) & 0xFFFFFF, want) << x;
    }
    // An odd weight over the pattern, byte 3 of the history marked: the
    // colour bytes follow the formula, byte 3 stays the history's, and the
    // history and the picture agree.
    for (i32 x = 0; x < 37; ++x) h.GetRow(3)[4 * x + 3] = static_cast<u8>(x * 5 + 1);
    // BlurApply overwrites the history, so the expected values need a copy taken before the call.
    std::vector<u8> old(h.GetRow(3), h.GetRow(3) + 37 * 4);
    // Paint leaves byte 3 of the picture at 0, so a marked byte in the result can only come from
    // the history.
    Paint(s);
    BlurApply(&s, &h, 77);
    for (i32 x = 0; x < 37; ++x) {
      const u32 p = PatternAt(x, 3);
      u32 want = static_cast<u32>(old[4 * x + 3]) << 24;
      for (int c = 0; c < 3; ++c) {
        const i32 v = old[4 * x + c];
        // Differences may be negative, and the shift rounds them down: 100 towards 0 gives -7700
        // >> 8 = -31, not -30. Every level has to round the same way.
        want |= static_cast<u32>(v + ((static_cast<i32>((p >> (8 * c)) & 255) - v) * 77 >> 8)) << (8 * c);
      }
      ASSERT_EQ(PixelAt(s, x, 3), want) << x;
      u32 hist;
      std::memcpy(&hist, h.GetRow(3) + 4 * x, 4);
      ASSERT_EQ(hist, want) << x;
    }
  }
  // The level is a global setting, so it is put back to the highest for the tests that run
  // afterwards.
  SetSimdLevel(GetSupportedSimdLevel());
  AlphaSurface h;
  EXPECT_FALSE(BlurPrepare(&h, 4, 4, 8));
  EXPECT_TRUE(BlurPrepare(&h, 4, 4, 16));
  // A 16-bit picture is kept unpacked in the history, three bytes per pixel: 4 * 3 = 12. A depth
  // of 8 is refused.
  EXPECT_EQ(h.GetWidth(), 12u);
}

TEST_F(BlurPassTest, WhiteOverBlackShows127On16BitSurfaces) {
  Start(plat::PixelLayout::Rgb565);
  CDDS s;
  ASSERT_TRUE(s.CreateSurface(8, 2, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  AlphaSurface h;
  ASSERT_TRUE(BlurPrepare(&h, 8, 2, 16));
  s.Cls(0xFFFF, nullptr);
  BlurApply(&s, &h, 128);
  // Each channel: history 0 + (248 x 128) >> 8 = 124 for 5 bits, 126 for green; packed back.
  EXPECT_EQ(h.GetRow(0)[0], 124);
  EXPECT_EQ(h.GetRow(0)[1], 126);
  // The low bits are dropped when packing: 124 >> 3 = 15 and 126 >> 2 = 31, which gives 0x7BEF.
  EXPECT_EQ(PixelAt(s, 0, 0), static_cast<u32>((124 >> 3) << 11 | (126 >> 2) << 5 | (124 >> 3)));
}

}  // namespace
