/*
 * Decodes one pack entry with vorbisfile and feeds it to a sound buffer, or to a WAV file in
 * ExportWave. Open runs a fixed chain: find the entry, open the decoder, derive the sizes, create
 * the buffer, fill it. Play needs that chain to have succeeded; it starts a thread first and the
 * sound last. The thread then refills the buffer or just waits, and closes the player when the
 * sound stops. m_lock guards the buffer, decoder and counters shared with it, and must not be held
 * while joining, because the thread takes it to finish.
 */
#include "LibDx/OV.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "LibApp/Trace.h"
#include "Platform/AudioEvent.h"
#include "Platform/AudioMixer.h"
#include "Platform/File.h"

namespace {

constexpr u32 kReadChunk = 4096;
constexpr u32 kSegmentsPerBuffer = 10;
constexpr u32 kWaveHeaderBytes = 46;

// The decoder's view of one pack entry: reads stop at the entry's end.
struct EntrySource {
  plat::File* file = nullptr;
  u32 offset = 0;
  u32 length = 0;
};

// Follows fread: returns whole items, 0 at the end or on an error. With an entry of 500 bytes at
// offset 1000 and the file at 1400, a request for 4096 bytes is cut to 100.
size_t ReadEntry(void* ptr, size_t size, size_t count, void* source) {
  auto* s = static_cast<EntrySource*>(source);
  if (!s->file || size == 0) return 0;
  const int64_t at = s->file->Tell() - s->offset;
  if (at < 0 || at >= s->length) return 0;
  const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(size) * count, s->length - static_cast<uint64_t>(at));
  const long got = s->file->ReadSome(ptr, static_cast<size_t>(want));
  return got <= 0 ? 0 : static_cast<size_t>(got) / size;
}

// Positions count from the entry's start. Seeking exactly to the end is allowed, as vorbisfile
// does so to learn the stream's length.
int SeekEntry(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<EntrySource*>(source);
  if (!s->file) return -1;
  int64_t base = 0;
  if (whence == SEEK_CUR) base = s->file->Tell() - s->offset;
  else if (whence == SEEK_END) base = s->length;
  const int64_t target = base + offset;
  if (target < 0 || target > s->length) return -1;
  return s->file->Seek(s->offset + target) ? 0 : -1;
}

long TellEntry(void* source) {
  auto* s = static_cast<EntrySource*>(source);
  return s->file ? static_cast<long>(s->file->Tell() - s->offset) : -1;
}

// Called by ov_clear. It closes the file but does not delete it, as m_pack owns the object; the
// cleared pointer makes later callbacks fail.
int CloseEntry(void* source) {
  auto* s = static_cast<EntrySource*>(source);
  if (s->file) s->file->Close();
  s->file = nullptr;
  return 0;
}

u32 GetU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
void PutU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
void PutU16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}

}  // namespace

// Lives on the heap because vorbisfile keeps the address of source; open says whether ov_clear is
// due.
struct COV::Decoder {
  EntrySource source;
  OggVorbis_File file{};
  bool open = false;
};

COV::COV() = default;

COV::~COV() {
  Stop();
  JoinThread();
  Close();
}

i32 COV::SelectEntry(const char* packPath, u32 entry) {
  m_pack = std::make_unique<plat::File>();
  if (!packPath || !m_pack->Open(packPath, plat::OpenMode::Read)) {
    m_pack.reset();
    return -1;
  }
  const int64_t fileSize = m_pack->Size();
  u8 head[12];
  u8 fields[kSoundPackEntryBytes];
  bool ok = fileSize >= 12 && m_pack->Read(head, sizeof head) && GetU32(head) == kSoundPackVersion;
  // Every number of the table is checked against the file: the first stream
  // begins after the table, and the entry's bytes lie inside the file.
  const u32 first = ok ? GetU32(head + 8) : 0;
  ok = ok && first >= 4 + kSoundPackEntryBytes && first <= fileSize;
  // The table stores no count: it ends where entry 0's stream begins, so a first offset of 52
  // gives (52 - 4) / 16 = 3 entries.
  const u32 count = ok ? (first - 4) / kSoundPackEntryBytes : 0;
  ok = ok && entry < count && m_pack->Seek(4 + static_cast<int64_t>(entry) * kSoundPackEntryBytes) &&
       m_pack->Read(fields, sizeof fields);
  if (ok) {
    m_entryLength = GetU32(fields);
    m_entryOffset = GetU32(fields + 4);
    m_loopStart = GetU32(fields + 8);
    m_totalSamples = GetU32(fields + 12);
    ok = m_entryLength > 0 && m_entryOffset >= first &&
         static_cast<int64_t>(m_entryOffset) + m_entryLength <= fileSize && m_totalSamples <= kSoundPackMaxSamples;
  }
  if (!ok) {
    m_pack.reset();
    return -1;
  }
  return 0;
}

