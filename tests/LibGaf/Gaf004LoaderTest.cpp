/*
 * Builds small picture containers in memory, writes them to a temporary directory and checks what
 * Gaf004Loader reads back from them. Opened derives two keys, one from a file name and one from
 * the type string, opens the container with the first and then hands the second to SetKey. Decode
 * runs a frame into a colour plane and an alpha plane, which the tests compare with the raw
 * samples the pictures were encoded from. Damaged containers are matched to exact return codes, so
 * a change in the order of the loader's checks can break a test even when the input is still
 * refused.
 */
#include "LibGaf/Gaf004Loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "LibGaf/GafFormat.h"
#include "LibGame/PictureKey.h"
#include "LibGame/VarcArchive.h"
#include "support/Gaf4Writer.h"
#include "support/MozWriter.h"
#include "support/PngFixture.h"
#include "support/TempDir.h"
#include "support/VarcWriter.h"

using namespace fixture;

namespace {

// The same string goes into the container and into MakePictureKey, so the frame key in Opened fits
// a default container only while both sides use this constant.
const char kType[] = "KELMAR-PICTURE";

// The stored file name matters to the loader: opening works only with a key made from a matching
// name, so tests that use this shape pass some spelling of Pic01.4ag.
Gaf4Shape OneFrame(const std::vector<Gaf4Chunk>& chunks, const std::string& type = kType) {
  Gaf4Shape shape;
  shape.fileName = "Pic01.4ag";
  shape.typeName = type;
  shape.frames.push_back(Gaf4Frame{chunks, "DSET", {}, false});
  return shape;
}

// The result code stays -1 when the file can't be opened or the seek fails, a value the tests
// never expect, so such a setup failure shows up in their first check of it.
struct Opened {
  std::vector<u8> fileKey = std::vector<u8>(320), frameKey = std::vector<u8>(320);
  u32 fileKeyLength = 0, frameKeyLength = 0;
  BoundedFile file;
  Gaf004Loader loader;
  int open = -1;
  Opened(const std::string& path, const std::string& keyName, i64 start = 0, const char* type = kType) {
    // The key name is separate from the path, so a test can open one file on disk under a
    // differently spelled or wrong name.
    fileKeyLength = MakePictureKeyFromPath(keyName.c_str(), fileKey.data());
    frameKeyLength = MakePictureKey(type, frameKey.data());
    // The seek comes before the loader's Open, which makes the current position the start of the
    // container. A start of 1000 therefore reads a container embedded at that offset.
    if (!file.Open(path.c_str(), plat::OpenMode::Read) || !file.Seek(start)) return;
    open = loader.Open(&file, fileKey.data(), fileKeyLength);
    // Runs even when Open failed, and its result is dropped here. A wrong frame key is noticed
    // later, when a frame is read.
    loader.SetKey(frameKey.data(), frameKeyLength);
  }
};

struct Decoded {
  int code;
  std::vector<u8> colour, alpha;
};

// Both planes start at zero and have no row padding: a 6 by 4 picture gets a 96 byte colour plane
// with pitch 24 and a 24 byte alpha plane with pitch 6. The masks place blue in the first byte,
// green in the second and red in the third.
Decoded Decode(Gaf004Loader& loader, u32 frame, u32 w, u32 h) {
  Decoded d{0, std::vector<u8>(w * h * 4, 0), std::vector<u8>(w * h, 0)};
  FrameTarget t[2];
  t[0].bits = d.colour.data();
  t[0].pitch = static_cast<i32>(w * 4);
  t[0].bytesPerPixel = 4;
  t[0].rMask = 0xFF0000;
  t[0].gMask = 0xFF00;
  t[0].bMask = 0xFF;
  t[1].bits = d.alpha.data();
  t[1].pitch = static_cast<i32>(w);
  t[1].bytesPerPixel = 1;
  t[1].aMask = 0xFF;
  d.code = loader.DecodeFrame(frame, t, 2);
  return d;
}

class Gaf004LoaderTest : public ::testing::Test {
 protected:
  // The default name is reused by the cases of a table, one after another. Pass another name while
  // an earlier file is still being read.
  std::string Write(const std::vector<u8>& bytes, const char* name = "Pic01.4ag") {
    const std::string path = (dir / name);
    WriteBytes(path, bytes);
    return path;
  }
  testsupport::TempDir dir;
};

TEST_F(Gaf004LoaderTest, ReadsInformationAndDecodesColourAndAlpha) {
  // The arguments are width, height, PNG colour type and seed. The same four values given to
  // PatternSamples return the samples before encoding, which is what the decoded planes are
  // compared with.
  const std::vector<u8> rgba = PatternPng(6, 4, 6, 1), rgb = PatternPng(6, 4, 2, 2), mask = PatternPng(6, 4, 0, 3);
  Gaf4Shape shape = OneFrame({PictChunk(rgba)});
  // The three frames cover the sources of alpha: frame 0 carries it inside the picture, frame 1 in
  // a separate EXAL chunk, and frame 2 has none.
  shape.frames.push_back(Gaf4Frame{{PictChunk(rgb), DataChunk("CMNT", {'h', 'i'}), ExalChunk(mask)}, "DSET", {}, false});
  shape.frames.push_back(Gaf4Frame{{PictChunk(rgb)}, "DSET", {}, false});
  const std::string path = Write(BuildGaf4(shape).bytes);
  // The directory and the upper case differ from the stored Pic01.4ag, so this open succeeds only
  // if neither affects the key.
  Opened o(path, "data\\PIC01.4AG");
  ASSERT_EQ(o.open, 0);
  EXPECT_EQ(o.loader.GetFrameCount(), 3u);
  PictureInfo info;
  ASSERT_EQ(o.loader.GetInfo(&info), 0);
  EXPECT_EQ(info.version, 0x0300u);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.header), kType);
  // The type name has 14 characters, so byte 60 lies well past its terminator and checks what
  // fills the rest of the field.
  EXPECT_EQ(info.header[60], 0x5C);

  FrameInfo fi;
  ASSERT_EQ(o.loader.GetFrameInfo(1, &fi), 0);
  EXPECT_EQ(fi.index, 1u);
  EXPECT_EQ(fi.pict.width, 6u);
  EXPECT_EQ(fi.pict.height, 4u);
  EXPECT_EQ(fi.pict.dataSize, rgb.size());
  // Bit 2 tells whether the picture itself has alpha. It is clear here although the frame has a
  // separate alpha picture, and set for the RGBA picture of frame 0.
  EXPECT_EQ(fi.pict.flags & 2, 0u);
  EXPECT_EQ(fi.exal.colorType, 0u);
  EXPECT_EQ(fi.record.pictOrder, 0);
  // The alpha picture is the third chunk of the frame but has order 1, because the comment chunk
  // between them is not counted. A missing chunk has order -1.
  EXPECT_EQ(fi.record.exalOrder, 1);
  EXPECT_EQ(fi.record.mozOrder, -1);
  ASSERT_EQ(o.loader.GetFrameInfo(0, &fi), 0);
  EXPECT_EQ(fi.pict.flags & 2, 2u);

  auto samples = [](u32 w, u32 h, int type, u32 seed) { return PatternSamples(w, h, type, seed); };
  const std::vector<u8> sa = samples(6, 4, 6, 1), sb = samples(6, 4, 2, 2), sm = samples(6, 4, 0, 3);
  Decoded d0 = Decode(o.loader, 0, 6, 4), d1 = Decode(o.loader, 1, 6, 4), d2 = Decode(o.loader, 2, 6, 4);
  ASSERT_EQ(d0.code, 0);
  ASSERT_EQ(d1.code, 0);
  ASSERT_EQ(d2.code, 0);
  for (u32 i = 0; i < 24; ++i) {
    EXPECT_EQ(d0.colour[4 * i + 2], sa[4 * i]);  // red in the third byte
    EXPECT_EQ(d0.colour[4 * i], sa[4 * i + 2]);
    EXPECT_EQ(d0.alpha[i], sa[4 * i + 3]);  // alpha of the picture itself
    EXPECT_EQ(d1.colour[4 * i + 1], sb[3 * i + 1]);
    EXPECT_EQ(d1.alpha[i], sm[i]);  // the separate alpha picture wins
    EXPECT_EQ(d2.alpha[i], 255);    // no alpha at all
  }
  // Zero filled and larger than the text, so the string comparison finds a terminator whether or
  // not the loader writes one.
  char comment[8] = {};
  EXPECT_EQ(o.loader.ReadComment(1, comment, 8), 0);
  EXPECT_STREQ(comment, "hi");
  // One byte can't hold the two characters, which gives 12. A frame without the requested chunk
  // gives 34 instead.
  EXPECT_EQ(o.loader.ReadComment(1, comment, 1), 12);
  EXPECT_EQ(o.loader.ReadComment(0, comment, 8), 34);
  EXPECT_EQ(o.loader.ReadMosaicChunk(0, comment, 8), 34);
  std::vector<u8> png(rgb.size());
  EXPECT_EQ(o.loader.ReadPictData(2, png.data(), static_cast<u32>(png.size())), 0);
  // ReadPictData hands back the stored PNG stream byte for byte, not decoded pixels.
  EXPECT_EQ(png, rgb);
  // With three frames, index 3 is the first one out of range. GetFrameInfo and DecodeFrame report
  // it with different codes, 27 and 24.
  EXPECT_EQ(o.loader.GetFrameInfo(3, &fi), 27);
  EXPECT_EQ(Decode(o.loader, 3, 6, 4).code, 24);
}

