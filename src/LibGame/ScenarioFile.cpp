/*
 * Loads a scenario image from disk or memory, verifies it and serves its name, jump table and code
 * area. Both loading paths first pass CheckHeader, which ties the file to its run key and number
 * and detects content already held; otherwise the old image is released and Adopt validates the
 * new one. The image holds the key digest, a content id, the masked name, three counts, the jump
 * table, code, data and a closing MD5 digest. Areas are kept as offsets into that single buffer.
 */
#include "LibGame/ScenarioFile.h"

#include "Platform/Text.h"

#include <cstring>

#include "LibApp/ErrorReport.h"
#include "LibApp/Memory.h"
#include "LibApp/Trace.h"
#include "LibGame/Md5Hasher.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/File.h"

namespace {

// Load times only order the cache, so a counter serves better than the clock:
// two loads within one millisecond still have a defined order.

u32 ReadU32(const u8* p) {
  // Copying the bytes avoids an aligned read, as p may point anywhere in the image.
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool RunKeyDigest(u32 fileNumber, const char* runKey, u8 out[16]) {
  if (!runKey || !out) {
    TRACE_ERROR();
    return false;
  }
  // The number is hashed lowest byte first whatever the host's byte order: 258 gives 2, 1, 0, 0.
  // It follows the key's characters, without their terminating zero.
  const u8 number[4] = {static_cast<u8>(fileNumber), static_cast<u8>(fileNumber >> 8),
                        static_cast<u8>(fileNumber >> 16), static_cast<u8>(fileNumber >> 24)};
  Md5Hasher md5;
  md5.Update(runKey, std::strlen(runKey));
  md5.Update(number, 4);
  md5.Final(out);
  return true;
}

void ScenarioFile::Release() {
  m_image.clear();
  // clear() alone keeps the vector's storage; this asks for it to be given back.
  m_image.shrink_to_fit();
  m_path.clear();
  m_name.clear();
  m_fileNumber = 0;
  m_jumpCount = m_codeSize = m_thirdCount = 0;
  m_codeStart = m_dataStart = m_dataSize = 0;
}

// The first 16 bytes must equal the digest of run key and file number; the next 16 identify the
// content. `same` becomes true only if an image is loaded and its content id matches, which lets
// the caller skip reading and validating.
bool ScenarioFile::CheckHeader(const u8* head, size_t size, u32 fileNumber, const char* runKey, bool* same) {
  *same = false;
  u8 expected[16];
  if (!RunKeyDigest(fileNumber, runKey, expected) || size < 16) {
    TRACE_ERROR();
    return false;
  }
  if (std::memcmp(head, expected, 16) != 0) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "実行キーが異なります。 : FileID=%u", fileNumber);
    return false;
  }
  if (size < 32) {
    TRACE_ERROR();
    return false;
  }
  *same = IsLoaded() && std::memcmp(GetContentId(), head + 16, 16) == 0;
  return true;
}

bool ScenarioFile::Load(const char* path, const char* debugPath, u32 fileNumber, const char* runKey) {
  if (!path || !debugPath || !runKey) {
    TRACE_ERROR();
    return false;
  }
  plat::File file;
  if (!file.Open(path, plat::OpenMode::Read)) {
    TRACE_ERROR();
    return false;
  }
  // The header first: an image already held is not read again.
  u8 head[32];
  const long got = file.ReadSome(head, sizeof head);
  bool same = false;
  // A failed read counts as zero bytes, so CheckHeader refuses it before looking at the buffer.
  if (!CheckHeader(head, got < 0 ? 0 : static_cast<size_t>(got), fileNumber, runKey, &same)) return false;
  if (same) {
    m_fileNumber = fileNumber;
    m_path = path;
    return true;
  }

  // From here on the old image is gone, so a later failure leaves the object unloaded.
  Release();
  const int64_t size = file.Size();
  // The limit keeps every offset and size within the image representable in 32 bits.
  if (size < 0 || size > 0x7FFFFFFF) {
    TRACE_ERROR();
    return false;
  }
  std::vector<u8> image;
  // The header read moved the file position, so the whole image is read again from the start.
  if (!TryResize(image, static_cast<size_t>(size)) || !file.Seek(0) ||
      (size > 0 && !file.Read(image.data(), image.size()))) {
    TRACE_ERROR();
    return false;
  }
  file.Close();
  return Adopt(std::move(image), path, fileNumber);
}

