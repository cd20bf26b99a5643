/*
 * Reads a container of frames whose pictures are PNG streams XORed with a repeating key. Open
 * checks the header and prepares the key for the offset table; a frame call then goes through
 * SeekToFrame and ReadFrameRecord to find its chunks, and OpenPng points the one shared PNG loader
 * at a chunk, which it reads back through ContainerRead. The file position, the PNG window and the
 * PNG loader are shared state, so each operation seeks or reopens before it reads. Frame reads
 * need both an open container and a key from SetKey.
 */
#include "LibGaf/Gaf004Loader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "LibApp/Crc16.h"
#include "LibApp/Memory.h"
#include "LibApp/Trace.h"
#include "LibApp/TraceFail.h"
#include "LibGaf/GafFormat.h"

namespace {

constexpr const char kTracePath[] = "LibGaf/Gaf004Loader";

// The top byte is widened to u32 first, because a byte of 128 or more shifted by 24 does not fit a
// signed int.
u32 GetU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u32 Ror(u32 v, u32 n) {
  n &= 31;
  // A rotation by 0 is returned directly, since shifting a 32-bit value by 32 is undefined.
  return n ? (v >> n) | (v << (32 - n)) : v;
}

enum ChunkKind { kPict, kExal, kCmnt, kMoz };

}  // namespace

// XOR is its own inverse, so the same call scrambles and unscrambles. The key phase comes from the
// position, not from earlier calls, so data can be read in pieces or from the middle. With period
// 3, position 4 and 5 bytes, the first run uses key[1] and key[2], the second key[0] to key[2].
void XorKeyStream(u8* data, size_t n, const u8* key, u32 period, u64 position) {
  if (period == 0) return;
  u32 k = static_cast<u32>(position % period);
  size_t j = 0;
  while (j < n) {
    const size_t run = std::min<size_t>(n - j, period - k);
    for (size_t i = 0; i < run; ++i) data[j + i] ^= key[k + i];
    j += run;
    k = 0;
  }
}

// Gets the lengths of the two paddings around the offset table from the file key alone. Both
// values start equal and part in the first pass, where one adds the key bytes and the other
// subtracts them. The later passes rotate after each byte, so there the order of the key bytes
// matters too.
void DerivePaddingLengths(const u8* key, u32 length, u32* a, u32* b) {
  u32 p = gaf::kPaddingStart, q = gaf::kPaddingStart;
  for (u32 i = 0; i < length; ++i) {
    p += key[i];
    q -= key[i];
  }
  for (u32 i = 0; i < length; ++i) {
    p = Ror(p ^ key[i], 1);
    q = Ror(q, key[i] & 31u);
  }
  for (u32 i = 0; i < length; ++i) {
    p = Ror(p ^ key[i], 1);
    q = Ror(q ^ ~static_cast<u32>(key[i]), 1);
  }
  *a = p % gaf::kPaddingModulus;
  *b = q % gaf::kPaddingModulus;
}

// Writes four key bytes per frame into out, which must have room for them; length must not be 0.
// Sums are cut to eight bits. With key {1, 2} and 2 frames, the first three bytes are (1 + 0) ^ 2
// + 2 = 5, (2 + 1) ^ 1 + 2 = 4 and (1 + 2) ^ 2 + 2 = 3.
void BuildFrameTableKey(const u8* key, u32 length, u32 frames, u8* out) {
  const u64 n = 4 * static_cast<u64>(frames);
  for (u64 i = 0; i < n; ++i)
    out[i] = static_cast<u8>(((key[i % length] + i) ^ key[(i + 1) % length]) + frames);
}

Gaf004Loader::Gaf004Loader() = default;

Gaf004Loader::~Gaf004Loader() {
  Close();
  FreeKey();
}

// The key is copied and outlives Close and Open, so it can be set before or after opening, but
// must be there before a frame is read.
int Gaf004Loader::SetKey(const u8* key, u32 length) {
  if (!key || length == 0) return FAIL(4);
  m_frameKey.clear();
  if (!TryResize(m_frameKey, length)) return FAIL(2);
  std::memcpy(m_frameKey.data(), key, length);
  return 0;
}

int Gaf004Loader::FreeKey() {
  m_frameKey.clear();
  m_frameKey.shrink_to_fit();
  return 0;
}

