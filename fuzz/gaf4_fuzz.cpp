// GAF4 frame containers opened as the program opens them (file key from the
// file name, frame key from the stored type name); every frame is described,
// its mosaic areas read, its picture checked undecoded and decoded, and
// every chunk is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibDx/MosaicAreaFile.h"
#include "LibGaf/Gaf004Loader.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"

namespace {

// At most 4,194,304 pixels are decoded, which bounds the colour buffer at 16 MiB and the alpha
// buffer at 4 MiB.
constexpr u64 kMaxPixels = 1u << 22;
constexpr u32 kMaxChunk = 1u << 20;

void ReadChunk(Gaf004Loader& loader, u32 frame, int which, u32 size, u32 tag = 0) {
  if (size > kMaxChunk) return;
  // The sizes come from the input's own frame records. The extra byte keeps the buffer non-empty
  // for a size of 0; the loader is told only the size itself.
  std::vector<u8> buffer(size + 1);
  switch (which) {
    case 0: loader.ReadPictData(frame, buffer.data(), size); break;
    case 1: loader.ReadExalData(frame, buffer.data(), size); break;
    case 2: loader.ReadComment(frame, buffer.data(), size); break;
    case 3: {
      // The areas are parsed only after a successful read, so the parser sees chunk bytes and not
      // the zeros of a fresh buffer.
      if (loader.ReadMosaicChunk(frame, buffer.data(), size) == 0) {
        MosaicAreaFile areas;
        areas.ReadFromMemory(buffer.data(), size);
      }
      break;
    }
    default: loader.ReadFrameTag(frame, tag, buffer.data(), size); break;
  }
}

void DecodeFrame(Gaf004Loader& loader, u32 frame, const FrameInfo& info, bool perPixel) {
  // Taken as 64 bits so that the product cannot wrap: 65536 by 65536 would be 0 in 32 bits and
  // pass the limit.
  const u64 w = info.pict.width, h = info.pict.height;
  if (w == 0 || h == 0 || w * h > kMaxPixels) return;
  std::vector<u8> colour(w * h * 4), alpha(w * h);
  FrameTarget t[2];
  t[0].bits = colour.data();
  // Rows are packed without padding: a picture 100 wide has a pitch of 400 bytes here and 100 in
  // the alpha target.
  t[0].pitch = static_cast<i32>(w * 4);
  t[0].bytesPerPixel = 4;
  t[0].rMask = 0xFF0000, t[0].gMask = 0xFF00, t[0].bMask = 0xFF;
  t[1].bits = alpha.data();
  t[1].pitch = static_cast<i32>(w);
  t[1].bytesPerPixel = 1;
  t[1].aMask = 0xFF;
  if (perPixel)
    loader.DecodeFramePerPixel(frame, t, 2, [](u32, u32, void*) { return 0; }, nullptr);
  else
    loader.DecodeFrame(frame, t, 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  SetPictureKeyName("KELMAR-PICTURE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  u8 fileKey[320];
  const u32 fileKeyLength = MakePictureKeyFromPath("picture.4ag", fileKey);
  // Declared after the file it reads through, so that it is destroyed first on every return.
  Gaf004Loader loader;
  if (loader.Open(&file, fileKey, fileKeyLength) != 0) return 0;
  PictureInfo info;
  if (loader.GetInfo(&info) == 0) {
    char type[65];
    std::memcpy(type, info.header, 64);
    // The 64 header bytes may hold no terminator, so the 65th ends the text.
    type[64] = 0;
    u8 frameKey[320];
    // A type that is not accepted gives length 0, which skips the whole walk over the frames.
    const u32 frameKeyLength = IsPictureTypeAccepted(type) ? MakePictureKey(type, frameKey) : 0;
    if (frameKeyLength && loader.SetKey(frameKey, frameKeyLength) == 0) {
      const u32 frames = loader.GetFrameCount();
      // The cap bounds the time one input can take, whatever frame count it claims.
      for (u32 f = 0; f < frames && f < 64; ++f) {
        FrameInfo fi;
        if (loader.GetFrameInfo(f, &fi) != 0) continue;
        ReadChunk(loader, f, 3, fi.record.mozSize);
        loader.CheckFrame(f);
        DecodeFrame(loader, f, fi, false);
        DecodeFrame(loader, f, fi, true);
        ReadChunk(loader, f, 0, fi.record.pictSize);
        ReadChunk(loader, f, 1, fi.record.exalSize);
        ReadChunk(loader, f, 2, fi.record.cmntSize);
        for (u32 k = 0; k < fi.record.ftagCount && k < 3; ++k) ReadChunk(loader, f, 4, fi.record.ftag[k][1], k);
      }
      // The index one past the last frame, with nowhere to put the result: the call only has to
      // return.
      loader.GetFrameInfo(frames, nullptr);
    }
  }
  loader.Close();
  return 0;
}