TEST_F(Gaf004LoaderTest, ChunkSelection) {
  const std::vector<u8> first = PatternPng(2, 2, 2, 5), second = PatternPng(2, 2, 2, 6);
  const std::vector<u8> moz = BuildMoz0({{0, 1, 1, 1, 1}});
  // An unknown chunk comes first, two pictures compete, and the tags stand on both sides of the
  // mosaic chunk, so nothing can be found by a fixed position.
  Gaf4Shape shape = OneFrame({DataChunk("JUNK", {1, 2, 3, 4, 5}), PictChunk(first), PictChunk(second),
                            DataChunk("FTAG", {'a'}), DataChunk("FTAG", {'b'}), DataChunk("MOZ_", moz),
                            DataChunk("FTAG", {'c'}), DataChunk("FTAG", {'d'})});
  Opened o(Write(BuildGaf4(shape).bytes), "pic01.4ag");
  ASSERT_EQ(o.open, 0);
  FrameInfo fi;
  ASSERT_EQ(o.loader.GetFrameInfo(0, &fi), 0);
  // Four tags are stored but three are counted: index 2 still reads 'c', while index 3, which
  // would be 'd', is refused with 24.
  EXPECT_EQ(fi.record.ftagCount, 3u);
  // The mosaic chunk is the sixth in the frame yet has order 1. The unknown chunk, the second
  // picture and the tags don't advance the order.
  EXPECT_EQ(fi.record.mozOrder, 1);
  std::vector<u8> png(first.size());
  ASSERT_EQ(o.loader.ReadPictData(0, png.data(), static_cast<u32>(png.size())), 0);
  EXPECT_EQ(png, first);
  char tag = 0;
  EXPECT_EQ(o.loader.ReadFrameTag(0, 2, &tag, 1), 0);
  EXPECT_EQ(tag, 'c');
  EXPECT_EQ(o.loader.ReadFrameTag(0, 3, &tag, 1), 24);
  std::vector<u8> got(moz.size());
  ASSERT_EQ(o.loader.ReadMosaicChunk(0, got.data(), static_cast<u32>(got.size())), 0);
  EXPECT_EQ(got, moz);
}

