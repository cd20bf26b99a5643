/*
 * Keeps a ring of output line records, shared by all CMixerHandy objects of the live LibGame
 * context, and sets the platform mixer's stages through them. The first Init builds the ring; an
 * Init that names a component type takes that line out for itself, and Release puts it back. The
 * last Release deletes the records. Volume calls find their stage by the control's id.
 */
#include "LibGame/Mixer01.h"

#include <cstdio>
#include <cstring>

#include "LibApp/Trace.h"
#include "LibGame/LibGameContext.h"
#include "Platform/AudioMixer.h"
#include "Platform/System.h"

namespace {

constexpr u32 kBadDeviceId = 2;
constexpr u32 kInvalidControl = 1025;

// The lines of the program's output: the speakers destination with the wave
// source below it, each with a volume and a mute control.
struct ControlSpec {
  u32 id, type, channels;
  const char* name;
};
struct LineSpec {
  u32 id, componentType;
  const char* name;
  plat::OutputStage stage;
  ControlSpec volume, mute;
};
constexpr LineSpec kLines[] = {
    {0, kMixerLineSpeakers, "Master Volume", plat::OutputStage::Master,
     {1, kMixerControlVolume, 2, "Master Volume"}, {2, kMixerControlMute, 1, "Master Mute"}},
    {1, kMixerLineWaveOut, "Wave", plat::OutputStage::Wave, {3, kMixerControlVolume, 2, "Wave Volume"},
     {4, kMixerControlMute, 1, "Wave Mute"}},
};

const char* ResultText(u32 code) {
  switch (code) {
    case 2: return "hmxobj パラメータで指定したデバイス識別子は無効です。";
    case 4: return "指定されたリソースは、割り当て可能な最大数のクライアントに既に割り当てられています。";
    case 5: return "hmxobj パラメータで指定したハンドルは無効です。";
    case 6: return "hmxobj パラメータで指定したオブジェクトは利用可能なミキサーデバイスがありません。";
    case 7: return "リソースを割り当てることが出来ません。";
    case 10: return "１つ以上のフラグが無効です。";
    case 11: return "１つ以上のパラメータが無効です。";
    case 1024: return "オーディオライン参照は無効です。";
    case 1025: return "コントロール参照は無効です。";
    default: return nullptr;
  }
}

void TraceText(const char* text) {
  const SrcPos pos = SRCPOS;
  // Passed as an argument and not as the format, so percent signs in the text print as they are.
  Trace(&pos, 0, "%s", text);
}

// Looked up at each call, so Release must run under the same live context as Init for the user
// count to match.
MixerShared& Shared() { return LibGame().mixer; }

void CopyName(char (&to)[64], const char* from) {
  std::snprintf(to, sizeof to, "%s", from);
}

MixerControlRecord* MakeControl(const ControlSpec& c, u32 lineChannels) {
  auto* r = new MixerControlRecord();
  r->controlId = c.id;
  r->controlType = c.type;
  CopyName(r->name, c.name);
  // Mute is a single 0 or 1 switch whatever the line's channels; volume has one value per channel,
  // up to 65535.
  r->channels = c.type == kMixerControlMute ? 1 : lineChannels;
  r->minimum = 0;
  r->maximum = c.type == kMixerControlMute ? 1 : 65535;
  return r;
}

MixerLineRecord* MakeLine(const LineSpec& l) {
  auto* line = new MixerLineRecord();
  line->lineId = l.id;
  line->componentType = l.componentType;
  CopyName(line->name, l.name);
  line->controls = MakeControl(l.volume, 2);
  // The controls form a ring without a separate head: line->controls is itself an element, so
  // inserting before it appends at the end.
  line->controls->Insert(MakeControl(l.mute, 2), true);
  return line;
}

// Control 4, for example, leads to the Wave line; an unknown id gives null.
const LineSpec* SpecOfControl(u32 controlId) {
  for (const LineSpec& l : kLines)
    if (l.volume.id == controlId || l.mute.id == controlId) return &l;
  return nullptr;
}

}  // namespace

MixerLineRecord::~MixerLineRecord() {
  // Each delete unlinks the node through its destructor, so the ring shrinks until only the first
  // control is left.
  if (!controls) return;
  while (controls->GetNext() != controls) delete controls->GetNext();
  delete controls;
}

