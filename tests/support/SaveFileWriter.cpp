/*
 * Assembles slot files and the global save in memory by appending blocks in file order. Small
 * helpers write tags, padded text and counts, block writers close their parts with a CRC, and
 * WriteSlotFile and WriteGlobalFile join the results. PutCrc covers the bytes from a given start
 * up to the current end, so its place in the sequence decides what is checked. SlotBlockOffsets
 * repeats the same layout as arithmetic and must change together with the writers.
 */
#include "support/SaveFileWriter.h"

#include <cstring>

#include "LibGame/ScenarioKeys.h"
#include "support/FontBlockWriter.h"
#include "support/PbtsWriter.h"
#include "support/SoundStateWriter.h"
#include "support/StageImageWriter.h"
#include "support/TextPackWriter.h"
#include "support/TextTableWriter.h"

namespace fixture {

namespace {

// Copies exactly four characters, so the tag must have at least that many.
void PutTag(Bytes& out, const std::string& tag) { out.insert(out.end(), tag.begin(), tag.begin() + 4); }
// Short text is padded with zeros and long text is cut at width; text that fills the width has no
// ending zero.
void PutText(Bytes& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<u8>(text[i]) : 0);
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void PutU64(Bytes& out, u64 v) {
  PutU32(out, static_cast<u32>(v));
  PutU32(out, static_cast<u32>(v >> 32));
}
// The CRC covers just the four bytes of the count, not the items that follow.
void PutCounted(Bytes& out, u32 value) {
  const size_t from = out.size();
  PutU32(out, value);
  PutCrc(out, from);
}

// The block takes 265 bytes plus a 2-byte CRC, 267 in all, a size that SlotBlockOffsets relies on.
// It is built in its own buffer because the CRC starts at offset 0.
Bytes Progress(const SlotShape& s) {
  Bytes out;
  PutTag(out, "sPEK");
  for (size_t i = 0; i < 120; ++i) out.push_back(i < s.fileMarks.size() ? s.fileMarks[i] : 0);
  out.push_back(s.playMode);
  PutText(out, s.chapterText, 128);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, s.chapterState);
  PutCrc(out, 0);
  return out;
}

Bytes NodeList(const SlotShape& s) {
  Bytes out;
  PutTag(out, "LSNL");
  // ~0u means "use the real number of nodes", so that value itself can't be stored as a wrong
  // count.
  PutU32(out, s.nodeCountField != ~0u ? s.nodeCountField : static_cast<u32>(s.nodes.size()));
  PutU32(out, s.position);
  // Written before the nodes are appended, so it covers the 12 header bytes alone; the nodes carry
  // their own CRCs.
  PutCrc(out, 0);
  for (const NodeShape& node : s.nodes) Append(out, WriteNode(node));
  return out;
}

}  // namespace

Bytes WriteVariableBlock(const std::map<std::string, u32>& values) {
  Bytes out;
  PutTag(out, "SVAR");
  PutU32(out, static_cast<u32>(values.size()));
  // Taken after the tag and count, which leaves both outside the CRC. The map supplies the names
  // in sorted order, and the stored length is that of the plain name, as the XOR keeps the size.
  const size_t from = out.size();
  for (const auto& [name, value] : values) {
    PutU32(out, static_cast<u32>(name.size()));
    for (char c : name) out.push_back(static_cast<u8>(c) ^ scenario_keys::kVariableNameKey);
    PutU32(out, value);
  }
  PutCrc(out, from);
  return out;
}

Bytes WriteFaceImage(i32 imageId, i32 x, i32 y) {
  Bytes out;
  PutTag(out, "FDat");
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, static_cast<u32>(x));
  PutU32(out, static_cast<u32>(y));
  PutU32(out, 0);
  PutU32(out, 0);
  for (int i = 0; i < 3; ++i) PutU32(out, 0);
  PutU32(out, static_cast<u32>(imageId));
  PutU32(out, 0);
  PutU32(out, 100);
  PutU32(out, 100);
  PutU16(out, 0);
  PutU16(out, 256);
  out.push_back(0);
  PutU32(out, 0);
  PutU16(out, 0);
  PutCrc(out, 0);
  return out;
}

