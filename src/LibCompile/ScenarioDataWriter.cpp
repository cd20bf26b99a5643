/*
 * Builds three binary images in memory: the scenario file, the label database and the variable
 * information. Numbers go out low byte first through PutU16 and PutU32, while the CRCs go high
 * byte first. A ScenarioImage is filled by its Add calls, which return where the new item landed,
 * and Build then lays the parts out in one run. In the label and variable images the CRCs cover
 * plain bytes, so scrambling has to be the last step.
 */
#include "LibCompile/ScenarioDataWriter.h"

#include <cstring>

#include "LibApp/Crc16.h"
#include "LibCompile/LabelDatabaseCodec.h"
#include "LibGame/Md5Hasher.h"
#include "LibGame/ScenarioKeys.h"

namespace scenario_data {

namespace {

// The CRC-16 of out[from..end), high byte first, so that the CRC over the
// whole comes out 0.
void PutCrc(Bytes& out, size_t from) {
  const u16 crc = Crc16(out.data() + from, out.size() - from, nullptr);
  out.push_back(static_cast<u8>(crc >> 8));
  out.push_back(static_cast<u8>(crc));
}

// MD5 over the run key's characters, without their terminating zero, followed by the number as
// four bytes.
void RunKeyDigestOf(u32 number, u8 out[16]) {
  const char* key = scenario_keys::kRunKey;
  Bytes b(key, key + std::strlen(key));
  PutU32(b, number);
  Md5Hasher::Digest(b.data(), b.size(), out);
}

}  // namespace

void PutU16(Bytes& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

void PutU32(Bytes& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// A command takes 12 bytes with its closing zero word, so the first three land at 0, 12 and 24.
u32 ScenarioImage::AddCommand(u16 opcode, u16 small, u32 operand) {
  const u32 at = static_cast<u32>(code.size());
  PutU16(code, opcode);
  PutU16(code, small);
  PutU32(code, operand);
  PutU32(code, 0);
  return at;
}

u32 ScenarioImage::AddData(const Bytes& block) {
  const u32 at = static_cast<u32>(data.size());
  data.insert(data.end(), block.begin(), block.end());
  return at;
}

// Returns an index into the jump table, not a byte offset.
u32 ScenarioImage::AddJump(u32 file, u32 labelId, u32 offset) {
  jumps.push_back({file, labelId, offset});
  return static_cast<u32>(jumps.size() - 1);
}

// The parts before the jump table take 304 bytes: 16 of key digest, 16 of content id, 260 of name
// and 12 of counts. With two jumps of 12 bytes the code starts at 328.
Bytes ScenarioImage::Build() const {
  Bytes out(16);
  RunKeyDigestOf(fileNumber, out.data());
  out.insert(out.end(), contentId, contentId + 16);
  u8 name260[260] = {};
  // Copying at most 259 bytes keeps a zero at the end of the plain name; the padding is XOR-ed
  // along with it.
  std::memcpy(name260, name.data(), name.size() < 259 ? name.size() : 259);
  for (u8 b : name260) out.push_back(b ^ scenario_keys::kScenarioNameKey);
  PutU32(out, static_cast<u32>(jumps.size()));
  PutU32(out, static_cast<u32>(code.size()));
  PutU32(out, thirdCount);
  for (const auto& j : jumps) {
    PutU32(out, j.file);
    PutU32(out, j.labelId);
    PutU32(out, j.offset);
  }
  out.insert(out.end(), code.begin(), code.end());
  out.insert(out.end(), data.begin(), data.end());
  u8 digest[16];
  // Computed before it is appended, so it covers all the bytes so far, the leading key digest
  // included.
  Md5Hasher::Digest(out.data(), out.size(), digest);
  out.insert(out.end(), digest, digest + 16);
  return out;
}

void PutTextRecord(Bytes& out, const std::string& text) {
  PutU32(out, static_cast<u32>(text.size()));
  for (char c : text) out.push_back(static_cast<u8>(c) ^ scenario_keys::kTextRecordKey);
}

Bytes BuildLabelDatabase(const std::vector<std::vector<LabelEntry>>& groups) {
  std::vector<Bytes> bodies;
  for (const auto& group : groups) {
    std::vector<Bytes> records;
    for (const auto& l : group) {
      Bytes r;
      PutU32(r, static_cast<u32>(l.name.size() + 1));
      r.insert(r.end(), l.name.begin(), l.name.end());
      r.push_back(0);
      PutU32(r, l.offset);
      PutU32(r, l.secondKey);
      PutU32(r, l.labelId);
      PutU32(r, l.flagIndex);
      PutCrc(r, 0);
      records.push_back(std::move(r));
    }
    Bytes g;
    PutU32(g, static_cast<u32>(records.size()));
    // Offsets count from the start of the group, past the count, the table and its CRC: two
    // records of 30 bytes start at 14 and 44.
    u32 at = 4 * static_cast<u32>(records.size()) + 6;
    for (const auto& r : records) {
      PutU32(g, at);
      at += static_cast<u32>(r.size());
    }
    PutCrc(g, 0);
    for (const auto& r : records) g.insert(g.end(), r.begin(), r.end());
    bodies.push_back(std::move(g));
  }
  Bytes out;
  PutU32(out, static_cast<u32>(groups.size()));
  u32 at = 4 * static_cast<u32>(groups.size()) + 6;
  for (const auto& g : bodies) {
    PutU32(out, at);
    at += static_cast<u32>(g.size());
  }
  PutCrc(out, 0);
  for (const auto& g : bodies) out.insert(out.end(), g.begin(), g.end());
  LabelDatabaseFileImageCodec(out.data(), static_cast<u32>(out.size()));
  return out;
}

Bytes BuildVariableInfo(const std::vector<VariableEntry>& vars) {
  Bytes out;
  out.insert(out.end(), {'s', 'V', 'A', 'R'});
  PutU16(out, static_cast<u32>(vars.size()));
  PutCrc(out, 0);
  for (const auto& v : vars) {
    const size_t from = out.size();
    out.insert(out.end(), {'e', 'V', 'A', 'R'});
    PutU16(out, v.reference);
    PutU16(out, static_cast<u32>(v.name.size()));
    out.insert(out.end(), v.name.begin(), v.name.end());
    PutCrc(out, from);
  }
  u8 key[16];
  RunKeyDigestOf(scenario_keys::kVariableInfoFileNumber, key);
  // The key repeats by position in the whole image, not per record.
  for (size_t i = 0; i < out.size(); ++i) out[i] ^= key[i % 16];
  return out;
}

}  // namespace scenario_data