TEST_F(Gaf004LoaderTest, DefectsAndTheirCodes) {
  const std::vector<u8> png = PatternPng(8, 8, 2, 1);
  std::vector<u8> laced;
  {
    PngShape s;
    s.width = s.height = 8;
    s.colorType = 2;
    s.interlace = true;
    s.samples = PatternSamples(8, 8, 2, 1);
    laced = EncodePng(s);
  }
  // Half of the PNG is wrapped in a chunk that is itself well formed, so GetFrameInfo succeeds and
  // only the PNG decoder meets the damage.
  std::vector<u8> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  // The step names the call where a case is judged: opening, reading the frame information or
  // decoding. The steps before it must succeed, except for code 31.
  enum Step { kOpen, kInfo, kDecode };
  struct Case {
    const char* what;
    std::function<std::vector<u8>()> make;
    Step step;
    int code;
    const char* keyName = "pic01.4ag";
  };
  // The returned function runs later, in the loop over the cases. It therefore copies the edit,
  // whose parameter is gone by then, and refers only to the picture, which lives as long as the
  // test.
  auto build = [&](std::function<void(Gaf4Shape&)> edit) {
    return [edit, &png] {
      Gaf4Shape shape = OneFrame({PictChunk(png)});
      edit(shape);
      return BuildGaf4(shape).bytes;
    };
  };
  // Here the container is built first and one bit is changed afterwards, so no checksum or padding
  // is computed anew. The edits made through build reach the writer before it lays out the bytes.
  auto flip = [&](std::function<size_t(const Gaf4Layout&)> where) {
    return [where, &png] {
      Gaf4Layout l = BuildGaf4(OneFrame({PictChunk(png)}));
      l.bytes[where(l)] ^= 0x20;
      return l.bytes;
    };
  };
  // Neighbouring cases can differ in their code. A chunk count of 0x80000001 gives 9, but the same
  // value as a chunk size gives 7, like a size of 0x10000 that merely runs past the container. A
  // wrong frame key passes Open, which uses only the file key, and fails with 9 when the frame is
  // read.
  const Case cases[] = {
      {"valid", build([](Gaf4Shape&) {}), kDecode, 0},
      {"bad magic", build([](Gaf4Shape& s) { s.magic[3] = '5'; }), kOpen, 7},
      {"version 0x0301", build([](Gaf4Shape& s) { s.version = 0x0301; }), kOpen, 26},
      {"padding A byte flipped", flip([](const Gaf4Layout& l) { return l.paddingAStart; }), kOpen, 7},
      {"padding B byte flipped", flip([](const Gaf4Layout& l) { return l.paddingBStart; }), kOpen, 7},
      {"type name byte flipped", flip([](const Gaf4Layout&) { return size_t{8}; }), kOpen, 7},
      {"wrong file name", build([](Gaf4Shape&) {}), kOpen, 7, "bg001.4ag"},
      {"frame count beyond the file", build([](Gaf4Shape& s) { s.storedFrameCount = 0x40000000; }), kOpen, 10},
      {"wrong frame key", build([](Gaf4Shape& s) { s.frameKeyName = "generic"; }), kInfo, 9},
      {"DSET CRC", build([](Gaf4Shape& s) { s.frames[0].badCrc = true; }), kInfo, 9},
      {"DSET tag", build([](Gaf4Shape& s) { s.frames[0].tag = "DSEU"; }), kInfo, 9},
      {"chunk count above 2^31", build([](Gaf4Shape& s) { s.frames[0].storedCount = 0x80000001u; }), kInfo, 9},
      {"chunk CRC", build([](Gaf4Shape& s) { s.frames[0].chunks[0].badCrc = true; }), kInfo, 9},
      {"chunk size above 2^31", build([](Gaf4Shape& s) { s.frames[0].chunks[0].storedSize = 0x80000001u; }), kInfo, 7},
      {"chunk beyond the container", build([](Gaf4Shape& s) { s.frames[0].chunks[0].storedSize = 0x10000; }), kInfo,
       7},
      {"PICT shorter than 4", build([](Gaf4Shape& s) { s.frames[0].chunks[0] = DataChunk("PICT", {0, 0}); }), kInfo,
       9},
      {"sub-header low bits", build([&](Gaf4Shape& s) { s.frames[0].chunks[0] = PictChunk(png, 0x10); }), kInfo, 9},
      {"encoding not PNG", build([&](Gaf4Shape& s) { s.frames[0].chunks[0] = PictChunk(png, 0x10000); }), kDecode,
       31},
      {"interlaced PNG", build([&](Gaf4Shape& s) { s.frames[0].chunks[0] = PictChunk(laced); }), kDecode, 8},
      {"truncated PNG", build([&](Gaf4Shape& s) { s.frames[0].chunks[0] = PictChunk(truncated); }), kDecode, 18},
      {"alpha picture of another size",
       build([&](Gaf4Shape& s) { s.frames[0].chunks.push_back(ExalChunk(PatternPng(8, 9, 0))); }), kDecode, 9},
      {"no frames", build([](Gaf4Shape& s) { s.frames.clear(); }), kInfo, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened o(Write(c.make()), c.keyName);
    if (c.step == kOpen) {
      EXPECT_EQ(o.open, c.code);
      // A refused container must also leave the loader closed, not half open.
      EXPECT_FALSE(o.loader.IsOpen());
      continue;
    }
    ASSERT_EQ(o.open, 0);
    FrameInfo fi;
    const int info = o.loader.GetFrameInfo(0, &fi);
    if (c.step == kInfo) {
      EXPECT_EQ(info, c.code);
      // A damaged frame gives the same code from both calls. A missing frame doesn't, so the empty
      // container is left out of the second check.
      if (c.code != 27) {
        EXPECT_EQ(Decode(o.loader, 0, 8, 8).code, c.code);
      }
      continue;
    }
    // A picture in another encoding is already reported by GetFrameInfo, and DecodeFrame must then
    // return the same 31. The other cases of this step read their information without error.
    if (c.code == 31) {
      EXPECT_EQ(info, 31);
    } else {
      ASSERT_EQ(info, 0);
    }
    EXPECT_EQ(Decode(o.loader, 0, 8, 8).code, c.code);
  }
}

TEST_F(Gaf004LoaderTest, ContainerInsideAnotherFileReadsTheSame) {
  const std::vector<u8> png = PatternPng(5, 3, 6, 4);
  const std::vector<u8> container = BuildGaf4(OneFrame({PictChunk(png)})).bytes;
  // The filler before and after the container makes an offset counted from the start of the host
  // file land on the wrong bytes.
  std::vector<u8> host(1000 + container.size() + 50, 0x42);
  std::copy(container.begin(), container.end(), host.begin() + 1000);
  Opened loose(Write(container), "Pic01.4ag");
  // Written under its own name because the first loader still reads from Pic01.4ag.
  Opened inner(Write(host, "host.bin"), "Pic01.4ag", 1000);
  ASSERT_EQ(loose.open, 0);
  ASSERT_EQ(inner.open, 0);
  const Decoded a = Decode(loose.loader, 0, 5, 3), b = Decode(inner.loader, 0, 5, 3);
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_EQ(a.alpha, b.alpha);

  // And as an archive entry, through the confined handle.
  const VarcLayout arc = BuildVarc({{"a.bin", {1, 2, 3}, 0, {}}, {"Pic01.4ag", container, 0, {}}, {"z.bin", {9}, 0, {}}});
  const std::string arcPath = Write(arc.bytes, "data.arc");
  Gaf004Loader loader;
  BoundedFile entry;
  // The entry is stored as Pic01.4ag and asked for in upper case, so the archive lookup has to
  // ignore case.
  ASSERT_EQ(VarcOpenEntry(&entry, arcPath.c_str(), "PIC01.4AG", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // The keys of the loose file fit here too, since they come from the file name and the type
  // string and not from where the bytes lie.
  ASSERT_EQ(loader.Open(&entry, loose.fileKey.data(), loose.fileKeyLength), 0);
  ASSERT_EQ(loader.SetKey(loose.frameKey.data(), loose.frameKeyLength), 0);
  const Decoded c = Decode(loader, 0, 5, 3);
  ASSERT_EQ(c.code, 0);
  EXPECT_EQ(c.colour, a.colour);
}

TEST_F(Gaf004LoaderTest, OpenByPathAndArguments) {
  const std::string path = Write(BuildGaf4(OneFrame({PictChunk(PatternPng(2, 2, 2))})).bytes);
  u8 key[320];
  const u32 length = MakePictureKeyFromPath("pic01.4ag", key);
  Gaf004Loader loader;
  EXPECT_EQ(loader.Open(path.c_str(), key, length), 0);
  EXPECT_EQ(loader.GetFrameCount(), 1u);
  loader.Close();
  EXPECT_EQ(loader.GetFrameCount(), 0u);
  EXPECT_EQ(loader.Open((dir / "missing.4ag").c_str(), key, length), 6);
  EXPECT_EQ(loader.Open(path.c_str(), nullptr, 0), 28);
  // The cast chooses the overload, because a bare nullptr would fit both the path and the file
  // parameter.
  EXPECT_EQ(loader.Open(static_cast<BoundedFile*>(nullptr), key, length), 5);
  FrameInfo fi;
  // None of the three failed opens may leave the loader usable, so the call meets a closed loader
  // and returns 23.
  EXPECT_EQ(loader.GetFrameInfo(0, &fi), 23);
  ASSERT_EQ(loader.Open(path.c_str(), key, length), 0);
  FrameInfo wrong;
  // The size field has to hold the value the structure is created with. It is checked before the
  // key: this call returns 22 although the frame key is missing as well.
  wrong.size = 127;
  EXPECT_EQ(loader.GetFrameInfo(0, &wrong), 22);
  EXPECT_EQ(loader.GetFrameInfo(0, &fi), 28);  // no frame key yet
  PictureInfo info;
  info.size = 81;
  EXPECT_EQ(loader.GetInfo(&info), 22);
}

}  // namespace

namespace {

TEST_F(Gaf004LoaderTest, PerPixelDecodeIntoEveryTargetKind) {
  const std::vector<u8> png = PatternPng(3, 2, 6, 7);
  const std::vector<u8> s = PatternSamples(3, 2, 6, 7);
  Opened o(Write(BuildGaf4(OneFrame({PictChunk(png)})).bytes), "pic01.4ag");
  ASSERT_EQ(o.open, 0);
  // Six pixels at 4, 3, 2 or 1 bytes each give the buffer sizes. The 0xAA fill reveals whether a
  // fourth byte was written.
  std::vector<u8> k0(24, 0xAA), k1(24, 0xAA), k2(18), k4(12), k5(6), k6(6), k7(18);
  auto target = [](u32 kind, u8* bits, i32 pitch, u32 r, u32 g, u32 b, u32 a, u32 bpp = 0) {
    FrameTarget t;
    t.kind = kind;
    t.bits = bits;
    t.pitch = pitch;
    t.rMask = r;
    t.gMask = g;
    t.bMask = b;
    t.aMask = a;
    t.bytesPerPixel = bpp;
    return t;
  };
  // For kinds 0, 1 and 2 the mask fields hold byte positions within the pixel, so 2, 1, 0 puts red
  // in the third byte. Kinds 4 and 7 take real bit masks, and kinds 5 and 6 need none.
  FrameTarget t[7] = {target(0, k0.data(), 12, 2, 1, 0, 3),          target(1, k1.data(), 12, 0, 1, 2, 3),
                      target(2, k2.data(), 9, 2, 1, 0, 0),           target(4, k4.data(), 6, 0xF800, 0x07E0, 0x1F, 0),
                      target(5, k5.data(), 3, 0, 0, 0, 0),           target(6, k6.data(), 3, 0, 0, 0, 0),
                      target(7, k7.data(), 9, 0xFF0000, 0xFF00, 0xFF, 0, 3)};
  std::vector<u32> rows;
  // Packs the row and the height into one number: rows 0 and 1 of a picture of height 2 give 2 and
  // 12. Returning 0 lets the decode go on.
  auto row = [](u32 y, u32 height, void* user) {
    static_cast<std::vector<u32>*>(user)->push_back(y * 10 + height);
    return 0;
  };
  ASSERT_EQ(o.loader.DecodeFramePerPixel(0, t, 7, row, &rows), 0);
  EXPECT_EQ(rows, (std::vector<u32>{2, 12}));
  for (u32 i = 0; i < 6; ++i) {
    const u8 r = s[4 * i], g = s[4 * i + 1], b = s[4 * i + 2], a = s[4 * i + 3];
    EXPECT_EQ(k0[4 * i + 2], r);
    EXPECT_EQ(k0[4 * i + 3], a);
    EXPECT_EQ(k1[4 * i], r);
    EXPECT_EQ(k1[4 * i + 3], 0xAA);  // the fourth byte keeps its value
    EXPECT_EQ(k2[3 * i], b);
    // The 16-bit pixel is stored low byte first. Pure red becomes 0xF800, that is the bytes 00 and
    // F8.
    EXPECT_EQ(k4[2 * i] | (k4[2 * i + 1] << 8), ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    // The weights add up to 65536, so white stays 255 after the shift and the sum fits 32 bits.
    // Pure red gives 19595 * 255 >> 16 = 76.
    EXPECT_EQ(k5[i], static_cast<u8>((19595u * r + 38469u * g + 7472u * b) >> 16));
    EXPECT_EQ(k6[i], a);
    EXPECT_EQ(k7[3 * i + 2], r);
  }
  FrameTarget bad = t[0];
  // Byte position 4 lies outside a pixel of four bytes.
  bad.rMask = 4;
  EXPECT_EQ(o.loader.DecodeFramePerPixel(0, &bad, 1, row, &rows), 5);
  bad = t[0];
  bad.kind = 9;
  EXPECT_EQ(o.loader.DecodeFramePerPixel(0, &bad, 1, row, &rows), 38);
  EXPECT_EQ(o.loader.DecodeFramePerPixel(0, t, 1, nullptr, nullptr), 5);  // kind 0 needs a callback
  // The last target, of kind 7, is accepted without a callback, unlike kind 0 above.
  EXPECT_EQ(o.loader.DecodeFramePerPixel(0, &t[6], 1, nullptr, nullptr), 0);
  // A frame index past the end returns 4 from this call, not the 24 that DecodeFrame gives.
  EXPECT_EQ(o.loader.DecodeFramePerPixel(1, t, 1, row, &rows), 4);
}

}  // namespace
