/*
 * Loads key-frame animations and shows them on display objects. Keyword tables direct the parsing
 * of a definition, their handlers fill a PartsSequence, and the picture it names is then loaded
 * from the same archive. The type 120 module does this in Restore, walks the key frames in Update,
 * asks for a redraw when the cell changes, and draws that cell in Draw. When animation is switched
 * off and the definition gives a default frame, that single frame replaces the sequence. Type 121
 * is handled here only as far as its parameters, saved form and animation setting go.
 */
#include "Game/AdvObject/Module/Aom_AnimationParts.h"

#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AppGlobals.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/BufferIo.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/TextCheck.h"
#include "LibApp/Trace.h"
#include "LibCompile/DefFileFormA.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcArchive.h"

namespace {

struct Source {
  const char* archive;
  const char* folder;
};
// GetPartsSource returns positions in this table, so its order must match the numbers given there.
constexpr Source kSources[] = {{"gb.arc", "parts\\"}, {"bu.arc", ""}, {"env.arc", ""}, {"fx.arc", ""}};

// ASCII comparison without case.
bool SameWord(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  // The loop stops at the end of the shorter word, so the words match only when both end here:
  // "loop" and "loops" differ.
  return *a == *b;
}

void BoxMessage(SrcPos pos, const char* format, u32 number) {
  TraceMessageBox(&pos, nullptr, 0, "Error", format, number);
}

// The context is the sequence that ReadPartsDefinition hands to the reader; a pointer to anything
// else would be misread.
PartsSequence& Seq(void* context) { return *static_cast<PartsSequence*>(context); }

// Sets or clears one flag. A word other than the two known ones fails and leaves the flags as they
// were.
bool OnOff(const char* word, u32* flags, u32 bit) {
  if (SameWord(word, "enable")) {
    *flags |= bit;
  } else if (SameWord(word, "disable")) {
    *flags &= ~bit;
  } else {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// The handlers read t[1] and onwards without checking the length, so they rely on the argument
// pattern of their table entry, such as "nn" for two numbers.
bool OnImage(const std::vector<DefToken>& t, u32, void* c) {
  Seq(c).image = t[1].text;
  return true;
}
bool OnPosition(const std::vector<DefToken>& t, u32, void* c) {
  Seq(c).x = static_cast<i32>(ParseDefNumber(t[1].text));
  Seq(c).y = static_cast<i32>(ParseDefNumber(t[2].text));
  return true;
}
bool OnLoop(const std::vector<DefToken>& t, u32, void* c) {
  return OnOff(t[1].text, &Seq(c).flags, PartsSequence::kLoop);
}
bool OnBaseClip(const std::vector<DefToken>& t, u32, void* c) {
  return OnOff(t[1].text, &Seq(c).flags, PartsSequence::kBaseClip);
}
bool OnDefFrame(const std::vector<DefToken>& t, u32, void* c) {
  const i32 n = static_cast<i32>(ParseDefNumber(t[1].text));
  if (n < 0) {
    TRACE_ERROR();
    return false;
  }
  Seq(c).defaultFrame = static_cast<u32>(n);
  // The flag tells a given default of 0 from no default at all. A given 0 shows nothing while
  // animation is off.
  Seq(c).flags |= PartsSequence::kDefaultFrameGiven;
  return true;
}
bool OnBlend(const std::vector<DefToken>& t, u32, void* c) {
  if (SameWord(t[1].text, "alpha")) {
    Seq(c).blend = kBlendNormal;
  } else if (SameWord(t[1].text, "copy")) {
    Seq(c).blend = kBlendCopy;
  } else {
    TRACE_ERROR();
    return false;
  }
  return true;
}
bool OnKeyFrameBlock(const std::vector<DefToken>& t, u32, void* c) {
  PartsSequence& s = Seq(c);
  const i64 n = static_cast<i32>(ParseDefNumber(t[1].text));
  // A sequence takes one key-frame block, so an earlier count or existing keys mean a second one.
  // A count of 0 passes here and is refused at the end of the block.
  if (!s.keys.empty() || s.declared != 0 || n < 0 || n > 65535) {
    TRACE_ERROR();
    return false;
  }
  s.declared = static_cast<u32>(n);
  s.keys.reserve(s.declared);
  return true;
}
bool OnKeyFrame(const std::vector<DefToken>& t, u32, void* c) {
  PartsSequence& s = Seq(c);
  const u32 number = s.GetCount() + 1;
  if (s.GetCount() >= s.declared) {
    TRACE_ERROR();
    return false;
  }
  const u32 cell = ParseDefNumber(t[1].text), time = ParseDefNumber(t[2].text);
  // The flags are written in hexadecimal.
  const u32 flags = ParseHex(t[3].text);
  // Update relies on times of at least 1: it takes a remainder by the last key frame's time, and a
  // loop made only of zero times would never use up the elapsed time.
  if (time == 0) {
    BoxMessage(SRCPOS, "キーフレームの時間は１以上を指定してください。\nkey frame : %u", number);
    return false;
  }
  // The three values are stored in 16 bits and would be cut silently if larger.
  if (cell >= 65536 || time >= 65536 || flags >= 65536) {
    BoxMessage(SRCPOS, "キーフレームの値が大きすぎます。\nkey frame : %u", number);
    return false;
  }
  s.keys.push_back({static_cast<u16>(time), static_cast<u16>(cell), static_cast<u16>(flags)});
  return true;
}
bool OnKeyFrameEnd(const std::vector<DefToken>&, u32, void* c) {
  PartsSequence& s = Seq(c);
  SrcPos pos = SRCPOS;
  if (s.declared == 0) {
    TraceMessageBox(&pos, nullptr, 0, "Error", "キーフレーム定義がありません。");
    return false;
  }
  // Too many key frames are already refused one by one, so passing this test means the number is
  // exactly the declared one.
  if (s.GetCount() < s.declared) {
    TraceMessageBox(&pos, nullptr, 0, "Error", "キーフレーム定義が足りません。");
    return false;
  }
  // The sum cannot overflow: 65535 key frames of 65535 ms come to 4294836225, which fits in 32
  // bits. The largest cell is compared with the picture's frame count at loading.
  s.total = 0;
  s.largestCell = 0;
  for (const PartsKeyFrame& k : s.keys) {
    s.total += k.time;
    if (k.cell > s.largestCell) s.largestCell = k.cell;
  }
  return true;
}
bool OnEnd(const std::vector<DefToken>&, u32, void*) { return true; }

// Inside this block KeyFrame takes a cell, a time and hexadecimal flags. In the sequence block the
// same word takes the number of key frames and opens this table.
const DefKeyword kKeyFrameBlock[] = {
    {"KeyFrame", "nnn", OnKeyFrame, nullptr},
    {"$EndBlock", "", OnKeyFrameEnd, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const DefKeyword kSequenceBlock[] = {
    {"Image", "s", OnImage, nullptr},
    {"Position", "nn", OnPosition, nullptr},
    {"Loop", "i", OnLoop, nullptr},
    {"DefFrame", "n", OnDefFrame, nullptr},
    {"Blend", "i", OnBlend, nullptr},
    {"BaseClip", "i", OnBaseClip, nullptr},
    {"KeyFrame", "n", OnKeyFrameBlock, kKeyFrameBlock},
    {"$EndBlock", "", OnEnd, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const DefKeyword kTopLevel[] = {
    {"Sequence", "", nullptr, kSequenceBlock},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

void PartsSequence::Reset() {
  image.clear();
  keys.clear();
  declared = 0;
  defaultFrame = 0;
  flags = 0;
  x = y = 0;
  blend = 0;
  total = 0;
  largestCell = 0;
}

// Finds the cell shown at time v, or -1 when there are no key frames. A key frame includes its
// last millisecond, hence the remainder by total + 1. With looping times of 100 and 50, v = 100
// still gives the first cell, 101 to 150 give the second and 151 starts again. Without a loop,
// times from the total on stay on the last cell.
i32 PartsSequence::GetCellAt(u32 v) const {
  if (total == 0 || keys.empty()) return -1;
  if (!(flags & kLoop) && v >= total) return keys.back().cell;
  v %= total + 1;
  for (const PartsKeyFrame& k : keys) {
    if (k.time >= v) return k.cell;
    v -= k.time;
  }
  return keys.back().cell;
}

// Picks the archive from the start of the name, with case taken into account: "a" and "fc" give 1,
// "fx" gives 3, and other names, like null, give 0.
u32 GetPartsSource(const char* name) {
  if (!name) return 0;
  if (std::strncmp(name, "a", 1) == 0 || std::strncmp(name, "fc", 2) == 0) return 1;
  if (std::strncmp(name, "fx", 2) == 0) return 3;
  return 0;
}

bool ReadPartsDefinition(BoundedFile& file, u32 size, bool compiled, PartsSequence* sequence) {
  // Starting blank gives defaults to keywords the definition leaves out, and lets OnKeyFrameBlock
  // take its count as the first one.
  sequence->Reset();
  return ReadDefinitionFile(&file, size, compiled, kTopLevel, nullptr, sequence);
}

// Reads the definition, then the picture it names, and derives the bounds from the first loaded
// frame. The outputs are emptied first, but when only the picture fails the parsed sequence stays
// filled, so callers must go by the return value.
bool LoadPartsDefinition(u32 source, const char* name, u32 form, PartsSequence* sequence, Picture004* pictures,
                         Rect* bounds, bool animationEnabled) {
  if (!name || !sequence || !pictures || !bounds) {
    TRACE_ERROR();
    return false;
  }
  pictures->Release();
  sequence->keys.clear();
  sequence->total = sequence->largestCell = 0;
  *bounds = {0, 0, 0, 0};
  if (source >= std::size(kSources)) {
    TRACE_ERROR();
    return false;
  }
  const Source& src = kSources[source];
  char archive[600], entry[300];
  std::snprintf(archive, sizeof archive, "%s%s", DataFolder(), src.archive);
  std::snprintf(entry, sizeof entry, "%s%s.%s", src.folder, name, "ap.dta");
  {
    BoundedFile file;
    u32 size = 0;
    if (VarcOpenEntry(&file, archive, entry, nullptr, nullptr, &size, nullptr, nullptr) != 0) {
      TRACE_ERROR();
      return false;
    }
    const bool ok = ReadPartsDefinition(file, size, form != 0, sequence);
    file.Close();
    if (!ok) {
      sequence->keys.clear();
      TRACE_ERROR();
      return false;
    }
  }
  std::snprintf(entry, sizeof entry, "%s%s", src.folder, sequence->image.c_str());
  BoundedFile file;
  if (VarcOpenEntry(&file, archive, entry, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
    TRACE_ERROR();
    return false;
  }
  char cacheName[1000];
  // The archive and the entry are joined by '?', which Windows file names cannot contain, so the
  // cache name cannot match a plain path.
  std::snprintf(cacheName, sizeof cacheName, "%s%c%s", archive, '?', entry);
  u8 key[320];
  const u32 keyLength = MakePictureKeyFromPath(entry, key);
  // Without a default frame the whole picture is loaded even when animation is off.
  const bool fixed = !animationEnabled && (sequence->flags & PartsSequence::kDefaultFrameGiven);
  if (!fixed) {
    // Cells count from 1, so a largest cell of 4 needs at least four frames, 0 to 3.
    if (!pictures->LoadFromHandle(&file, cacheName, key, keyLength, DDSCAPS_SYSTEMMEMORY, kNoColorKey, true) ||
        pictures->GetCount() < sequence->largestCell) {
      pictures->Release();
      TRACE_ERROR();
      return false;
    }
  } else if (sequence->defaultFrame >= 1) {
    // Only the default frame is loaded, and it becomes frame 0: a default of 3 reads frame 2 of
    // the file. A default of 0 skips this, leaving no picture and empty bounds.
    if (!pictures->Allocate(1) ||
        !LoadPictureFrame(pictures->GetFrame(0), &file, sequence->defaultFrame - 1, cacheName, key, keyLength,
                          DDSCAPS_SYSTEMMEMORY, kNoColorKey, true)) {
      pictures->Release();
      TRACE_ERROR();
      return false;
    }
  }
  // The bounds take their size from the first frame, and redraws are asked for by these bounds, so
  // the other frames are expected to be no larger.
  CDDS* first = pictures->GetCount() ? pictures->GetFrame(0) : nullptr;
  if (first)
    *bounds = {sequence->x, sequence->y, sequence->x + first->GetWidth(), sequence->y + first->GetHeight()};
  return true;
}

bool DrawPartsCell(Picture004& pictures, u32 cell, const Rect& bounds, u32 blend, bool targetAlpha, CDDS* dst,
                   const AreaList* areas, const Rect* origin) {
  // Cell 0 is a blank; cell n shows frame n - 1.
  if (cell == 0) return true;
  CDDS* frame = pictures.GetFrame(cell - 1);
  if (!frame || !dst) return true;
  // An object without a picture has its modules draw straight into the frame, and it
  // invalidates the part's bounds moved by its position: the part is drawn there too.
  const i32 x = bounds.left + (origin ? origin->left : 0);
  const i32 y = bounds.top + (origin ? origin->top : 0);
  BlendBltList(dst, targetAlpha ? dst->GetAlpha() : nullptr, targetAlpha ? static_cast<i32>(dst->GetAlphaPitch()) : 0,
               nullptr, x, y, frame, frame->GetAlpha(), static_cast<i32>(frame->GetAlphaPitch()),
               nullptr, 256, blend, nullptr, areas);
  return true;
}

// Reads the 36-byte saved form, a 4-byte option and a 32-byte name. It goes through a local copy,
// so a failed read leaves the caller's parameters unchanged.
bool ReadPartsSaved(PartsParam* param, const u8** cursor, u32* remaining, u16* crc) {
  PartsParam p{};
  if (!BufferRead(cursor, remaining, &p.option, 4, crc) || !BufferRead(cursor, remaining, p.name, 32, crc))
    return false;
  // A name keeps at most 31 characters: the rest of the field reads as 0.
  p.name[31] = 0;
  *param = p;
  return true;
}

bool WritePartsSaved(const PartsParam& param, u8** cursor, u32* room, u16* crc) {
  return BufferWrite(cursor, room, &param.option, 4, crc) && BufferWrite(cursor, room, param.name, 32, crc);
}

// ---- type 120 ----

bool CModule_Animation_Parts::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  return ReadPartsSaved(&m_param, cursor, remaining, crc);
}

bool CModule_Animation_Parts::WriteData(u8** cursor, u32* room, u16* crc) {
  return WritePartsSaved(m_param, cursor, room, crc);
}

bool CModule_Animation_Parts::SetParam(const void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(&m_param, block, sizeof m_param);
  // Ends the name inside its field whatever the block held, because it is used later as a C
  // string.
  m_param.name[sizeof m_param.name - 1] = 0;
  return true;
}

bool CModule_Animation_Parts::GetParam(void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(block, &m_param, sizeof m_param);
  return true;
}

// The answer is 1 and not the default frame's own number, because in the fixed case that frame was
// loaded alone as frame 0.
u32 CModule_Animation_Parts::FixedCell() const { return m_sequence.defaultFrame != 0 ? 1 : 0; }

bool CModule_Animation_Parts::Restore() {
  // Stays false on each failing way out, which keeps Update from walking a sequence that is not
  // ready.
  m_loaded = false;
  // Kept so that Update can notice when the setting changes.
  m_animation = GetSystemInf().IsAnimationEnabled(2, false);
  if (!LoadPartsDefinition(GetPartsSource(m_param.name), m_param.name, 1, &m_sequence, &m_pictures, &m_bounds,
                           m_animation)) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "Error", "アニメーションパーツ \"%s\" をロードできませんでした。", m_param.name);
    return false;
  }
  // This option gives the object the size of the first frame, so there must be an object, and it
  // must have no image of its own.
  if (m_param.option & kPartsSize) {
    CDDS* first = m_pictures.GetFrame(0);
    if (!m_object || m_object->GetImageId() != CObject::kNoImage) {
      SrcPos pos = SRCPOS;
      TraceMessageBox(&pos, nullptr, 0, "Error",
                      "内部画像を持つオブジェクトは MPAPTOP_PartsSize オプションを使用できません。\ndef=\"%s\"",
                      m_param.name);
      return false;
    }
    if (!first || !m_object->SetSize(first->GetWidth(), first->GetHeight()) || !m_object->UpdateImage()) {
      TRACE_ERROR();
      return false;
    }
  }
  m_keyTime = m_keyIndex = 0;
  if (m_sequence.keys.empty()) {
    TRACE_ERROR();
    return false;
  }
  m_cell = m_sequence.keys[0].cell;
  // Both conditions are needed: with animation off but no default frame given, the sequence plays
  // as usual.
  if (!m_animation && (m_sequence.flags & PartsSequence::kDefaultFrameGiven)) m_cell = FixedCell();
  if (m_object) m_object->Invalidate(&m_bounds);
  m_loaded = true;
  return true;
}

bool CModule_Animation_Parts::Update(u32 ms) {
  // The animated and the fixed form load different frames, so a change of the setting loads
  // everything again and restarts at the first key frame.
  if (GetSystemInf().IsAnimationEnabled(2, false) != m_animation && !Restore()) {
    TRACE_ERROR();
    return false;
  }
  // A module whose definition failed to load has no key frames to walk.
  if (!m_loaded || m_sequence.keys.empty()) return true;
  const u32 count = m_sequence.GetCount();
  const bool loop = (m_sequence.flags & PartsSequence::kLoop) != 0;
  u64 t = static_cast<u64>(m_keyTime) + ms;
  const u32 start = m_keyIndex;
  u32 i = m_keyIndex;
  // Uses up whole key frames until the rest fits in the current one. With times of 100 and 50, at
  // 90 ms in the first and an update of 80, t is 170: minus 100 leaves 70 in the second, and minus
  // 50 leaves 20 back in the first when looping.
  while (t >= m_sequence.keys[i].time) {
    const PartsKeyFrame& k = m_sequence.keys[i];
    // A key frame with flag bit 0 is not skipped by a long update. The walk stops there with its
    // time used up, so it is shown now and left at the next update. The starting key frame is
    // exempt, or the walk could never leave it.
    if ((k.flags & 1) && i != start) {
      t = k.time;
      break;
    }
    if (!loop && i == count - 1) {
      t %= k.time;  // stays on the last key frame
      break;
    }
    t -= k.time;
    i = i + 1 < count ? i + 1 : 0;
  }
  // In the fixed case the key position still advances; only the cell shown is held.
  const u32 fixed = !m_animation && (m_sequence.flags & PartsSequence::kDefaultFrameGiven);
  const u32 cell = fixed ? FixedCell() : m_sequence.keys[i].cell;
  if (cell != m_cell && (cell || m_cell) && m_object) m_object->Invalidate(&m_bounds);
  m_cell = cell;
  m_keyIndex = i;
  // By now t is at most the current key frame's time, so the cast loses nothing.
  m_keyTime = static_cast<u32>(t);
  return true;
}

// A looping sequence does not count as active. Another one is active until it reaches its last key
// frame, without waiting for that frame's time to pass. The count is tested first because count -
// 1 would wrap at 0.
bool CModule_Animation_Parts::IsActive() {
  if (m_sequence.flags & PartsSequence::kLoop) return false;
  return m_sequence.GetCount() > 0 && m_keyIndex < m_sequence.GetCount() - 1;
}

u32 CModule_Animation_Parts::GetDirtyRect(Rect* out) {
  // A blank cell draws nothing, so it has no area to report.
  if (m_cell == 0) return kDirtyNone;
  if (out) *out = m_bounds;
  return kDirtyRect;
}

bool CModule_Animation_Parts::Draw(CDDS* dst, u8*, i32, CDDS*, u8*, i32, const Rect* origin,
                                   const AreaList* areas) {
  // With the base-clip flag set, the target's alpha plane is withheld from the blend.
  return DrawPartsCell(m_pictures, m_cell, m_bounds, m_sequence.blend,
                       !(m_sequence.flags & PartsSequence::kBaseClip), dst, areas, origin);
}

bool CModule_Animation_Parts::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  char def[16];
  if (m_sequence.flags & PartsSequence::kDefaultFrameGiven)
    std::snprintf(def, sizeof def, "%u", m_sequence.defaultFrame);
  else
    std::snprintf(def, sizeof def, "none");
  std::snprintf(text, size,
                "def=\"%s\", option=0x%08x, image=\"%s\", blend=%s, default=%s, x=%d, y=%d, num=%u, length=%u, "
                "time=%u, crnt-frame=%u, crnt-cell=%u, anim=%s",
                m_param.name, m_param.option, m_sequence.image.c_str(), GetBlendModeName(m_sequence.blend), def,
                m_sequence.x, m_sequence.y, m_sequence.GetCount(), m_sequence.total, m_keyTime, m_keyIndex, m_cell,
                m_animation ? "enable" : "disable");
  return true;
}

// ---- type 121 ----

bool CModule_Animation_Parts2::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  return ReadPartsSaved(&m_param, cursor, remaining, crc);
}

// The saved form is the same 36 bytes as for type 120.
bool CModule_Animation_Parts2::WriteData(u8** cursor, u32* room, u16* crc) {
  return WritePartsSaved(m_param, cursor, room, crc);
}

// Notes the animation setting and loads nothing, so it cannot fail.
bool CModule_Animation_Parts2::Restore() {
  m_animation = GetSystemInf().IsAnimationEnabled(2, false);
  return true;
}

bool CModule_Animation_Parts2::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  // The text is empty, yet the call counts as a success.
  text[0] = 0;
  return true;
}

bool CModule_Animation_Parts2::SetParam(const void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(&m_param, block, sizeof m_param);
  return true;
}

bool CModule_Animation_Parts2::GetParam(void* block, u32 size) {
  if (!block || size != sizeof m_param) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(block, &m_param, sizeof m_param);
  return true;
}