bool COV::OpenDecoder() {
  m_decoder = std::make_unique<Decoder>();
  m_decoder->source = {m_pack.get(), m_entryOffset, m_entryLength};
  const ov_callbacks callbacks{ReadEntry, SeekEntry, CloseEntry, TellEntry};
  // The decoder reads from the current position, so the file must stand at the entry first.
  if (!m_pack->Seek(m_entryOffset) ||
      ov_open_callbacks(&m_decoder->source, &m_decoder->file, nullptr, 0, callbacks) != 0) {
    m_decoder.reset();
    m_pack.reset();
    return false;
  }
  m_decoder->open = true;
  const vorbis_info* info = ov_info(&m_decoder->file, -1);
  const ogg_int64_t total = ov_pcm_total(&m_decoder->file, -1);
  if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 || total <= 0) {
    CloseDecoder();
    return false;
  }
  m_channels = static_cast<u32>(info->channels);
  m_rate = static_cast<u32>(info->rate);
  m_decoderTotal = static_cast<u64>(total);
  return true;
}

bool COV::PrepareFormat(WaveFormat* format) {
  format->formatTag = 1;
  format->channels = static_cast<u16>(m_channels);
  format->samplesPerSec = 44100;
  format->bitsPerSample = 16;
  format->blockAlign = static_cast<u16>(m_channels * 2);
  format->avgBytesPerSec = m_channels * 88200;
  format->extraSize = 0;
  // Playback goes by this copy, so SetLoop on an open sound takes effect at the next Open.
  m_loopCopy = m_loop;
  m_played = m_decoded = m_writeCursor = 0;
  m_silence = 0;
  m_carry = m_filled = m_endReached = 0;
  u64 total = m_totalSamples ? m_totalSamples : m_decoderTotal;
  // A pack's claim never makes the buffer longer than the stream.
  total = std::min<u64>(total, m_decoderTotal);
  // Totals count samples per channel. At 44100 Hz, one second of stereo gives a short buffer of 2
  // * 44100 * 2 = 176400 bytes; from 88200 samples on, stereo streams through 352800 bytes.
  if (total < 2ull * m_rate) {
    m_shortMode = 1;
    m_bufferBytes = static_cast<u32>(m_channels * total * 2);
    m_segments = 0;
  } else {
    m_shortMode = 0;
    m_bufferBytes = 2 * format->avgBytesPerSec;
    m_segments = kSegmentsPerBuffer;
  }
  // A loop start at or past the end would only find the end again.
  if (m_loopStart >= m_decoderTotal) m_loopCopy = 0;
  // A tenth of the two seconds: 35280 bytes in stereo, 17640 in mono.
  m_segmentBytes = 2 * format->avgBytesPerSec / kSegmentsPerBuffer;
  m_decodeBuffer.reset(new u8[m_segmentBytes + kReadChunk]);
  return m_bufferBytes > 0;
}

i32 COV::Open(const char* packPath, u32 entry) {
  Close();
  if (SelectEntry(packPath, entry) != 0 || !OpenDecoder()) return -1;
  WaveFormat format;
  if (!PrepareFormat(&format) || !CreateBuffer(format) || Prime() != 0) {
    Close();
    return -1;
  }
  return 0;
}

// Fills the whole buffer before it plays, so no stale bytes are heard. A short sound stops at its
// end; a long one that ends early gets silence for the remaining segments.
i32 COV::Prime() {
  for (u32 i = 0; i < kSegmentsPerBuffer; ++i) {
    if (m_endReached) {
      std::memset(m_decodeBuffer.get(), m_silence, m_segmentBytes);
      WriteSegment(m_decodeBuffer.get(), m_segmentBytes);
      continue;
    }
    const i32 r = DecodeSegment();
    if (r < 0) return -1;
    if (r == 1) {
      m_endReached = 1;
      // m_decoded counts segments holding sound, not the silent ones, because StreamThread stops
      // when m_played reaches it.
      if (m_filled) ++m_decoded;
      if (m_shortMode) {
        WriteSegment(m_decodeBuffer.get(), m_filled);
        break;
      }
      WriteSegment(m_decodeBuffer.get(), m_segmentBytes);
    } else {
      ++m_decoded;
      WriteSegment(m_decodeBuffer.get(), m_segmentBytes);
    }
  }
  return 0;
}