// Can be called repeatedly and on a half-opened loader. A file passed in by the caller is only
// forgotten, not closed; the frame key stays.
int Gaf004Loader::Close() {
  if (m_ownsFile) m_ownFile.Close();
  m_ownsFile = false;
  m_file = nullptr;
  m_info = PictureInfo{};
  m_offsetKey.clear();
  m_padA = m_padB = 0;
  return 0;
}

u32 Gaf004Loader::GetFrameCount() const { return m_file ? m_info.frameCount : 0; }

// The container may start in the middle of a file: the current position becomes m_base, which
// table offsets and key positions count from. The file is borrowed and must stay open as long as
// frames are read.
int Gaf004Loader::Open(BoundedFile* file, const u8* fileKey, u32 keyLength) {
  Close();
  if (!file || !file->IsOpen()) return FAIL(5);
  m_base = file->Tell();
  if (m_base < 0) return FAIL(21);
  m_file = file;
  const int code = ReadHeader(fileKey, keyLength);
  if (code) Close();
  return code;
}

int Gaf004Loader::Open(const char* path, const u8* fileKey, u32 keyLength) {
  Close();
  if (!path || !m_ownFile.Open(path, plat::OpenMode::Read)) return FAIL(6);
  m_ownsFile = true;
  m_file = &m_ownFile;
  m_base = 0;
  const int code = ReadHeader(fileKey, keyLength);
  if (code) Close();
  return code;
}

int Gaf004Loader::ReadHeader(const u8* fileKey, u32 keyLength) {
  if (!m_file) return FAIL(23);
  if (!m_file->Seek(m_base)) return FAIL(21);
  // One running CRC covers everything from the signature to the end of the table block, so these
  // reads must stay in file order.
  u16 crc = 0;
  u8 head[6];
  if (!ReadFileCrc(*m_file, head, 6, &crc)) return FAIL(10);
  if (std::memcmp(head, "GAF4", 4) != 0) return FAIL(7);
  m_info.version = static_cast<u16>(head[4] | (head[5] << 8));
  // The version is tested before the key, so another version gives 26 even when no key was passed.
  if (m_info.version != gaf::kVersion) return 26;  // refused without a trace
  if (!fileKey || keyLength == 0) return FAIL(28);
  u8 block[gaf::kHeaderBytes + 4];
  if (!ReadFileCrc(*m_file, block, sizeof block, &crc)) return FAIL(10);
  const u32 count = GetU32(block + gaf::kHeaderBytes);
  DerivePaddingLengths(fileKey, keyLength, &m_padA, &m_padB);
  // The table must lie in the container before anything is sized by the count.
  const u64 tableBytes = 4 * static_cast<u64>(count);
  const u64 rest = static_cast<u64>(m_file->WindowEnd() - m_file->Tell());
  // The sum is formed in 64 bits: a count of 0xFFFFFFFF asks for about 16 GB of table and must
  // fail here instead of wrapping to a small size. The last 2 bytes are the stored CRC.
  if (static_cast<u64>(m_padA) + tableBytes + m_padB + 2 > rest) return FAIL(10);
  std::vector<u8> bytes;
  if (!TryResize(bytes, m_padA + tableBytes + m_padB + 2)) return FAIL(2);
  if (!ReadFileCrc(*m_file, bytes.data(), bytes.size(), &crc)) return FAIL(10);
  // The stored CRC was run through the sum as well, which leaves 0 when the data match.
  if (crc != 0) return FAIL(7);
  // The count is published only after the CRC has matched, so frame indices are never tested
  // against an unchecked value.
  m_info.frameCount = count;
  std::memcpy(m_info.header, block, gaf::kHeaderBytes);
  if (!TryResize(m_offsetKey, tableBytes)) return FAIL(2);
  if (count) BuildFrameTableKey(fileKey, keyLength, count, m_offsetKey.data());
  return 0;
}

int Gaf004Loader::GetInfo(PictureInfo* info) {
  if (!info) return FAIL(4);
  if (info->size != kPictureInfoSize) return FAIL(22);
  *info = m_info;
  info->size = kPictureInfoSize;
  return 0;
}