// Writes a header and seven parts in fixed order: the text without its buffer, two ruby blocks,
// two font blocks, then indents and colours. WriteNode uses it for the current text and for each
// history entry.
Bytes WriteEmptyTextPack() {
  Bytes out = WriteTextPackHeader(TextPackHeader{});
  PbtsShape text;
  text.withBuffer = false;
  Append(out, WritePbts(text));
  Append(out, WriteRubyBlock({}));
  Append(out, WriteRubyBlock({}));
  Append(out, WriteFontBlock({}));
  Append(out, WriteFontBlock({}));
  Append(out, WriteIndentBlock({}));
  Append(out, WriteColourBlock({}));
  return out;
}

Bytes WriteNode(const NodeShape& n) {
  Bytes out;
  PutTag(out, n.nodeTag);
  // Taken after the outer node tag, so the CRC of the "LSNP" block leaves that tag out.
  const size_t position = out.size();
  PutTag(out, "LSNP");
  PutText(out, n.sceneTitle, 36);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0xFFFFFFFFu);
  PutU32(out, 0);
  out.push_back(0);
  PutU32(out, n.scenarioFile);
  PutU32(out, n.offset);
  PutU32(out, n.fileId);
  PutU32(out, 0);
  PutU32(out, n.saveKind);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, n.textScale);
  PutU32(out, 0xFFFFFF);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, n.bustupLayer);
  for (u32 i = 0; i < 370; ++i) out.push_back(0);
  PutU32(out, n.sceneDepth);
  for (u32 i = 0; i < 40; ++i) PutU32(out, 0);
  PutU32(out, n.callDepth);
  // The block is now 651 bytes long, and the CRC makes it 653, the distance SlotBlockOffsets adds
  // to reach "HyLk".
  PutCrc(out, position);
  const size_t link = out.size();
  PutTag(out, "HyLk");
  PutText(out, n.label, 64);
  out.push_back(0);
  PutU32(out, 0);
  PutU32(out, n.arrival);
  PutU32(out, 0xFFFFFFFFu);
  PutU32(out, 0xFFFFFFFFu);
  PutU32(out, 0);
  PutU32(out, 0xFFFFFFFFu);
  for (u32 i = 0; i < 16; ++i) out.push_back(0);
  PutCrc(out, link);
  // Given blocks are copied unchanged, which lets a test pass in damaged ones; an empty one is
  // replaced by a valid block without content.
  Append(out, n.objects.empty() ? BuildManagerSaveBlock(BuildManagerImage({}, {})) : n.objects);
  Append(out, n.sounds.empty() ? SoundBlock(SoundPayload({}, {})) : n.sounds);
  Append(out, WriteEmptyTextPack());
  PutCounted(out, n.historyCountField != ~0u ? n.historyCountField : n.historyCount);
  // The loop follows historyCount even when the stored count differs, so a test can declare more
  // or fewer packs than are present. The sound states below work the same way.
  for (u32 i = 0; i < n.historyCount; ++i) Append(out, WriteEmptyTextPack());
  PutCounted(out, n.soundDepthField != ~0u ? n.soundDepthField : n.soundDepth);
  for (u32 i = 0; i < n.soundDepth; ++i) Append(out, SoundBlock(SoundPayload({}, {})));
  const size_t face = out.size();
  PutTag(out, "FAae");
  PutU32(out, static_cast<u32>(n.face.size()));
  PutCrc(out, face);
  const size_t data = out.size();
  Append(out, n.face);
  // The face bytes have a CRC apart from the one on their tag and length, and it is written even
  // when the face is empty.
  PutCrc(out, data);
  return out;
}

