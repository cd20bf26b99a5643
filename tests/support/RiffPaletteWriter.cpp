#include "support/RiffPaletteWriter.h"

#include <cstring>

namespace fixture {

namespace {
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

Bytes BuildRiffPalette(const RiffPaletteSpec& spec) {
  const u32 n = static_cast<u32>(spec.entries.size() / 4);
  const u32 count = spec.count >= 0 ? static_cast<u32>(spec.count) : n;
  const u32 dataSize = spec.dataSize >= 0 ? static_cast<u32>(spec.dataSize) : 4 + 4 * n;
  Bytes chunks;
  if (spec.extraChunkBefore >= 0) {
    PutTag(chunks, "offs");
    PutU32(chunks, static_cast<u32>(spec.extraChunkBefore));
    chunks.insert(chunks.end(), static_cast<size_t>(spec.extraChunkBefore), 0);
  }
  PutTag(chunks, "data");
  PutU32(chunks, dataSize);
  PutU16(chunks, spec.version);
  PutU16(chunks, count);
  chunks.insert(chunks.end(), spec.entries.begin(), spec.entries.begin() + 4 * n);

  Bytes out;
  PutTag(out, "RIFF");
  // The palette files count the data chunk with its header, not the form type:
  // 1036 for 256 entries.
  PutU32(out, spec.riffSize >= 0 ? static_cast<u32>(spec.riffSize) : 8 + dataSize);
  PutTag(out, spec.formType);
  out.insert(out.end(), chunks.begin(), chunks.end());
  out.resize(out.size() > spec.truncate ? out.size() - spec.truncate : 0);
  return out;
}

}  // namespace fixture