// Leaves the file at the start of the frame's record. Only the one table entry is read and
// unscrambled: frame 3 lies 12 bytes after the first padding. Its key phase is the entry's
// position in the container, and the offset it holds is also relative to m_base.
int Gaf004Loader::SeekToFrame(u32 frame) {
  if (!m_file) return FAIL(23);
  if (frame >= m_info.frameCount) return FAIL(24);
  const u64 rel = gaf::kOffsetTablePosition + m_padA + 4 * static_cast<u64>(frame);
  if (!m_file->Seek(m_base + static_cast<i64>(rel))) return FAIL(21);
  u8 word[4];
  if (!m_file->Read(word, 4)) return FAIL(10);
  XorKeyStream(word, 4, m_offsetKey.data(), static_cast<u32>(m_offsetKey.size()), rel);
  if (!m_file->Seek(m_base + GetU32(word))) return FAIL(21);
  return 0;
}

// Reads at the current position and unscrambles in place. The period is one less than the key
// length, so the last key byte takes no part, and a key under 2 bytes is refused because it would
// leave no period.
int Gaf004Loader::ReadScrambled(void* buffer, u32 size) {
  if (m_frameKey.size() < 2) return FAIL(28);
  const i64 pos = m_file->Tell();
  if (pos < 0) return FAIL(21);
  if (!m_file->Read(buffer, size)) return FAIL(10);
  XorKeyStream(static_cast<u8*>(buffer), size, m_frameKey.data(), static_cast<u32>(m_frameKey.size() - 1),
               static_cast<u64>(pos - m_base));
  return 0;
}

// Walks the chunk headers of a frame and notes where each known chunk lies, without reading the
// bodies beyond the 4-byte subheaders. Chunks may come in any order; unknown ones are skipped. On
// failure the record may be partly filled.
int Gaf004Loader::ReadFrameRecord(u32 frame, FrameRecord* record) {
  int code = SeekToFrame(frame);
  if (code) return code;
  if (m_frameKey.size() < 2) return FAIL(28);
  const u32 period = static_cast<u32>(m_frameKey.size() - 1);
  u8 head[10];
  // Taken before the read, which moves the file on; the key phase belongs to the first byte of the
  // header.
  i64 pos = m_file->Tell();
  if (!m_file->Read(head, 10)) return FAIL(10);
  // The CRC is over the bytes as stored, so it is checked before unscrambling. Only the first 8
  // bytes are scrambled; the last 2 are the CRC.
  if (Crc16(head, 10, nullptr) != 0) return FAIL(9);
  XorKeyStream(head, 8, m_frameKey.data(), period, static_cast<u64>(pos - m_base));
  if (std::memcmp(head, "DSET", 4) != 0) return FAIL(9);
  const u32 chunks = GetU32(head + 4);
  if (chunks > gaf::kMaxChunkSize) return FAIL(9);
  *record = FrameRecord{};
  record->pictOrder = record->exalOrder = record->mozOrder = -1;
  i32 order = 0;
  const i64 end = m_file->WindowEnd();
  for (u32 c = 0; c < chunks; ++c) {
    pos = m_file->Tell();
    if (!m_file->Read(head, 10)) return FAIL(10);
    if (Crc16(head, 10, nullptr) != 0) return FAIL(9);
    XorKeyStream(head, 8, m_frameKey.data(), period, static_cast<u64>(pos - m_base));
    const u32 size = GetU32(head + 4);
    // Data starts at least 10 bytes into the file, so a position of 0 can stand for an absent
    // chunk.
    const i64 data = pos + 10;
    // A chunk never reaches beyond the container it lies in.
    if (size > gaf::kMaxChunkSize || data + static_cast<i64>(size) > end) return FAIL(7);
    // The record keeps positions in 32 bits; a chunk ending beyond that range is refused, not
    // truncated.
    if (data + static_cast<i64>(size) > 0xFFFFFFFFll) return FAIL(7);
    const u32 dataPos = static_cast<u32>(data);
    const bool pict = std::memcmp(head, "PICT", 4) == 0, exal = std::memcmp(head, "EXAL", 4) == 0;
    // The first PICT and the first EXAL count. A repeated one matches no later branch and is
    // passed over.
    if ((pict && record->pictPos == 0) || (exal && record->exalPos == 0)) {
      if (size < 4) return FAIL(9);
      u8 sub[4];
      code = ReadScrambled(sub, 4);
      if (code) return code;
      const u32 subHeader = GetU32(sub);
      if (subHeader & 0xFFFF) return FAIL(9);
      if (pict) {
        record->pictPos = dataPos;
        record->pictSize = size;
        record->pictSubHeader = subHeader;
        // The counter is shared by PICT, EXAL and MOZ_: the sequence PICT, CMNT, EXAL gives
        // pictOrder 0 and exalOrder 1, and an absent chunk keeps -1.
        record->pictOrder = order++;
      } else {
        record->exalPos = dataPos;
        record->exalSize = size;
        record->exalSubHeader = subHeader;
        record->exalOrder = order++;
      }
    } else if (std::memcmp(head, "MOZ_", 4) == 0 && record->mozPos == 0) {
      record->mozPos = dataPos;
      record->mozSize = size;
      record->mozOrder = order++;
    } else if (std::memcmp(head, "CMNT", 4) == 0 && record->cmntPos == 0) {
      record->cmntPos = dataPos;
      // Tags beyond the third are skipped without an error, which keeps the index inside the
      // array.
      record->cmntSize = size;
    } else if (std::memcmp(head, "FTAG", 4) == 0 && record->ftagCount < 3) {
      record->ftag[record->ftagCount][0] = dataPos;
      record->ftag[record->ftagCount][1] = size;
      ++record->ftagCount;
    }
    // Needed for every chunk, as at most the subheader has been consumed by now.
    if (!m_file->Seek(data + size)) return FAIL(21);
  }
  return 0;
}