Bytes WriteSlotFile(const SlotShape& s) {
  Bytes out;
  PutTag(out, s.headerTag);
  PutU64(out, s.startTime);
  PutU64(out, s.saveTime);
  PutU32(out, s.playTime);
  PutU32(out, 0);
  PutText(out, s.title, 36);
  PutText(out, s.comment, 64);
  // Closes the 128 header bytes before the thumbnails are appended; the pictures have a length but
  // no CRC here.
  PutCrc(out, 0);
  PutU32(out, s.smallLengthField != ~0u ? s.smallLengthField : static_cast<u32>(s.smallPng.size()));
  Append(out, s.smallPng);
  PutU32(out, static_cast<u32>(s.largePng.size()));
  Append(out, s.largePng);
  Append(out, Progress(s));
  Append(out, WriteVariableBlock(s.variables));
  Append(out, NodeList(s));
  const size_t chapters = out.size();
  PutTag(out, "CPHS");
  PutU32(out, s.chapterCount);
  PutU32(out, s.chapterPosition);
  PutCrc(out, chapters);
  for (u32 i = 0; i < s.chapterCount; ++i) {
    Append(out, Progress(s));
    Append(out, WriteVariableBlock(s.variables));
    Append(out, NodeList(s));
  }
  return out;
}

std::map<std::string, size_t> SlotBlockOffsets(const SlotShape& s) {
  std::map<std::string, size_t> at;
  at["LOCL"] = 0;
  // 130 is the slot header with its CRC, and each 4 is a thumbnail length. The real picture sizes
  // are used, so a wrong smallLengthField does not shift the offsets.
  size_t p = 130 + 4 + s.smallPng.size() + 4 + s.largePng.size();
  at["sPEK"] = p;
  p += 267;
  at["SVAR"] = p;
  p += WriteVariableBlock(s.variables).size();
  at["LSNL"] = p;
  // The list header takes 14 bytes and the outer node tag 4 more. These node offsets need at least
  // one node in the shape.
  at["LSNp"] = p + 14;
  at["LSNP"] = p + 18;
  at["HyLk"] = p + 18 + 653;
  p += NodeList(s).size();
  at["CPHS"] = p;
  return at;
}

Bytes WriteFlagBlock(const std::vector<u32>& area) {
  Bytes out;
  PutTag(out, "SWTC");
  PutU32(out, static_cast<u32>(area.size() * 4));
  for (u32 w : area) PutU32(out, w);
  // Unlike in the variable block, the CRC here covers the tag and the length too.
  PutCrc(out, 0);
  return out;
}

Bytes WriteGlobalFile(const GlobalShape& g) {
  Bytes out;
  PutTag(out, "GLBL");
  PutTag(out, "INFO");
  PutU32(out, g.infoLength);
  PutText(out, g.productId, 16);
  PutU32(out, g.version);
  PutU32(out, 0);
  // Writes all the words, then zero bytes up to length: one word with length 48 gets 44 of them.
  // Words beyond length are not cut, so a small sceneOpenedLength gives a block longer than it
  // declares.
  auto bitmap = [&](const char* tag, u32 length, const std::vector<u32>& words) {
    const size_t from = out.size();
    out.insert(out.end(), tag, tag + 4);
    PutU32(out, length);
    for (u32 w : words) PutU32(out, w);
    for (u32 i = static_cast<u32>(words.size()) * 4; i < length; ++i) out.push_back(0);
    PutCrc(out, from);
  };
  // An array with explicit zeros, since a conversion to std::string would stop after "CG" and
  // leave PutTag short of four characters.
  const char cg[4] = {'C', 'G', 0, 0};
  bitmap(cg, 48, g.cgShown);
  bitmap(cg, 48, g.cgViewed);
  bitmap("RMSN", g.sceneOpenedLength, g.sceneOpened);
  bitmap("RMSN", 76, g.sceneViewed);
  bitmap("RMSN", 4, {g.knownCharacters});
  Append(out, g.readFlags);
  Append(out, g.passedFlags);
  Append(out, WriteVariableBlock(g.variables));
  const size_t other = out.size();
  PutTag(out, "OTHR");
  PutText(out, g.name1, 7);
  PutText(out, g.name2, 7);
  PutU32(out, g.clearFlags);
  PutCrc(out, other);
  return out;
}

}  // namespace fixture
