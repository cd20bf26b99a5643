/*
 * Turns the level curve stored for a voice into the parts cell shown while that voice plays.
 * Restore loads the parts sequence and, when a voice is set, its lip data. Each Update then looks
 * the voice up by id, advances its own clock, reads the level at that time and scales it to a
 * position in the sequence, from which FixedOrCell picks the cell. GetDirtyRect and Draw work only
 * from the cell, pictures and bounds that these two leave behind.
 */
#include "Game/AdvObject/Module/Aom_VoiceSyncParts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AppGlobals.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundObject.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendParams.h"
#include "LibGame/VarcArchive.h"

namespace {

// Checks each read against left before touching the file, so the entry's size bounds the total,
// and folds the bytes into the running CRC.
bool ReadCounted(BoundedFile* file, u32* left, void* dst, u32 size, u16* crc) {
  if (*left < size || !file->Read(dst, size)) return false;
  *left -= size;
  Crc16(dst, size, crc);
  return true;
}

}  // namespace

// Works in locals and stores them only once the CRC has matched, so after a failure the object
// stays empty from the Clear at the top. The layout is a 4-byte tag, 2-byte rate, 4-byte count,
// the levels and 2 CRC bytes: 100 levels make 112 bytes.
bool EasyLipSequence::Read(BoundedFile* file, u32 size) {
  Clear();
  if (!file) {
    TRACE_ERROR();
    return false;
  }
  u32 left = size;
  u16 crc = 0;
  char tag[4];
  u16 rate = 0;
  u32 count = 0;
  if (!ReadCounted(file, &left, tag, 4, &crc) || std::memcmp(tag, "LQ00", 4) != 0 ||
      !ReadCounted(file, &left, &rate, 2, &crc) || rate == 0 || rate > kMaxRate ||
      !ReadCounted(file, &left, &count, 4, &crc) || count > kMaxCount) {
    TRACE_ERROR();
    return false;
  }
  // The levels and the CRC must be in the entry before anything is allocated.
  if (static_cast<u64>(count) + 2 > left) {
    TRACE_ERROR();
    return false;
  }
  std::vector<u8> levels(count);
  u8 stored[2];
  // The two stored bytes go through the CRC as well, so an intact entry ends with crc at 0 and
  // needs no separate comparison.
  if ((count && !ReadCounted(file, &left, levels.data(), count, &crc)) || !ReadCounted(file, &left, stored, 2, &crc) ||
      crc != 0) {
    TRACE_ERROR();
    return false;
  }
  m_levels = std::move(levels);
  m_count = count;
  m_rate = rate;
  return true;
}

bool LoadLipData(EasyLipSequence* lip, const char* lipName) {
  if (!lip || !lipName) {
    TRACE_ERROR();
    return false;
  }
  char archive[600], entry[64];
  std::snprintf(archive, sizeof archive, "%s%s", DataFolder(), "lq.arc");
  std::snprintf(entry, sizeof entry, "%s%s", lipName, ".lq");
  BoundedFile file;
  u32 size = 0;
  if (VarcOpenEntry(&file, archive, entry, nullptr, nullptr, &size, nullptr, nullptr) != 0) {
    TRACE_ERROR();
    return false;
  }
  // The size reported by the archive limits the read. The file is closed whatever the result.
  const bool ok = lip->Read(&file, size);
  file.Close();
  return ok;
}

bool CModule_Animation_VoiceSyncParts::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  // Filled as a zeroed local, so a short buffer leaves m_param alone. Each name gets 32 of its 36
  // bytes and the zeros behind them terminate it.
  VoiceSyncParam p{};
  if (!BufferRead(cursor, remaining, p.name, 32, crc) || !BufferRead(cursor, remaining, &p.voice, 4, crc) ||
      !BufferRead(cursor, remaining, p.lip, 32, crc))
    return false;
  m_param = p;
  return true;
}

bool CModule_Animation_VoiceSyncParts::WriteData(u8** cursor, u32* room, u16* crc) {
  return BufferWrite(cursor, room, m_param.name, 32, crc) && BufferWrite(cursor, room, &m_param.voice, 4, crc) &&
         BufferWrite(cursor, room, m_param.lip, 32, crc);
}

// Only the parameters change here. The new voice id counts from the next Update, while new names
// take effect when Restore loads them.
bool CModule_Animation_VoiceSyncParts::SetParam(const void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(&m_param, block, sizeof m_param);
  m_param.name[35] = m_param.lip[35] = 0;
  return true;
}

bool CModule_Animation_VoiceSyncParts::GetParam(void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(block, &m_param, sizeof m_param);
  return true;
}

// With animation off, a sequence that gives a default frame shows one fixed cell: 1 for a nonzero
// default, otherwise 0. In all other cases the cell is looked up by position, and a negative
// answer becomes 0.
u32 CModule_Animation_VoiceSyncParts::FixedOrCell(u32 value) const {
  if (!m_animation && (m_sequence.flags & PartsSequence::kDefaultFrameGiven)) return m_sequence.defaultFrame ? 1 : 0;
  const i32 cell = m_sequence.GetCellAt(value);
  return cell < 0 ? 0 : static_cast<u32>(cell);
}