// ov_read may give less than asked, so it is repeated until the segment is full or the stream
// ends. m_filled is left at the number of real bytes, without the padding.
i32 COV::DecodeSegment() {
  u8* buf = m_decodeBuffer.get();
  if (m_carry) std::memmove(buf, buf + m_segmentBytes, m_carry);
  m_filled = m_carry;
  m_carry = 0;
  bool justSought = false;
  while (m_filled < m_segmentBytes) {
    int bitstream = 0;
    const u32 want = std::min(m_segmentBytes - m_filled, kReadChunk);
    const long got = ov_read(&m_decoder->file, reinterpret_cast<char*>(buf + m_filled), static_cast<int>(want), 0, 2, 1,
                             &bitstream);
    if (got < 0) return -1;
    if (got > 0) {
      m_filled += static_cast<u32>(got);
      justSought = false;
      continue;
    }
    // The end: a looping stream goes on at its loop start; a seek that fails,
    // or finds the end at once, ends the sound instead of spinning.
    if (!m_shortMode && m_loopCopy && !justSought && ov_pcm_seek(&m_decoder->file, m_loopStart) == 0) {
      justSought = true;
      continue;
    }
    break;
  }
  if (m_filled >= m_segmentBytes) {
    m_carry = m_filled - m_segmentBytes;
    return 0;
  }
  std::memset(buf + m_filled, m_silence, m_segmentBytes - m_filled);
  return 1;
}

// Takes the lock itself although StreamThread already holds it, which works because the mutex is
// recursive.
void COV::WriteSegment(const u8* data, u32 bytes) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_buffer || bytes == 0) return;
  // A short buffer is written once from the start: never past its end.
  if (m_shortMode) bytes = std::min(bytes, m_bufferBytes - std::min(m_writeCursor, m_bufferBytes));
  bytes = std::min(bytes, m_bufferBytes);
  if (bytes == 0) return;
  void* p1;
  void* p2;
  u32 n1, n2;
  if (!m_buffer->Lock(m_writeCursor, bytes, &p1, &n1, &p2, &n2)) {
    CDS2::ResultCheck(DSERR_INVALIDPARAM);
    return;
  }
  std::memcpy(p1, data, n1);
  if (n2) std::memcpy(p2, data + n1, n2);
  m_buffer->Unlock(p1, n1, p2, n2);
  m_writeCursor += bytes;
  if (m_writeCursor >= m_bufferBytes) m_writeCursor -= m_bufferBytes;
  if (m_shortMode && m_writeCursor == 0) m_writeCursor = m_bufferBytes;  // full: no more writes
}

i32 COV::Play() {
  if (!m_buffer || !m_notify) {
    const SrcPos pos = SRCPOS;
    Trace(&pos, 0, "COV::Play( m_lpdsb == NULL || m_lpdsn == NULL )\n");
    return -1;
  }
  // A long sound must loop its buffer to keep streaming, even when the sound itself plays once. A
  // short looping sound repeats its whole buffer, not just the part from the loop start.
  const bool looping = !(m_shortMode && !m_loopCopy);
  std::vector<plat::AudioNotify> notes;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CreateEventA();
    if (m_shortMode) {
      notes.push_back({plat::kNotifyAtStop, m_eventA});
    } else {
      CreateEventB();
      // Each note falls where a segment has just been played: in stereo at 35280, 70560 and so on.
      // The tenth sits on the last byte, 352799, since 352800 lies outside the buffer.
      for (u32 i = 1; i <= kSegmentsPerBuffer; ++i)
        notes.push_back({i == kSegmentsPerBuffer ? m_bufferBytes - 1 : i * m_segmentBytes, m_eventA});
      notes.push_back({plat::kNotifyAtStop, m_eventB});
    }
  }
  // An earlier thread must be joined before m_thread is assigned, as assigning over a joinable
  // std::thread ends the program.
  JoinThread();
  m_threadEnded = false;
  // The thread gets its own shared pointers, so the events outlive a Close that drops the members.
  if (m_shortMode)
    m_thread = std::thread([this, a = m_eventA] { ShortThread(a); });
  else
    m_thread = std::thread([this, a = m_eventA, b = m_eventB] { StreamThread(a, b); });
  bool ok;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ok = m_buffer && m_buffer->SetNotifications(notes.data(), notes.size());
    if (!ok) {
      // The thread waits on these events: closing them ends its wait.
      CloseEvents();
      CDS2::ResultCheck(DSERR_INVALIDCALL);
    }
  }
  if (!ok) {
    JoinThread();
    return -1;
  }
  std::unique_lock<std::recursive_mutex> lock(m_lock);
  if (m_buffer && m_buffer->Play(looping)) return 0;
  // Tell the thread the sound is over and let it end before the caller
  // closes the player, which would otherwise wait on a thread that waits.
  CDS2::ResultCheck(DSERR_BUFFERLOST);
  const std::shared_ptr<plat::AudioEvent>& stop = m_shortMode ? m_eventA : m_eventB;
  if (stop) stop->Set();
  lock.unlock();
  JoinThread();
  return -1;
}

