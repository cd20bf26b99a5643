/*
 * Builds a palette file in memory in two stages: the chunks first, then the RIFF header in front
 * of them. Sizes and counts follow from the entries unless the shape overrides them, and
 * truncation comes last, so the headers still declare the full sizes.
 */
#include "support/RiffPaletteWriter.h"

#include <cstring>

namespace fixture {

namespace {
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

Bytes BuildRiffPalette(const RiffPaletteShape& shape) {
  // Bytes beyond the last full group of four are dropped. 256 entries give a dataSize of 4 + 1024
  // = 1028.
  const u32 n = static_cast<u32>(shape.entries.size() / 4);
  const u32 count = shape.count >= 0 ? static_cast<u32>(shape.count) : n;
  const u32 dataSize = shape.dataSize >= 0 ? static_cast<u32>(shape.dataSize) : 4 + 4 * n;
  Bytes chunks;
  if (shape.extraChunkBefore >= 0) {
    PutTag(chunks, "offs");
    PutU32(chunks, static_cast<u32>(shape.extraChunkBefore));
    chunks.insert(chunks.end(), static_cast<size_t>(shape.extraChunkBefore), 0);
  }
  PutTag(chunks, "data");
  PutU32(chunks, dataSize);
  PutU16(chunks, shape.version);
  PutU16(chunks, count);
  chunks.insert(chunks.end(), shape.entries.begin(), shape.entries.begin() + 4 * n);

  Bytes out;
  PutTag(out, "RIFF");
  // The palette files count the data chunk with its header, not the form type:
  // 1036 for 256 entries.
  PutU32(out, shape.riffSize >= 0 ? static_cast<u32>(shape.riffSize) : 8 + dataSize);
  PutTag(out, shape.formType);
  out.insert(out.end(), chunks.begin(), chunks.end());
  // Cutting as much as the file holds, or more, leaves it empty.
  out.resize(out.size() > shape.truncate ? out.size() - shape.truncate : 0);
  return out;
}

}  // namespace fixture
