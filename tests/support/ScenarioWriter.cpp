/*
 * Builds scenario files, label databases, variable information and save blocks as byte vectors. A
 * ScenarioImage is filled through its Add methods, whose return values let later commands refer to
 * earlier parts, and Build then joins the areas and adds the digests. The other builders are
 * independent functions that write sizes, offsets and CRCs first and scramble last, because the
 * checks cover the plain bytes. Two helpers at the end make and remove temporary folders.
 */
#include "ScenarioWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "LibApp/Crc16.h"
#include "LibGame/Md5Hasher.h"
#include "LibGame/ScenarioKeys.h"

namespace fixture {

namespace {

void Md5(const u8* p, size_t n, u8 out[16]) {
  // MD5 itself is checked against the published vectors on its own.
  Md5Hasher::Digest(p, n, out);
}

// Hashes the key's characters, without their ending zero, followed by the number as a u32, so the
// same key gives a different digest for each file number.
void RunKeyDigestOf(u32 number, const char* key, u8 out[16]) {
  Bytes b(key, key + std::strlen(key));
  PutU32(b, number);
  Md5(b.data(), b.size(), out);
}

}  // namespace

// A command takes 12 bytes, the last four zero, so the second one added to an empty code area
// returns 12.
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

// Returns an index into the jump table, not a byte offset as the other two Add methods do.
u32 ScenarioImage::AddJump(u32 file, u32 labelId, u32 offset) {
  jumps.push_back({file, labelId, offset});
  return static_cast<u32>(jumps.size() - 1);
}

Bytes ScenarioImage::Build(const char* runKey) const {
  Bytes out(16);
  RunKeyDigestOf(fileNumber, runKey ? runKey : scenario_keys::kRunKey, out.data());
  out.insert(out.end(), contentId, contentId + 16);
  u8 name260[260] = {};
  // At most 259 bytes are copied, so the field keeps an ending zero. The XOR then runs over the
  // padding as well, which stores those zeros as the key byte.
  std::memcpy(name260, name.data(), name.size() < 259 ? name.size() : 259);
  for (u8 b : name260) out.push_back(b ^ scenario_keys::kScenarioNameKey);
  PutU32(out, static_cast<u32>(jumps.size()));
  // The code size is in bytes, while the jump count is in entries of 12 bytes. No data size is
  // written.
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
  // Covers everything written so far, including the run-key digest at the front, so it has to come
  // last.
  Md5(out.data(), out.size(), digest);
  out.insert(out.end(), digest, digest + 16);
  return out;
}

void PutTextRecord(Bytes& out, const std::string& text) {
  PutU32(out, static_cast<u32>(text.size()));
  for (char c : text) out.push_back(static_cast<u8>(c) ^ scenario_keys::kTextRecordKey);
}

// The key stream depends on the position and not on the data, so a second call restores the bytes.
// The index part wraps after 256 bytes.
void LabelCodec(Bytes& bytes) {
  u8 key = scenario_keys::kLabelCodecStart;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] ^= key;
    key = static_cast<u8>(((key ^ scenario_keys::kLabelCodecMix) >> 1) + (i & 0xFF));
  }
}

Bytes BuildLabelDatabase(const std::vector<std::vector<LabelShape>>& groups, bool scramble) {
  std::vector<Bytes> bodies;
  for (const auto& group : groups) {
    std::vector<Bytes> records;
    for (const auto& l : group) {
      Bytes r;
      // The stored length counts the ending zero: "ab" is stored as 3.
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
    // Offsets count from the start of the group, and the first record follows the count, the
    // offset table and a 2-byte CRC. Two records start the data at 4 * 2 + 6 = 14; if the first is
    // named "ab" it takes 25 bytes, so the second is at 39.
    u32 at = 4 * static_cast<u32>(records.size()) + 6;
    for (const auto& r : records) {
      PutU32(g, at);
      at += static_cast<u32>(r.size());
    }
    // Covers the count and offsets only, as each record already ends with its own CRC.
    PutCrc(g, 0);
    for (const auto& r : records) g.insert(g.end(), r.begin(), r.end());
    bodies.push_back(std::move(g));
  }
  Bytes out;
  PutU32(out, static_cast<u32>(groups.size()));
  // The same layout one level up, with group offsets counted from the start of the file.
  u32 at = 4 * static_cast<u32>(groups.size()) + 6;
  for (const auto& g : bodies) {
    PutU32(out, at);
    at += static_cast<u32>(g.size());
  }
  PutCrc(out, 0);
  for (const auto& g : bodies) out.insert(out.end(), g.begin(), g.end());
  if (scramble) LabelCodec(out);
  return out;
}

Bytes BuildVariableInfo(const std::vector<VariableShape>& vars, const char* runKey) {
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
  RunKeyDigestOf(scenario_keys::kVariableInfoFileNumber, runKey ? runKey : scenario_keys::kRunKey, key);
  // Runs after all CRCs are in place and hides the tags too; the 16-byte key repeats over the
  // whole file.
  for (size_t i = 0; i < out.size(); ++i) out[i] ^= key[i % 16];
  return out;
}

// Gives the same layout as WriteVariableBlock, but keeps the caller's order and any duplicate
// names, which a map could not hold.
Bytes BuildSvarBlock(const std::vector<SvarEntry>& entries) {
  Bytes out{'S', 'V', 'A', 'R'};
  PutU32(out, static_cast<u32>(entries.size()));
  const size_t from = out.size();
  for (const auto& e : entries) {
    PutU32(out, static_cast<u32>(e.name.size()));
    for (char c : e.name) out.push_back(static_cast<u8>(c) ^ scenario_keys::kVariableNameKey);
    PutU32(out, e.value);
  }
  PutCrc(out, from);
  return out;
}

Bytes BuildSwtcBlock(const Bytes& area) {
  Bytes out{'S', 'W', 'T', 'C'};
  PutU32(out, static_cast<u32>(area.size()));
  out.insert(out.end(), area.begin(), area.end());
  PutCrc(out, 0);
  return out;
}

std::string MakeTempFolder(const char* tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string("kelmar-") + tag + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in pattern itself. A failure gives an empty string, which
  // RemoveFolder ignores.
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) + "/" : std::string();
}

void RemoveFolder(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

}  // namespace fixture
