/*
 * Creates the codecs behind their abstract interfaces and deletes them through virtual
 * destructors.
 */
#include <new>

#include "LibGaf/Codec.h"
#include "LibGaf/Gaf004Loader.h"
#include "LibGaf/PngLoader.h"
#include "LibGaf/PngWriter.h"

// 0x000A0001 passes and 0x000A0100 gives 25; the low eight bits are not looked at.
int CheckCodecVersion(u32 version) {
  if ((version >> 16) != kCodecGeneration) return 3;
  if ((version >> 8) & 0xFF) return 25;
  return 0;
}

namespace {

// A refused version leaves *out untouched, while a failed allocation sets it to null and returns
// 2.
template <class Codec, class Interface>
int Create(u32 version, Interface** out) {
  const int code = CheckCodecVersion(version);
  if (code) return code;
  if (!out) return 5;
  *out = new (std::nothrow) Codec;
  return *out ? 0 : 2;
}

}  // namespace

int CreateFrameContainerLoader(u32 version, MultiFrameLoader** out) { return Create<Gaf004Loader>(version, out); }
int CreatePngLoader(u32 version, ImageLoader** out) { return Create<CPngLoader>(version, out); }
int CreatePngWriter(u32 version, ImageWriter** out) { return Create<CPngWriter>(version, out); }

void DestroyCodec(ImageLoader* codec) { delete codec; }
void DestroyCodec(MultiFrameLoader* codec) { delete codec; }
void DestroyCodec(ImageWriter* codec) { delete codec; }
