// Sound packs for tests: tones encoded as Ogg Vorbis with libvorbisenc and
// laid out as a pack (u32 version, 16-byte entries {length, offset, loop
// start, total samples}, then the streams), written from the format's
// description. A reference decode through vorbisfile gives the samples a
// player should produce.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// samples frames of a sine (interleaved 16-bit); the right channel at 1.5 x the frequency.
std::vector<int16_t> SineTone(uint32_t frames, int channels, double hz, double amplitude = 12000.0);
std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& pcm, int channels, int rate = 44100);
// The whole stream decoded as 16-bit little-endian samples (empty on failure).
std::vector<int16_t> DecodeVorbis(const std::vector<uint8_t>& stream, int* channels = nullptr);

struct PackEntry {
  std::vector<uint8_t> stream;
  uint32_t loopStart = 0;
  uint32_t totalSamples = 0;
  // Overrides for broken tables (0 = computed).
  uint32_t lengthOverride = 0;
  uint32_t offsetOverride = 0;
};
std::vector<uint8_t> SoundPack(const std::vector<PackEntry>& entries, uint32_t version = 1);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