bool ScenarioFile::LoadFromMemory(const u8* data, size_t size, const char* path, u32 fileNumber, const char* runKey) {
  if ((!data && size) || !path || !runKey) {
    TRACE_ERROR();
    return false;
  }
  bool same = false;
  if (!CheckHeader(data, size, fileNumber, runKey, &same)) return false;
  if (same) {
    m_fileNumber = fileNumber;
    m_path = path;
    return true;
  }
  Release();
  std::vector<u8> image;
  if (size > 0x7FFFFFFF || !TryResize(image, size)) {
    TRACE_ERROR();
    return false;
  }
  // CheckHeader has refused anything under 32 bytes, so data is not null here.
  std::memcpy(image.data(), data, size);
  return Adopt(std::move(image), path, fileNumber);
}

bool ScenarioFile::Adopt(std::vector<u8>&& image, const char* path, u32 fileNumber) {
  if (image.size() < 16) {
    TRACE_ERROR();
    return false;
  }
  u8 digest[16];
  // The digest covers everything except its own 16 bytes at the end.
  Md5Hasher::Digest(image.data(), image.size() - 16, digest);
  if (std::memcmp(digest, image.data() + image.size() - 16, 16) != 0) {
    SrcPos pos = SRCPOS;
    TraceNotify(&pos, "%s : MD5 が一致しませんでした。データが破壊されています。: file=\"%s\", id=%u\n", "", plat::HostText(path).c_str(),
                fileNumber);
    return false;
  }

  // The header's counts are checked against the file before anything points
  // into it: a header, at least one command, and all areas before the digest.
  const u64 total = image.size();
  if (total < kScenarioHeaderSize + 16) {
    TRACE_ERROR();
    return false;
  }
  const u32 jumps = ReadU32(image.data() + 292);
  const u32 code = ReadU32(image.data() + 296);
  // Computed in 64 bits so that a huge jump count can't wrap round and pass the bounds check
  // below.
  const u64 codeStart = kScenarioHeaderSize + static_cast<u64>(jumps) * kJumpTableEntrySize;
  // Whole commands only: the cursor steps by the command size and relies on the last step landing
  // exactly on the end of the code.
  if (code < kScriptCommandSize || code % kScriptCommandSize != 0 || codeStart + code > total - 16) {
    TRACE_ERROR();
    return false;
  }

  char name[kScenarioNameSize];
  for (u32 i = 0; i < kScenarioNameSize; ++i) name[i] = static_cast<char>(image[32 + i] ^ scenario_keys::kScenarioNameKey);
  name[kScenarioNameSize - 1] = 0;  // a name without its zero ends at 259 bytes

  // Members change only after all checks have passed, so a refused image leaves nothing half set.
  m_image = std::move(image);
  m_jumpCount = jumps;
  m_codeSize = code;
  m_thirdCount = ReadU32(m_image.data() + 300);
  m_codeStart = static_cast<u32>(codeStart);
  m_dataStart = static_cast<u32>(codeStart + code);
  // The data area is whatever lies between the code and the closing digest, and may be empty.
  m_dataSize = static_cast<u32>(total - 16 - m_dataStart);
  m_name = name;
  m_fileNumber = fileNumber;
  m_path = path;
  return true;
}

bool ScenarioFile::GetJumpEntry(u32 index, JumpTableEntry* out) const {
  // Adopt has already checked that the whole jump table fits, so bounding the index is enough for
  // the reads below.
  if (!IsLoaded() || !out || index >= m_jumpCount) return false;
  const u8* p = m_image.data() + kScenarioHeaderSize + static_cast<size_t>(index) * kJumpTableEntrySize;
  out->file = ReadU32(p);
  out->labelId = ReadU32(p + 4);
  out->offset = ReadU32(p + 8);
  return true;
}

// Reads only the start of the file, up to the end of the name, so neither the run key nor the
// closing digest is checked. The out buffer must hold kScenarioNameSize bytes.
bool ScenarioFile::ReadName(const char* path, char* out) {
  if (!path || !out) {
    TRACE_ERROR();
    return false;
  }
  plat::File file;
  u8 raw[32 + kScenarioNameSize];
  if (!file.Open(path, plat::OpenMode::Read) || !file.Read(raw, sizeof raw)) {
    TRACE_ERROR();
    return false;
  }
  return ReadNameFromMemory(raw, sizeof raw, out);
}

bool ScenarioFile::ReadNameFromMemory(const u8* data, size_t size, char* out) {
  if (!data || !out || size < 32 + kScenarioNameSize) {
    TRACE_ERROR();
    return false;
  }
  // Each byte is unmasked by XOR with the same key Adopt uses; the last one is then overwritten to
  // guarantee a terminator.
  for (u32 i = 0; i < kScenarioNameSize; ++i) out[i] = static_cast<char>(data[32 + i] ^ scenario_keys::kScenarioNameKey);
  out[kScenarioNameSize - 1] = 0;
  return true;
}
