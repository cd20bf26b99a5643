// Writes saved sound states from their byte layout: "OBJC" object records
// with their "OMod"/"Modl" module records, the "AdPr"/"AdvO" payload and the
// "AdvM" file block around it. Each CRC-16 is stored high byte first.
#pragma once
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace fixture {

struct SoundModuleRecord {
  u8 type = 100;
  u32 key = 1;
  u32 order = 0;
  Bytes state;  // the type's state bytes
};

// A fade state: Begin, End, Time, Flags.
Bytes FadeState(i32 begin, i32 end, u32 time, u32 flags);

struct SoundObjectRecord {
  u32 id = 0;
  u32 flags = 0;
  u32 file = 0;
  u32 character = 0;
  i32 volume = 256;
  i32 pan = 0;
  std::string label;  // at most 32 bytes are written
  std::vector<SoundModuleRecord> modules;
  // Defects to write: a stored module count other than modules.size().
  bool overrideCount = false;
  u32 moduleCount = 0;
};

Bytes SoundObjectBytes(const SoundObjectRecord& record);
// presets then objects, each list behind its tag, count and CRC; a count
// differing from the list is written when given.
Bytes SoundPayload(const std::vector<SoundObjectRecord>& presets, const std::vector<SoundObjectRecord>& objects,
                   long presetCount = -1, long objectCount = -1);
Bytes SoundBlock(const Bytes& payload);

}  // namespace fixture
