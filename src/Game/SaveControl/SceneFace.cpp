#include "Game/SaveControl/SceneFace.h"

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

namespace {
const char kFaceTag[4] = {'F', 'A', 'a', 'e'};
}

bool WriteFaceBlock(plat::File& file, const std::vector<u8>& packed) {
  const u32 size = static_cast<u32>(packed.size());
  u16 crc = 0;
  if (!WriteFileCrc(file, kFaceTag, 4, &crc) || !WriteFileCrc(file, &size, 4, &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  crc = 0;
  if ((size && !WriteFileCrc(file, packed.data(), size, &crc)) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool ReadFaceBlock(BoundedFile& file, std::vector<u8>* packed) {
  u16 crc = 0;
  u32 size = 0;
  if (!packed || !ReadFileTag(file, kFaceTag, &crc) || !ReadFileCrc(file, &size, 4, &crc) ||
      !ReadFileCrcTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  const i64 left = file.Size() - file.Tell();
  if (left < 2 || static_cast<i64>(size) > left - 2) {
    TRACE_ERROR();
    return false;
  }
  std::vector<u8> bytes(size);
  crc = 0;
  if ((size && !ReadFileCrc(file, bytes.data(), size, &crc)) || !ReadFileCrcTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  packed->swap(bytes);
  return true;
}

bool PackedSceneFace::Initialize(bool live) {
  Release();
  m_live = live;
  return true;
}

void PackedSceneFace::Release() {
  m_packed.clear();
  m_live = false;
}

bool PackedSceneFace::CopyState(SceneFace* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  if (m_live && other->IsLive()) {
    TRACE_ERROR();
    return false;
  }
  return other->GetPacked(&m_packed);
}

bool PackedSceneFace::WriteFile(plat::File& file) { return WriteFaceBlock(file, m_packed); }

bool PackedSceneFace::ReadFile(BoundedFile& file) { return ReadFaceBlock(file, &m_packed); }

bool PackedSceneFace::GetPacked(std::vector<u8>* out) {
  if (!out) return false;
  *out = m_packed;
  return true;
}

bool PackedSceneFace::SetPacked(const std::vector<u8>& bytes) {
  m_packed = bytes;
  return true;
}