bool CModule_Animation_VoiceSyncParts::Restore() {
  m_animation = GetSystemInf().IsAnimationEnabled(2, false);
  // Cleared first, because without a voice the load below is skipped and old levels would stay.
  m_lip.Clear();
  if (!LoadPartsDefinition(GetPartsSource(m_param.name), m_param.name, 1, &m_sequence, &m_pictures, &m_bounds,
                           m_animation)) {
    TRACE_ERROR();
    return false;
  }
  if (m_param.voice != 0 && !LoadLipData(&m_lip, m_param.lip)) {
    TRACE_ERROR();
    return false;
  }
  m_voiceTime = m_value = 0;
  m_level = 0;
  m_voiceFound = m_voicePlaying = false;
  if (m_sequence.keys.empty()) {
    TRACE_ERROR();
    return false;
  }
  m_cell = FixedOrCell(0);
  if (m_object) m_object->Invalidate(&m_bounds);
  return true;
}

bool CModule_Animation_VoiceSyncParts::Update(u32 ms) {
  if (GetSystemInf().IsAnimationEnabled(2, false) != m_animation && !Restore()) {
    TRACE_ERROR();
    return false;
  }
  SoundManager* sounds = m_param.voice ? GetSoundManager() : nullptr;
  SoundObject* voice = sounds ? sounds->FindObject(m_param.voice) : nullptr;
  if (!voice) {
    m_voiceFound = m_voicePlaying = false;
    return true;
  }
  m_voiceFound = true;
  const bool playing = voice->IsStreamRunning();
  // The first update that finds the voice running adds no time, since ms covers a span before it
  // was seen playing.
  const u32 step = m_voicePlaying ? ms : 0;
  m_voicePlaying = playing;
  // A voice that is found but not running leaves these at 0, which rewinds the clock and returns
  // to the cell of position 0.
  u32 t = 0, value = 0;
  u8 level = 0;
  if (playing) {
    // Without lip data (a failed load) the length is 0 rather than a division by 0.
    const u32 rate = m_lip.GetRate();
    // At 30 levels a second, 450 levels last 15000 ms. The clock stops there, and index 30 * 15000
    // / 1000 = 450 lies past the end, so the level is 0.
    const u32 length = rate ? static_cast<u32>(static_cast<u64>(m_lip.GetCount()) * 1000 / rate) : 0;
    t = static_cast<u32>(std::min<u64>(static_cast<u64>(m_voiceTime) + step, length));
    level = m_lip.GetValue(static_cast<u32>(static_cast<u64>(rate) * t / 1000));
    // Level 128 with a total of 1000 gives position 501; level 255 gives the total itself.
    value = static_cast<u32>(static_cast<u64>(m_sequence.total) * level / 255);
  }
  const u32 cell = FixedOrCell(value);
  if (cell != m_cell && m_object) m_object->Invalidate(&m_bounds);
  m_cell = cell;
  m_voiceTime = t;
  m_value = value;
  m_level = level;
  return true;
}

// Cell 0 counts as nothing to draw, and out is then left untouched.
u32 CModule_Animation_VoiceSyncParts::GetDirtyRect(Rect* out) {
  if (m_cell == 0) return kDirtyNone;
  if (out) *out = m_bounds;
  return kDirtyRect;
}

bool CModule_Animation_VoiceSyncParts::Draw(CDDS* dst, u8*, i32, CDDS*, u8*, i32, const Rect* origin,
                                            const AreaList* areas) {
  return DrawPartsCell(m_pictures, m_cell, m_bounds, kBlendNormal, true, dst, areas, origin);
}

bool CModule_Animation_VoiceSyncParts::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  char def[16];
  if (m_sequence.flags & PartsSequence::kDefaultFrameGiven)
    std::snprintf(def, sizeof def, "%u", m_sequence.defaultFrame);
  else
    std::snprintf(def, sizeof def, "none");
  // The voice id is shown whole and split into its top 8 and lower 24 bits: 0x02000005 gives ( 2,
  // 5 ).
  std::snprintf(text, size,
                "def=\"%s\", voice=0x%08x( %u, %u ), lp=\"%s\", image=\"%s\", default=%s, x=%d, y=%d, num=%u, "
                "length=%u, time=%u, value=%u, crnt=%u, anim=%s",
                m_param.name, m_param.voice, m_param.voice >> 24, m_param.voice & 0xFFFFFF, m_param.lip,
                m_sequence.image.c_str(), def, m_sequence.x, m_sequence.y, m_sequence.GetCount(), m_sequence.total,
                m_voiceTime, m_value, m_cell, m_animation ? "enable" : "disable");
  return true;
}
