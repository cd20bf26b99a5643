/*
 * Makes sine tones, encodes them as Ogg Vorbis, packs the streams behind an entry table and
 * decodes a stream again for comparison. Samples travel as interleaved 16-bit values, from the
 * tone through the encoder and back out of the decoder. Encoding goes through a cache shared by
 * the calls of the process, while the decoder reads straight from the caller's bytes through
 * memory callbacks.
 */
#include "support/SoundPackWriter.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/EncodeCache.h"

namespace testsupport {

std::vector<int16_t> SineTone(uint32_t frames, int channels, double hz, double amplitude) {
  // Frame i of channel c lies at i * channels + c; frames counts sample groups, not single values.
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
  for (uint32_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[static_cast<size_t>(i) * channels + c] =
          static_cast<int16_t>(amplitude * std::sin(2.0 * M_PI * hz * (c ? 1.5 : 1.0) * i / 44100.0));
  return pcm;
}

namespace {
std::vector<uint8_t> EncodeWithLibvorbis(const std::vector<int16_t>& pcm, int channels, int rate) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Settings the encoder does not accept end here with an empty vector.
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed stream serial number keeps the output from varying between runs.
  ogg_stream_init(&os, 1);
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  // A page points into memory of the stream state, so it is copied before the next libogg call.
  auto put = [&] { out.insert(out.end(), og.header, og.header + og.header_len), out.insert(out.end(), og.body, og.body + og.body_len); };
  while (ogg_stream_flush(&os, &og)) put();
  // Flushing the three header packets before this point makes the audio start on a page of its
  // own, as Ogg Vorbis requires.
  const size_t frames = pcm.size() / channels;
  size_t at = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min<size_t>(1024, frames - at);
    if (n == 0) {
      // Writing 0 frames tells libvorbis that the input has ended; the blocks that follow then
      // lead to the page with the end mark, which stops the outer loop. 2500 frames go in as 1024,
      // 1024, 452 and then 0.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = pcm[(at + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    // One write may complete no block or several, so blocks, packets and pages are each drained
    // before more input is given.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          put();
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // The info is cleared last because the analysis state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}
}  // namespace

std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& pcm, int channels, int rate) {
  static EncodeCache cache;
  std::string key;
  // The key holds the arguments that decide the result; a new encoder parameter has to be added
  // here as well, or different settings would share an entry.
  AppendKey(key, channels);
  AppendKey(key, rate);
  AppendKey(key, pcm);
  return cache.Get(key, [&] { return EncodeWithLibvorbis(pcm, channels, rate); });
}

namespace {

// A read position over borrowed bytes; at stays within 0 and the size, which the subtraction in
// MemRead relies on.
struct Memory {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

size_t MemRead(void* p, size_t size, size_t n, void* src) {
  auto* m = static_cast<Memory*>(src);
  const size_t want = std::min(size * n, m->bytes->size() - m->at);
  std::memcpy(p, m->bytes->data() + m->at, want);
  m->at += want;
  // Reads are cut at the end of the data, and as with fread the result counts whole items, 0
  // meaning the end.
  return want / size;
}
int MemSeek(void* src, ogg_int64_t off, int whence) {
  auto* m = static_cast<Memory*>(src);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->at) : static_cast<int64_t>(m->bytes->size());
  // The end itself is a valid target, since vorbisfile seeks there to find the length.
  if (base + off < 0 || base + off > static_cast<int64_t>(m->bytes->size())) return -1;
  m->at = static_cast<size_t>(base + off);
  return 0;
}
long MemTell(void* src) { return static_cast<long>(static_cast<Memory*>(src)->at); }

// Overwrites four bytes in place, so out must already reach at + 4.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<int16_t> DecodeVorbis(const std::vector<uint8_t>& stream, int* channels) {
  std::vector<int16_t> out;
  Memory m{&stream};
  OggVorbis_File vf;
  // There is no close callback because the bytes belong to the caller.
  const ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
  if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return out;
  if (channels) *channels = ov_info(&vf, -1)->channels;
  char buf[4096];
  int bitstream = 0;
  long got;
  // The arguments ask for little-endian, 2-byte, signed samples. The result is in bytes; both 0 at
  // the end and a negative error stop the loop, keeping what was decoded before.
  while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream)) > 0) {
    const size_t n = static_cast<size_t>(got) / 2;
    const size_t base = out.size();
    out.resize(base + n);
    std::memcpy(out.data() + base, buf, n * 2);
  }
  ov_clear(&vf);
  return out;
}

std::vector<uint8_t> SoundPack(const std::vector<PackEntry>& entries, uint32_t version) {
  // The table is reserved up front, so the current size is the next stream's offset. With two
  // entries it takes 36 bytes: a first stream of 1000 bytes lies at 36 and the second at 1036.
  const size_t table = 4 + 16 * entries.size();
  std::vector<uint8_t> out(table);
  PutU32(out, 0, version);
  for (size_t k = 0; k < entries.size(); ++k) {
    const PackEntry& e = entries[k];
    const size_t at = 4 + 16 * k;
    // An override changes just the table; the stream is still appended whole.
    PutU32(out, at, e.lengthOverride ? e.lengthOverride : static_cast<uint32_t>(e.stream.size()));
    PutU32(out, at + 4, e.offsetOverride ? e.offsetOverride : static_cast<uint32_t>(out.size()));
    PutU32(out, at + 8, e.loopStart);
    PutU32(out, at + 12, e.totalSamples);
    out.insert(out.end(), e.stream.begin(), e.stream.end());
  }
  return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failed close counts too, since buffered
  // bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace testsupport