// Frees only the lines linked in the ring; one held by a CMixerHandy must be put back first. The
// head is part of shared and stays.
void ReleaseMixerLines(MixerShared& shared) {
  while (shared.lines.GetNext() != &shared.lines) delete static_cast<MixerLineRecord*>(shared.lines.GetNext());
  shared.open = false;
  shared.users = 0;
}

// Returns the code unchanged, so a call can be wrapped in a condition; zero is success and traces
// nothing.
u32 MixerResultCheck(u32 result, const char* step) {
  if (result == 0) return 0;
  const SrcPos pos = SRCPOS;
  if (const char* text = ResultText(result)) {
    if (step)
      Trace(&pos, 0, "%s( %s )\n", step, text);
    else
      Trace(&pos, 0, "MMRESULT( %s )\n", text);
  } else if (step) {
    Trace(&pos, 0, "%s( 0x%08x )\n", step, result);
  } else {
    Trace(&pos, 0, "MMRESULT = 0x%08x\n", result);
  }
  return result;
}

bool CMixerHandy::Init(u32 componentType, u32 mixerId) {
  // A second Init returns true without looking at its arguments; Release must come first to choose
  // another line.
  if (m_initialised) return true;
  MixerShared& shared = Shared();
  if (shared.users == 0) {
    if (MixerResultCheck(mixerId == 0 ? 0 : kBadDeviceId, "mixerGetDevCaps")) return false;
    shared.open = true;
    for (const LineSpec& l : kLines) shared.lines.Insert(MakeLine(l), true);
    if (shared.lines.GetNext() == &shared.lines) {
      shared.open = false;
      TraceText("CMixerHandy::Init( ラインがありません )\n");
      return false;
    }
  }
  // Counted before the search, so that the Release on the failure path below undoes it.
  ++shared.users;
  m_initialised = 1;
  // Type 0 only joins as a user and holds no line, so GetVolume and SetVolume fail for it.
  if (componentType == 0) return true;
  for (LinkNode* n = shared.lines.GetNext(); n != &shared.lines; n = n->GetNext()) {
    auto* line = static_cast<MixerLineRecord*>(n);
    if (line->componentType != componentType) continue;
    // While the line is out of the ring, another object asking for the same type does not find it
    // and fails.
    line->Unlink();
    m_line = line;
    MixerControlRecord* c = line->controls;
    // The first control is an element too, so it is visited before the end test.
    do {
      if (c->controlType == kMixerControlMute && !m_mute) m_mute = c;
      if (c->controlType == kMixerControlVolume && !m_volume) m_volume = c;
      c = static_cast<MixerControlRecord*>(c->GetNext());
    } while (c != line->controls);
    if (m_volume) m_values.assign(m_volume->channels, 0);
    return true;
  }
  Release();
  TraceText("CMixerHandy::Init( 目的のタイプがありません )\n");
  return false;
}

bool CMixerHandy::GetVolume(u32* out) {
  const LineSpec* line = m_volume ? SpecOfControl(m_volume->controlId) : nullptr;
  if (!line || !out || m_values.empty()) {
    MixerResultCheck(kInvalidControl, "GetVolume");
    return false;
  }
  const plat::StageLevel level = plat::Sys().Mixer().Stage(line->stage);
  m_values[0] = level.left;
  if (m_values.size() > 1) m_values[1] = level.right;
  *out = m_values[0];
  return true;
}

bool CMixerHandy::SetVolume(u32 value) {
  const LineSpec* line = m_volume ? SpecOfControl(m_volume->controlId) : nullptr;
  if (!line || m_values.empty()) {
    MixerResultCheck(kInvalidControl, "SetVolume");
    return false;
  }
  for (u32& v : m_values) v = value;
  // The present level is read first, so anything in it besides left and right is written back
  // unchanged.
  plat::StageLevel level = plat::Sys().Mixer().Stage(line->stage);
  level.left = m_values[0];
  level.right = m_values.size() > 1 ? m_values[1] : m_values[0];
  plat::Sys().Mixer().SetStage(line->stage, level);
  return true;
}

void CMixerHandy::Release() {
  if (!m_initialised) return;
  m_initialised = 0;
  MixerShared& shared = Shared();
  if (m_line) {
    // The line must be back in the ring before the count drops, or the last user's cleanup would
    // miss it.
    shared.lines.Insert(m_line, true);
    m_line = nullptr;
    m_values.clear();
  }
  m_mute = m_volume = nullptr;
  if (--shared.users <= 0) ReleaseMixerLines(shared);
}
