/*
 * Appends the header's fields to one byte buffer in their stored order and closes it with a CRC
 * taken from offset 0, so that the tag is covered too.
 */
#include "support/TextPackWriter.h"

namespace fixture {

Bytes WriteTextPackHeader(const TextPackHeader& h) {
  Bytes out = {'A', 'T', 'x', 'I'};
  PutU32(out, h.recordFlags);
  PutU32(out, h.voice);
  PutU32(out, h.key);
  PutU32(out, h.scenarioFile);
  PutU32(out, h.modeOptions);
  out.push_back(h.typingMode);
  PutU32(out, static_cast<u32>(h.colourIndex));
  PutU32(out, static_cast<u32>(h.x));
  PutU32(out, static_cast<u32>(h.y));
  PutU32(out, static_cast<u32>(h.width));
  PutU32(out, static_cast<u32>(h.height));
  PutU32(out, h.skin);
  PutCrc(out, 0);
  return out;
}

}  // namespace fixture