// Stream callback for the PNG loader. A read that would cross the end of the chunk fails as a
// whole, so a damaged PNG cannot run on into the next chunk.
int Gaf004Loader::ContainerRead(void* buffer, u32 size, void* context) {
  auto* self = static_cast<Gaf004Loader*>(context);
  const i64 pos = self->m_file->Tell();
  if (pos < 0) return FAIL(21);
  // The PNG stream ends with its chunk.
  if (pos + static_cast<i64>(size) > self->m_pngEnd) return FAIL(10);
  return self->ReadScrambled(buffer, size);
}

int Gaf004Loader::ContainerRewind(void* context) {
  auto* self = static_cast<Gaf004Loader*>(context);
  return self->m_file->Seek(self->m_pngPos) ? 0 : FAIL(21);
}

// Sets the window that the two callbacks work in, leaving out the subheader: a chunk at 1000 with
// size 504 gives a PNG from 1004 up to 1504. Opening one picture replaces the previous one, so
// finish with PICT before opening EXAL.
int Gaf004Loader::OpenPng(u32 chunkPosition, u32 chunkSize) {
  m_pngPos = static_cast<i64>(chunkPosition) + 4;
  m_pngEnd = static_cast<i64>(chunkPosition) + chunkSize;
  return m_png.Open(ContainerRead, ContainerRewind, this);
}

// An absent chunk is no error: it yields all zeros and code 0. Otherwise the size and colour type
// come from the PNG header, so m_png and the file position are changed afterwards.
int Gaf004Loader::ChunkInfo(u32 position, u32 size, PictureChunkInfo* info) {
  *info = PictureChunkInfo{};
  if (position == 0 || size < 4) return 0;
  // Record positions are absolute, so m_base is not added here, unlike for the offsets in the
  // table.
  if (!m_file->Seek(position)) return FAIL(21);
  u8 sub[4];
  int code = ReadScrambled(sub, 4);
  if (code) return code;
  const u32 subHeader = GetU32(sub);
  if (subHeader & 0xFFFF) return FAIL(9);
  if ((subHeader >> 16) & 0xF) return FAIL(31);
  code = OpenPng(position, size);
  if (code == 0) code = m_png.ReadHeader();
  if (code) return code;
  u32 flags = subHeader;
  // Bit 2 of a PNG colour type means an alpha channel, so types 4 and 6 set the flag and types 0,
  // 2 and 3 do not.
  if (m_png.GetColorType() & 4) flags |= 2;
  *info = PictureChunkInfo{size - 4, m_png.GetWidth(), m_png.GetHeight(), flags, m_png.GetColorType()};
  return 0;
}

// The caller must set info->size beforehand. Once the arguments pass, the structure is reset, so a
// later failure leaves it cleared or partly filled.
int Gaf004Loader::GetFrameInfo(u32 frame, FrameInfo* info) {
  if (!m_file) return FAIL(23);
  if (!info) return FAIL(4);
  if (frame >= m_info.frameCount) return FAIL(27);
  if (info->size != kFrameInfoSize) return FAIL(22);
  *info = FrameInfo{};
  info->index = frame;
  FrameRecord record;
  int code = ReadFrameRecord(frame, &record);
  if (code) return code;
  code = ChunkInfo(record.pictPos, record.pictSize, &info->pict);
  if (code) return code;
  code = ChunkInfo(record.exalPos, record.exalSize, &info->exal);
  if (code) return code;
  info->record = record;
  return 0;
}

