// Reads and sets the volume of one output line for the settings dialog. The
// lines are the program's own output stages (speakers = master, wave out =
// every buffer), so a snapshot and restore never touch the system's volume.
// Users share one open device and one list of lines; each takes the line of
// the component type it asks for out of the list while it holds it.
#pragma once
#include <vector>

#include "LibApp/Types.h"
#include "LibGame/LinkNode.h"

constexpr u32 kMixerControlMute = 0x20010002;
constexpr u32 kMixerControlVolume = 0x50030001;
constexpr u32 kMixerLineSpeakers = 4;
constexpr u32 kMixerLineSynthesizer = 4100;
constexpr u32 kMixerLineCompactDisc = 4101;
constexpr u32 kMixerLineWaveOut = 4104;

class MixerControlRecord : public LinkNode {
 public:
  const char* GetRuntimeClassName() const override { return "MixerControlRecord"; }
  u32 controlId = 0;
  u32 controlType = 0;
  u32 items = 0;
  char name[64] = {};
  u32 channels = 0;
  u32 minimum = 0;
  u32 maximum = 0;
};

class MixerLineRecord : public LinkNode {
 public:
  ~MixerLineRecord() override;
  const char* GetRuntimeClassName() const override { return "MixerLineRecord"; }
  u32 lineId = 0;
  u32 componentType = 0;
  u32 spare = 0;
  char name[64] = {};
  MixerControlRecord* controls = nullptr;  // one record of the control ring
};

// The shared device: users, open flag and the list of lines not taken.
struct MixerShared {
  i32 users = 0;
  bool open = false;
  LinkNode lines;
};
// Deletes every line record (context release).
void ReleaseMixerLines(MixerShared& shared);

class CMixerHandy {
 public:
  CMixerHandy() = default;
  ~CMixerHandy() { Release(); }
  CMixerHandy(const CMixerHandy&) = delete;
  CMixerHandy& operator=(const CMixerHandy&) = delete;

  bool Init(u32 componentType, u32 mixerId);
  bool GetVolume(u32* out);
  bool SetVolume(u32 value);
  void Release();

 private:
  u32 m_initialised = 0;
  MixerLineRecord* m_line = nullptr;
  MixerControlRecord* m_mute = nullptr;
  MixerControlRecord* m_volume = nullptr;
  std::vector<u32> m_values;
};

// Traces a failed mixer result (0 is silent) under the step name; passes it on.
u32 MixerResultCheck(u32 result, const char* step);
