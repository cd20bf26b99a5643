// Plays one Ogg Vorbis stream of a sound pack through one buffer: a sound
// under two seconds is decoded whole into a buffer of its own length; a
// longer one streams through a two-second looping buffer of ten segments that
// a decoder thread refills on each position notification.
#pragma once
#include <memory>

#include "LibApp/Types.h"
#include "LibDx/Wave2.h"

namespace plat {
class File;
}

// The sound-pack layout: u32 version, then 16-byte entries {length, offset,
// loop start, total samples}, then the streams.
constexpr u32 kSoundPackVersion = 1;
constexpr u32 kSoundPackEntryBytes = 16;
// Longest sound a pack entry may claim (one hour at 44100 Hz).
constexpr u32 kSoundPackMaxSamples = 44100u * 3600u;

class COV : public CWave2, public StreamPlayer {
 public:
  COV();
  ~COV() override;

  // StreamPlayer
  SoundBuffer& Buffer() override { return *this; }
  void SetLoop(u32 loop) override { m_loop = loop; }
  i32 Open(const char* packPath, u32 entry) override;
  i32 Play() override;
  void Close() override;
  bool IsStreamRunning() override { return ThreadRunning(); }
  void WaitStreamEnd() override { JoinThread(); }
  // Close in place of the buffer's own release.
  void Release() override { Close(); }

  i32 ExportWave(const char* wavPath, const char* packPath, u32 entry);

  bool ShortMode() const { return m_shortMode != 0; }
  u32 BufferBytes() const { return m_bufferBytes; }

  struct Decoder;

 private:
  i32 SelectEntry(const char* packPath, u32 entry);
  bool OpenDecoder();
  bool PrepareFormat(WaveFormat* format);
  i32 Prime();
  // 0 a full segment, 1 the end reached (padded with silence), -1 an error.
  i32 DecodeSegment();
  void WriteSegment(const u8* data, u32 bytes);
  void StreamThread(std::shared_ptr<plat::AudioEvent> a, std::shared_ptr<plat::AudioEvent> b);
  void ShortThread(std::shared_ptr<plat::AudioEvent> a);
  void CloseDecoder();

  std::unique_ptr<plat::File> m_pack;
  u32 m_entryOffset = 0;
  u32 m_entryLength = 0;
  u32 m_loopStart = 0;
  u32 m_totalSamples = 0;
  std::unique_ptr<Decoder> m_decoder;
  std::unique_ptr<u8[]> m_decodeBuffer;
  u32 m_carry = 0;
  u32 m_filled = 0;
  u32 m_endReached = 0;
  u32 m_shortMode = 0;
  u32 m_channels = 0;
  u32 m_rate = 0;
  u64 m_decoderTotal = 0;
};