// Decodes in up to two passes: PICT into the targets, then EXAL into the alpha masks. A target
// with colour and alpha takes part in both, and the second pass replaces the alpha written by the
// first. The order matters for that reason.
int Gaf004Loader::DecodeFrame(u32 frame, FrameTarget* targets, u32 count) {
  if (!targets || count == 0) return FAIL(4);
  std::vector<PngTarget> pngTargets;
  if (!TryResize(pngTargets, count)) return FAIL(2);
  for (u32 i = 0; i < count; ++i) {
    if (targets[i].size != kFrameTargetSize) return FAIL(22);
    if (targets[i].kind != kTargetDirect) return FAIL(4);
  }
  if (!m_file) return FAIL(23);
  FrameRecord record;
  int code = ReadFrameRecord(frame, &record);
  if (code) return code;
  const bool hasExal = record.exalPos != 0;

  u32 n = 0;
  for (u32 i = 0; i < count; ++i) {
    const FrameTarget& t = targets[i];
    // A target that wants only alpha skips the first pass when EXAL will supply it. If all targets
    // wait, PICT is not decoded, only its header is read for the size comparison.
    const bool waits = hasExal && !(t.flags & kFrameTargetAlphaFromPict) && !t.rMask && !t.gMask && !t.bMask;
    if (waits) continue;
    PngTarget& p = pngTargets[n++];
    p = PngTarget{};
    p.bits = t.bits;
    p.pitch = t.pitch;
    p.bytesPerPixel = t.bytesPerPixel;
    p.rMask = t.rMask;
    p.gMask = t.gMask;
    p.bMask = t.bMask;
    p.aMask = t.aMask;
  }
  if (n) {
    if (record.pictPos == 0) return 34;
    if ((record.pictSubHeader >> 16) & 0xF) return FAIL(31);
    code = OpenPng(record.pictPos, record.pictSize);
    if (code == 0) code = m_png.DecodeToTargets(pngTargets.data(), n);
    if (code) return code;
  }
  if (hasExal) {
    n = 0;
    for (u32 i = 0; i < count; ++i) {
      const FrameTarget& t = targets[i];
      // With the flag set, the alpha from the first pass stands.
      if ((t.flags & kFrameTargetAlphaFromPict) || t.aMask == 0) continue;
      PngTarget& p = pngTargets[n++];
      p = PngTarget{};
      p.bits = t.bits;
      p.pitch = t.pitch;
      p.bytesPerPixel = t.bytesPerPixel;
      p.aMask = t.aMask;
      // The alpha picture carries its values in channel 0, which is sent to the alpha mask. The
      // colour masks stay 0, so this pass names no colour bits as its target.
      p.channelSelect = 0;
    }
    if (n) {
      if ((record.exalSubHeader >> 16) & 0xF) return FAIL(31);
      // The alpha picture fills planes sized by the main picture: it must
      // have exactly that size.
      PictureChunkInfo pict, exal;
      code = ChunkInfo(record.pictPos, record.pictSize, &pict);
      if (code == 0) code = ChunkInfo(record.exalPos, record.exalSize, &exal);
      if (code) return code;
      // Without a PICT its size reads as 0 x 0, so an EXAL on its own is refused here.
      if (exal.width != pict.width || exal.height != pict.height) return FAIL(9);
      // ChunkInfo has already used the shared loader for the headers, so the stream is opened
      // afresh before decoding.
      code = OpenPng(record.exalPos, record.exalSize);
      if (code == 0) code = m_png.DecodeToTargets(pngTargets.data(), n);
      if (code) return code;
    }
  }
  return 0;
}