// Event a asks for one refill, event b reports the stop. Each refill replaces the segment just
// played, so the decoder stays about ten segments ahead.
void COV::StreamThread(std::shared_ptr<plat::AudioEvent> a, std::shared_ptr<plat::AudioEvent> b) {
  plat::AudioEvent* events[2] = {a.get(), b.get()};
  for (;;) {
    const int which = plat::AudioEvent::WaitAny(events, 2, plat::kWaitForever);
    if (which < 0) {
      m_threadEnded = true;
      return;
    }
    if (which == 1) break;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_buffer || !m_decoder) break;
    ++m_played;
    // A sound of 2.5 seconds fills 12.5 segments, so m_decoded ends at 13: ten from Prime, three
    // from here. The thirteenth note stops the buffer, and the stop event then ends the loop.
    if (m_played >= m_decoded && !m_loopCopy) m_buffer->Stop();
    // Silence covers old sound until the stop arrives, so it is not heard again.
    if (m_endReached) {
      std::memset(m_decodeBuffer.get(), m_silence, m_segmentBytes);
      WriteSegment(m_decodeBuffer.get(), m_segmentBytes);
      continue;
    }
    const i32 r = DecodeSegment();
    if (r < 0) {
      m_buffer->Stop();
      break;
    }
    if (m_filled) ++m_decoded;
    if (r == 1) m_endReached = 1;
    WriteSegment(m_decodeBuffer.get(), m_segmentBytes);
  }
  Close();
  m_threadEnded = true;
}

void COV::ShortThread(std::shared_ptr<plat::AudioEvent> a) {
  if (a->Wait(plat::kWaitForever)) {
    Close();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CloseEventA();
  }
  m_threadEnded = true;
}

void COV::CloseDecoder() {
  // ov_clear calls CloseEntry, which uses the file, so it must run before m_pack is freed.
  if (m_decoder && m_decoder->open) ov_clear(&m_decoder->file);
  m_decoder.reset();
  m_pack.reset();
}

// The player's own thread calls this too, so it must not join. Play returns -1 afterwards until
// the next Open.
void COV::Close() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_decodeBuffer.reset();
  CloseDecoder();
  m_notify = false;
  m_buffer.reset();
  CloseEvents();
}

i32 COV::ExportWave(const char* wavPath, const char* packPath, u32 entry) {
  Close();
  m_loop = 0;
  if (SelectEntry(packPath, entry) != 0 || !OpenDecoder()) return -1;
  WaveFormat format;
  PrepareFormat(&format);
  // PrepareFormat sets both fields, so they are overridden after it; a loop would make the
  // decoding below endless.
  m_loopCopy = 0;
  m_shortMode = 0;  // the export writes every segment as decoded
  plat::File out;
  i32 result = -1;
  if (wavPath && out.Open(wavPath, plat::OpenMode::CreateAlways)) {
    u8 header[kWaveHeaderBytes] = {};
    bool ok = out.Write(header, sizeof header);
    u64 data = 0;
    for (;;) {
      if (!ok) break;
      const i32 r = DecodeSegment();
      if (r < 0) {
        ok = false;
        break;
      }
      ok = out.Write(m_decodeBuffer.get(), m_filled);
      data += m_filled;
      if (r == 1) break;
    }
    // The sizes are 32-bit fields. For 1000 bytes of data the file has 1046, the RIFF size is 1038
    // and the data size 1000.
    if (ok && data + kWaveHeaderBytes <= 0xFFFFFFFFull) {
      const u32 fileSize = static_cast<u32>(data + kWaveHeaderBytes);
      std::memcpy(header, "RIFF", 4);
      PutU32(header + 4, fileSize - 8);
      std::memcpy(header + 8, "WAVEfmt ", 8);
      PutU32(header + 16, 18);
      PutU16(header + 20, format.formatTag);
      PutU16(header + 22, format.channels);
      PutU32(header + 24, format.samplesPerSec);
      PutU32(header + 28, format.avgBytesPerSec);
      PutU16(header + 32, format.blockAlign);
      PutU16(header + 34, format.bitsPerSample);
      PutU16(header + 36, 0);
      std::memcpy(header + 38, "data", 4);
      PutU32(header + 42, fileSize - kWaveHeaderBytes);
      if (out.Seek(0) && out.Write(header, sizeof header)) result = 0;
    }
    out.Close();
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_decodeBuffer.reset();
  CloseDecoder();
  return result;
}