// Cheap comparisons come first: the record, then the headers and sizes, then a walk over the
// chunks of each PNG. A missing EXAL is accepted, a missing PICT is not.
int Gaf004Loader::CheckFrame(u32 frame) {
  if (!m_file) return FAIL(23);
  if (frame >= m_info.frameCount) return FAIL(27);
  FrameRecord record;
  int code = ReadFrameRecord(frame, &record);
  if (code) return code;
  if (record.pictPos == 0) return 34;
  if ((record.pictSubHeader >> 16) & 0xF) return FAIL(31);
  PictureChunkInfo pict, exal;
  code = ChunkInfo(record.pictPos, record.pictSize, &pict);
  if (code == 0) code = ChunkInfo(record.exalPos, record.exalSize, &exal);
  if (code) return code;
  if (record.exalPos != 0) {
    if ((record.exalSubHeader >> 16) & 0xF) return FAIL(31);
    if (exal.width != pict.width || exal.height != pict.height) return FAIL(9);
  }
  code = OpenPng(record.pictPos, record.pictSize);
  if (code == 0) code = m_png.CheckChunks();
  if (code == 0 && record.exalPos != 0) {
    code = OpenPng(record.exalPos, record.exalSize);
    if (code == 0) code = m_png.CheckChunks();
  }
  return code;
}

// Stores one pixel in every target. The write position is set at x = 0 and then advanced by the
// pixel size, so the pixels of a row must come from left to right. For kinds 0 to 2 the mask
// fields are byte positions within the pixel.
int Gaf004Loader::PixelAdapter(const PngPixel* px, void* user) {
  auto* self = static_cast<Gaf004Loader*>(user);
  if (px->x == 0)
    for (u32 i = 0; i < self->m_targetCount; ++i)
      self->m_targets[i].writePos = self->m_targets[i].bits + static_cast<i64>(px->y) * self->m_targets[i].pitch;
  if (px->x == px->width - 1) self->m_rowFn(px->y, px->height, self->m_rowUser);
  for (u32 i = 0; i < self->m_targetCount; ++i) {
    FrameTarget& t = self->m_targets[i];
    u8* d = t.writePos;
    const u32 masks[4] = {t.rMask, t.gMask, t.bMask, t.aMask};
    const u32 ch[4] = {px->r, px->g, px->b, px->a};
    auto pack = [&](int channels) {
      u32 v = 0;
      // With shifts of 3 right and 11 left and a mask of 0xF800, a red of 200 becomes 25 << 11 =
      // 0xC800. The mask cuts off stray bits before they reach a neighbouring channel.
      for (int c = 0; c < channels; ++c) v |= ((ch[c] >> t.rightShift[c]) << t.leftShift[c]) & masks[c];
      return v;
    };
    switch (t.kind) {
      case 0:
        d[t.rMask] = px->r; d[t.gMask] = px->g; d[t.bMask] = px->b; d[t.aMask] = px->a;
        t.writePos += 4;
        break;
      // Steps by 4 bytes but writes 3; the remaining byte keeps its old value.
      case 1:
        d[t.rMask] = px->r; d[t.gMask] = px->g; d[t.bMask] = px->b;
        t.writePos += 4;
        break;
      case 2:
        d[t.rMask] = px->r; d[t.gMask] = px->g; d[t.bMask] = px->b;
        t.writePos += 3;
        break;
      case 3:
      case 4: {
        // Kind 4 packs without alpha, leaving any bits of the alpha mask at 0.
        const u32 v = pack(t.kind == 3 ? 4 : 3);
        d[0] = static_cast<u8>(v);
        d[1] = static_cast<u8>(v >> 8);
        t.writePos += 2;
        break;
      }
      case 5:
        // The weights add up to 65536, so white stays 255 and the result fits a byte; pure red
        // gives 76.
        d[0] = static_cast<u8>((19595u * px->r + 38469u * px->g + 7472u * px->b) >> 16);
        t.writePos += 1;
        break;
      case 6:
        d[0] = px->a;
        t.writePos += 1;
        break;
      default: {
        const u32 v = pack(4);
        // Written byte by byte, lowest first, so the pixel needs no alignment and 3-byte pixels
        // work too.
        for (u32 b = 0; b < t.bytesPerPixel; ++b) d[b] = static_cast<u8>(v >> (8 * b));
        t.writePos += t.bytesPerPixel;
        break;
      }
    }
  }
  return 0;
}

static int NoRow(u32, u32, void*) { return 0; }

// Parks the targets and the row callback in members for PixelAdapter, so the array must stay valid
// during the call; its shifts and write positions are changed. Alpha comes from PICT here, even
// when the frame has an EXAL.
int Gaf004Loader::DecodeFramePerPixel(u32 frame, FrameTarget* targets, u32 count, FrameRowFn row, void* user) {
  if (!targets || count == 0 || frame >= m_info.frameCount) return FAIL(4);
  m_frame = frame;
  m_targets = targets;
  m_targetCount = count;
  m_rowFn = row ? row : NoRow;
  m_rowUser = user;
  FrameRecord record;
  int code = ReadFrameRecord(frame, &record);
  if (code) return code;
  for (u32 i = 0; i < count; ++i) {
    FrameTarget& t = targets[i];
    if (t.size != kFrameTargetSize) return FAIL(22);
    // Without a row callback only direct targets are accepted.
    if (!row && t.kind != kTargetDirect) return FAIL(5);
    const u32 masks[4] = {t.rMask, t.gMask, t.bMask, t.aMask};
    switch (t.kind) {
      case 0:
      case 1:
        // PixelAdapter uses these positions unchecked, so they must lie within the 4-byte pixel,
        // or within 3 bytes for kind 2.
        if (t.rMask > 3 || t.gMask > 3 || t.bMask > 3 || t.aMask > 3) return FAIL(5);
        break;
      case 2:
        if (t.rMask > 2 || t.gMask > 2 || t.bMask > 2) return FAIL(5);
        break;
      case 3:
      case 4:
        for (int c = 0; c < 4; ++c) GetChannelShifts(masks[c], 2, &t.leftShift[c], &t.rightShift[c]);
        break;
      case 5:
      case 6: break;
      case kTargetDirect:
        if (t.bytesPerPixel < 1 || t.bytesPerPixel > 4) return FAIL(5);
        for (int c = 0; c < 4; ++c) GetChannelShifts(masks[c], t.bytesPerPixel, &t.leftShift[c], &t.rightShift[c]);
        break;
      case 8:
      case 9:
      case 10: return FAIL(38);
      default: return FAIL(5);
    }
  }
  if (record.pictPos == 0) return 34;
  if ((record.pictSubHeader >> 16) & 0xF) return FAIL(31);
  code = OpenPng(record.pictPos, record.pictSize);
  if (code == 0) code = m_png.DecodePerPixel(PixelAdapter, this);
  return code;
}

// Copies the unscrambled body of one chunk, without the subheader for PICT and EXAL. The buffer
// must hold all of it; nothing is cut short. The needed size can be taken from GetFrameInfo first.
int Gaf004Loader::ReadChunkData(u32 frame, int which, u32 tag, void* buffer, u32 size) {
  if (!buffer) return FAIL(4);
  if (!m_file) return FAIL(23);
  FrameRecord record;
  int code = ReadFrameRecord(frame, &record);
  if (code) return code;
  u32 pos = 0, length = 0;
  switch (which) {
    // For an absent chunk the length wraps around, but the position of 0 returns before it is
    // used. A present one has at least 4 bytes, as ReadFrameRecord checked.
    case kPict: pos = record.pictPos ? record.pictPos + 4 : 0; length = record.pictSize - 4; break;
    case kExal: pos = record.exalPos ? record.exalPos + 4 : 0; length = record.exalSize - 4; break;
    case kCmnt: pos = record.cmntPos; length = record.cmntSize; break;
    case kMoz: pos = record.mozPos; length = record.mozSize; break;
    default:
      if (tag >= record.ftagCount) return FAIL(24);
      pos = record.ftag[tag][0];
      length = record.ftag[tag][1];
      break;
  }
  if (pos == 0) return 34;
  if (size < length) return FAIL(12);
  if (!m_file->Seek(pos)) return FAIL(21);
  return ReadScrambled(buffer, length);
}

int Gaf004Loader::ReadComment(u32 frame, void* buffer, u32 size) { return ReadChunkData(frame, kCmnt, 0, buffer, size); }
int Gaf004Loader::ReadMosaicChunk(u32 frame, void* buffer, u32 size) {
  return ReadChunkData(frame, kMoz, 0, buffer, size);
}
int Gaf004Loader::ReadPictData(u32 frame, void* buffer, u32 size) { return ReadChunkData(frame, kPict, 0, buffer, size); }
int Gaf004Loader::ReadExalData(u32 frame, void* buffer, u32 size) { return ReadChunkData(frame, kExal, 0, buffer, size); }
int Gaf004Loader::ReadFrameTag(u32 frame, u32 tag, void* buffer, u32 size) {
  // 4 lies past the last ChunkKind, so the default branch picks the chunk by tag, an index from 0
  // in file order.
  return ReadChunkData(frame, 4, tag, buffer, size);
}
