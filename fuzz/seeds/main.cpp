// Writes the fuzz seed corpora (fuzz/corpus/<target>/) from the fixture
// writers: a valid file of each format and the defects the tests know.
// Usage: fuzzseeds <corpus folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LibApp/Crc16.h"
#include "LibApp/Log.h"
#include "LibApp/LogFormat.h"
#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileCompiler.h"
#include "LibCompile/LabelDatabaseCodec.h"
#include "LibGame/ScenarioFile.h"
#include "LibGame/ScenarioKeys.h"
#include "LibGame/SkipText.h"
#include "Platform/File.h"
#include "Platform/Registry.h"
#include "support/AniCursorWriter.h"
#include "support/Bytes.h"
#include "support/DtfaWriter.h"
#include "support/Gaf4Writer.h"
#include "support/MovieWriter.h"
#include "support/MozWriter.h"
#include "support/PbtsWriter.h"
#include "support/PngFixture.h"
#include "support/SaveFileWriter.h"
#include "support/RiffPaletteWriter.h"
#include "support/ScenarioWriter.h"
#include "support/SettingsFileWriter.h"
#include "support/SoundStateWriter.h"
#include "support/SoundPackWriter.h"
#include "support/StageImageWriter.h"
#include "support/TextTableWriter.h"
#include "support/VarcWriter.h"

using namespace fixture;

namespace {

// main sets this before the first seed function runs, since every output path is built from it.
std::string g_root;
int g_count = 0;

// Writes one corpus file as root/target/name. A failed write ends the whole run with status 1, so
// g_count holds only files that were written.
void Seed(const char* target, const char* name, const Bytes& bytes) {
  const std::string path = g_root + "/" + target + "/" + name;
  if (!WriteBytes(path, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  ++g_count;
}

// Keeps the first keep bytes. Callers pass size() - n: should a block be shorter than n, the
// subtraction wraps to a huge value and the block comes back whole instead of being grown.
Bytes Cut(Bytes b, size_t keep) {
  if (b.size() > keep) b.resize(keep);
  return b;
}
// XORs one byte, so the default mask inverts it (0x5A becomes 0xA5) and a one-bit mask toggles a
// single bit. An offset past the end changes nothing. The block is taken by value, so one valid
// image can feed many damaged variants.
Bytes Flip(Bytes b, size_t at, u8 mask = 0xFF) {
  if (at < b.size()) b[at] ^= mask;
  return b;
}
// Copies the bytes as they stand, without adding a terminator.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Fuzz builds take every CRC as checked out, but a record CRC kept in the
// index is compared with a stored value: there it must read 0.
Bytes FuzzBuildMoz(Bytes moz, size_t areas) {
  for (size_t i = 0; i < areas; ++i) {
    // The two CRC bytes sit at offset 5 of an index entry. An entry that would reach past the
    // block is skipped.
    const size_t at = MozIndexEntryOffset(static_cast<u32>(i)) + 5;
    if (at + 2 <= moz.size()) moz[at] = moz[at + 1] = 0;
  }
  return moz;
}

// These seeds come from the program's own log writer, not from a fixture: a log is written in a
// temporary folder, closed, read back as bytes, and the folder is removed before the variants are
// cut from the copy.
void LogSeeds() {
  const std::string folder = MakeTempFolder("fuzzseeds-log");
  const std::string path = folder + "Kelmar.log";
  LogInitLock();
  if (!LogOpen(path.c_str())) std::exit(1);
  LogWriteRecord("Game/Scenario.cpp", 42, 0, "error.");
  // Non-ASCII text and a percent sign go in as an argument, so the message carries a literal %
  // that is not taken as a format.
  LogWriteRecord("LibApp/Trace.cpp", 7, 1, "%s", "情報 100%");
  SrcPos pos{"dump.cpp", 9};
  struct Dump {
    static bool Write(plat::File* file, void*) {
      // The initialiser gives five values and the language fills the other 35 with zero, so the
      // dump is always the same 40 bytes.
      const u8 bytes[40] = {1, 2, 3, 4, 5};
      return file->Write(bytes, sizeof bytes);
    }
  };
  // Puts a record with a binary payload behind the two text records, so the file holds both sorts.
  LogDump(&pos, kLogDumpStartup, Dump::Write, nullptr);
  LogClose();
  const Bytes log = ReadBytes(path);
  RemoveFolder(folder);
  Seed("log", "valid.log", log);
  // Three bytes short, the file ends inside what was written last, while the earlier records stay
  // whole.
  Seed("log", "cut-record.log", Cut(log, log.size() - 3));
  Seed("log", "bad-crc.log", Flip(log, log.size() - 1));
  Seed("log", "header-only.log", Cut(log, 40));
}

// The entries mix ordinary payloads, a name with quotes in it and an empty payload. The layout
// returned by the builder also tells where each record starts, which lets the damage below hit a
// chosen record instead of a guessed offset.
void VarcSeeds() {
  std::vector<VarcEntry> entries = {{"Title.png", Bytes(64, 0x11)},
                                    {"bgm-01.ogg", Bytes(10, 0x22)},
                                    {"Kanji-'a'.def", Text("ExternalSingleByteFont 1 { }")},
                                    {"empty.bin", {}}};
  VarcLayout layout = BuildVarc(entries);
  Seed("varc", "valid.arc", layout.bytes);
  Seed("varc", "unsorted.arc", BuildVarc(entries, true).bytes);
  Seed("varc", "gap.arc", BuildVarc(entries, false, 37).bytes);
  Seed("varc", "cut-data.arc", Cut(layout.bytes, layout.bytes.size() - 5));
  Seed("varc", "bad-header-crc.arc", Flip(layout.bytes, 8));
  // Hits the first byte of the second record; the next seed hits byte 33 of the third.
  Seed("varc", "bad-record.arc", Flip(layout.bytes, layout.recordOffsets[1]));
  Seed("varc", "bad-record-crc.arc", Flip(layout.bytes, layout.recordOffsets[2] + 33));
  // A 260-character name with a payload of only 3 bytes, so the name is the one unusual thing
  // about this archive.
  Bytes longName = BuildVarc({{std::string(260, 'n'), Bytes(3, 1)}}).bytes;
  Seed("varc", "long-name.arc", longName);
}

// The order is part of the contract: PngSeeds names its files by index and Gaf4Seeds picks
// pictures 0, 1, 2 and 4 by number. Add new shapes at the end.
std::vector<Bytes> PngSet() {
  std::vector<Bytes> out;
  out.push_back(PatternPng(5, 3, 2));  // RGB
  out.push_back(PatternPng(4, 4, 6));  // RGBA
  out.push_back(PatternPng(3, 2, 0));  // grey
  out.push_back(PatternPng(3, 3, 4));  // grey + alpha
  PngShape pal;
  pal.width = 6, pal.height = 2, pal.colorType = 3, pal.bitDepth = 4;
  // Twelve values are four RGB colours: black, red, green and blue. The samples below cycle
  // through 0 to 3, so every index has an entry.
  pal.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  for (u32 i = 0; i < 12; ++i) pal.samples.push_back(static_cast<u8>(i % 4));
  out.push_back(EncodePng(pal));
  PngShape deep;
  // An interlaced picture of 3 x 3 leaves two of the seven Adam7 passes empty, since pass 2 starts
  // at column 4 and pass 3 at row 4.
  deep.width = 3, deep.height = 3, deep.colorType = 2, deep.bitDepth = 16, deep.interlace = true;
  deep.samples = PatternSamples(3, 3, 2);
  out.push_back(EncodePng(deep));
  PngShape bits;
  // Nine one-bit pixels need two bytes a row, the second with 7 bits of padding.
  bits.width = 9, bits.height = 2, bits.colorType = 0, bits.bitDepth = 1;
  for (u32 i = 0; i < 18; ++i) bits.samples.push_back(static_cast<u8>(i & 1));
  out.push_back(EncodePng(bits));
  return out;
}

void PngSeeds() {
  const std::vector<Bytes> set = PngSet();
  for (size_t i = 0; i < set.size(); ++i) Seed("png", ("valid-" + std::to_string(i) + ".png").c_str(), set[i]);
  Seed("png", "cut.png", Cut(set[0], set[0].size() / 2));
  // Byte 1 is the P of the PNG signature.
  Seed("png", "bad-signature.png", Flip(set[1], 1));
  // The IHDR data starts at byte 16 (8 of signature, 4 of length, 4 of type) with the width, so
  // byte 20 is the top byte of the height: 4 turns into 0xFF000004, and the chunk CRC no longer
  // matches.
  Seed("png", "bad-ihdr.png", Flip(set[1], 20));
}

// Builds one valid container of three frames, then derives each variant from a fresh copy of its
// shape, so that a seed carries just the defect it is named after.
void Gaf4Seeds() {
  const char* type = "KELMAR-PICTURE";
  const std::vector<Bytes> png = PngSet();
  Gaf4Shape shape;
  shape.fileName = "picture.4ag";
  shape.typeName = type;
  shape.frames.push_back(Gaf4Frame{{PictChunk(png[1])}, "DSET", {}, false});
  shape.frames.push_back(Gaf4Frame{{PictChunk(png[0]), DataChunk("CMNT", Text("hi")), ExalChunk(png[2])}, "DSET", {}, false});
  // The mosaic block goes through FuzzBuildMoz because its index CRCs are compared with stored
  // values even in fuzz builds; with the real CRCs the block would be refused there.
  shape.frames.push_back(Gaf4Frame{{PictChunk(png[4]), DataChunk("MOZ0", FuzzBuildMoz(BuildMoz0({{0, 1, 2, 3, 4}, {0, -5, 0, 8, 8}}), 2))},
                                  "DSET", {}, false});
  const Gaf4Layout layout = BuildGaf4(shape);
  Seed("gaf4", "valid.4ag", layout.bytes);
  Gaf4Shape generic = shape;
  generic.typeName = "generic";
  Seed("gaf4", "generic.4ag", BuildGaf4(generic).bytes);
  Gaf4Shape foreign = shape;
  foreign.typeName = "OTHER-GAME";
  Seed("gaf4", "foreign-type.4ag", BuildGaf4(foreign).bytes);
  Gaf4Shape count = shape;
  // The header claims 9 frames where 3 are present.
  count.storedFrameCount = 9;
  Seed("gaf4", "frame-count.4ag", BuildGaf4(count).bytes);
  Gaf4Shape version = shape;
  version.version = 0x0200;
  Seed("gaf4", "old-version.4ag", BuildGaf4(version).bytes);
  Gaf4Shape chunk = shape;
  // A size close to the 32-bit limit: adding 16 to 0xFFFFFFF0 gives 0 in 32 bits, which tests
  // bounds checks that add before they compare.
  chunk.frames[0].chunks[0].storedSize = 0xFFFFFFF0u;
  Seed("gaf4", "chunk-size.4ag", BuildGaf4(chunk).bytes);
  Gaf4Shape crc = shape;
  // Two levels are damaged in one file: the comment chunk of the second frame and the third frame
  // itself.
  crc.frames[1].chunks[1].badCrc = true;
  crc.frames[2].badCrc = true;
  Seed("gaf4", "bad-crc.4ag", BuildGaf4(crc).bytes);
  Gaf4Shape chunks = shape;
  // The first frame holds one chunk but claims 7.
  chunks.frames[0].storedCount = 7;
  Seed("gaf4", "chunk-count.4ag", BuildGaf4(chunks).bytes);
  Seed("gaf4", "cut.4ag", Cut(layout.bytes, layout.bytes.size() - 40));
}

void MozSeeds() {
  // The three areas cover an ordinary rectangle, one with a negative origin and one with zero in
  // its last four fields.
  const std::vector<MozArea> areas = {{0, 1, 2, 30, 40}, {0, -10, -10, 5, 5}, {1, 0, 0, 0, 0}};
  const Bytes moz = BuildMoz0(areas);
  Seed("moz", "valid.moz", moz);
  // The plain seed keeps the CRCs the builder computed; this twin has them zeroed, which is the
  // form a fuzz build accepts.
  Seed("moz", "valid-fuzz-build.moz", FuzzBuildMoz(moz, areas.size()));
  Seed("moz", "empty.moz", BuildMoz0({}));
  // The second argument overrides the stored count: 4 is one more than the areas present, and 5000
  // below is far beyond them.
  Seed("moz", "count-high.moz", BuildMoz0(areas, 4));
  Seed("moz", "count-huge.moz", BuildMoz0(areas, 5000));
  // The offset helpers aim the damage: here at the first byte of the second record, in the next
  // seed at byte 1 of the third index entry.
  Seed("moz", "bad-record.moz", Flip(moz, MozRecordOffset(areas, 1)));
  Seed("moz", "bad-index.moz", Flip(moz, MozIndexEntryOffset(2) + 1));
  Seed("moz", "cut.moz", Cut(moz, moz.size() - 4));
}

// File number 3 must stay equal to kFileNumber in the scenario harness, which passes it to the
// loader and uses it for the digest in front.
void ScenarioSeeds() {
  ScenarioImage image;
  image.fileNumber = 3;
  image.name = "第一章";
  image.AddCommand(1, 0, 0);
  Bytes text;
  // The text record must be complete before the next command is added, because AddData takes the
  // bytes and its result becomes that command's last argument.
  PutTextRecord(text, "こんにちは");
  image.AddCommand(2, 1, image.AddData(text));
  image.AddJump(3, 7, 12);
  image.AddCommand(0, 0, 0);
  const Bytes valid = image.Build();
  Seed("scenario", "valid.cd", valid);
  ScenarioImage bare;
  bare.fileNumber = 3;
  bare.AddCommand(0, 0, 0);
  Seed("scenario", "minimal.cd", bare.Build());
  Seed("scenario", "other-key.cd", image.Build("another run key"));
  Seed("scenario", "bad-md5.cd", Flip(valid, 100));
  // The 200 bytes kept end before offsets 292 and 296, where the jump count and the code size are
  // patched below.
  Seed("scenario", "cut.cd", Cut(valid, 200));
  Bytes jumps = valid;
  jumps[292] = 0xFF, jumps[293] = 0xFF;  // jump count past the file (the harness repairs the digests)
  Seed("scenario", "jump-count.cd", jumps);
  Bytes code = valid;
  code[296] = 13;  // code size not a whole number of commands
  Seed("scenario", "code-size.cd", code);
}

// Writes two corpora. The varinfo blocks pass through an XOR with the run-key digest, while the
// svar blocks are stored as built.
void VariableSeeds() {
  u8 key[16];
  RunKeyDigest(scenario_keys::kVariableInfoFileNumber, scenario_keys::kRunKey, key);
  // XORs with the 16-byte digest repeated over the block, so byte 17 uses key[1]. The operation is
  // its own inverse: a reader that applies the same key gets the builder's output back.
  auto plain = [&](Bytes b) {
    for (size_t i = 0; i < b.size(); ++i) b[i] ^= key[i % 16];
    return b;
  };
  const Bytes info = plain(BuildVariableInfo({{0x0001, "alpha"}, {0x8002, "local_b"}, {0x0003, "名前"}}));
  Seed("varinfo", "valid.bin", info);
  Seed("varinfo", "empty.bin", plain(BuildVariableInfo({})));
  // Two different ids share one name.
  Seed("varinfo", "duplicate.bin", plain(BuildVariableInfo({{1, "same"}, {2, "same"}})));
  Seed("varinfo", "long-name.bin", plain(BuildVariableInfo({{1, std::string(65, 'x')}})));
  // Cutting after the XOR is harmless, as each byte depends only on its own position.
  Seed("varinfo", "cut.bin", Cut(info, info.size() - 3));
  // Built for another run key but XORed with the digest of the usual one, so the two keys do not
  // cancel out.
  Seed("varinfo", "other-key.bin", plain(BuildVariableInfo({{1, "alpha"}}, "another run key")));

  // The values include 0xFFFFFFFF, the largest a 32-bit variable can hold.
  const Bytes svar = BuildSvarBlock({{"alpha", 7}, {"beta", 0xFFFFFFFFu}, {"count", 3}});
  Seed("svar", "valid.bin", svar);
  Seed("svar", "empty.bin", BuildSvarBlock({}));
  Seed("svar", "unknown-name.bin", BuildSvarBlock({{"missing", 1}}));
  Seed("svar", "bad-crc.bin", Flip(svar, svar.size() - 1));
  Seed("svar", "cut.bin", Cut(svar, svar.size() - 6));
}

// The first file is built before any key records are added, which is what makes it the one without
// keys; the later ones start from the default key records.
void SettingsSeeds() {
  fixture::SettingsFileImage image = fixture::DefaultSettingsImage();
  Seed("settings", "no-keys.bin", fixture::BuildSettingsFile(image));
  image.keys = fixture::DefaultKeyRecords();
  const Bytes defaults = fixture::BuildSettingsFile(image);
  Seed("settings", "defaults.bin", defaults);
  Seed("settings", "cut.bin", Cut(defaults, defaults.size() - 5));
  Seed("settings", "bad-crc.bin", Flip(defaults, 100));
  fixture::SettingsFileImage odd = image;
  // Puts unusual values into two fields and one key record at once; the file is built after the
  // change, so it is a wrongly valued file and not a damaged one.
  odd.fields[3] = {9};
  odd.fields[35] = {0};
  odd.keys[2].shift = 2;
  Seed("settings", "out-of-range.bin", fixture::BuildSettingsFile(odd));
  // Starts again from the defaults, so the out-of-range values above do not leak into this seed,
  // which differs only by the added key records.
  odd = image;
  odd.keys.push_back({0x100000, 0x26, 0, 0, 0});
  odd.keys.push_back({0x200000, 0xFFFFFFFFu, 1, 1, 1});
  Seed("settings", "duplicate-key.bin", fixture::BuildSettingsFile(odd));
}

// The store as /regist writes it, and the shapes a hand or a crash leaves.
void RegistrySeeds() {
  // The registry store is found through the XDG variables. They must point at the temporary folder
  // before a key is created, or the values would be written to the user's own configuration.
  const std::string folder = MakeTempFolder("fuzzseeds-registry");
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (folder + "none").c_str(), 1);
  {
    // The scope closes the key before the store is read back below.
    plat::RegKey key;
    if (key.Create(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar") != plat::kRegSuccess) std::exit(1);
    const char install[] = "/games/kelmar\\";
    // The percent sign, line feed and equals sign all have a meaning in a line-based name=value
    // store; compare %3D, %25 and %0A in the damaged seed below.
    const char odd[] = "50%\nline=2";
    key.SetString("Install", install, sizeof install);
    key.SetString("HD", "/games/kelmar\\HD\\", 19);
    key.SetString("Odd", odd, sizeof odd);
    key.SetDword("MultiUser", 1);
  }
  const Bytes written = ReadBytes(folder + "VORN_CORP/Kelmar/machine.reg");
  if (written.empty()) std::exit(1);
  Seed("registry", "written.reg", written);
  Seed("registry", "cut.reg", Cut(written, written.size() - 7));
  // Shared header line for the hand-written stores. It ends in a line feed, which the CRLF seed
  // has to strip first.
  const std::string key = "[Software\\VORN_CORP\\Kelmar]\n";
  // The same key appears twice in different case, each time with another Install value, so the
  // reader has to settle which one counts.
  Seed("registry", "duplicates.reg",
       Text(key + "Install=sz:/first/\n[software\\vorn_corp\\KELMAR]\nInstall=sz:/second/\nHD=sz:/hd/\n"));
  // Lines that belong to no known value: comments, another section, an unclosed header and a value
  // after it.
  Seed("registry", "foreign-lines.reg",
       Text("# notes\n; other\n[Other]\nColour=rgb:1\n" + key + "Install=sz:/x/\n[unterminated\nX=sz:y\n"));
  // One defect per line: no name, a broken % escape, an unknown type and a dword of nine digits.
  // The last line is sound and uses escapes in both name and value.
  Seed("registry", "damaged-values.reg",
       Text(key + "=sz:nameless\nHD=sz:bad%zzescape\nCD=other:1\nMultiUser=dword:123456789\nA%3Db=sz:%25%0A\n"));
  Seed("registry", "crlf.reg", Text(key.substr(0, key.size() - 1) + "\r\nInstall=sz:/crlf/\r\n"));
  // A normal value follows the 9000-character one, so the reading after an overlong line is
  // exercised too.
  Seed("registry", "long-line.reg", Text(key + "Install=sz:" + std::string(9000, 'a') + "\nHD=sz:/h/\n"));
}

// The images are built unscrambled, because the label harness applies the file codec to its input
// itself.
void LabelSeeds() {
  // The middle group is empty, which leads the harness through the branch where FirstOfGroup gives
  // no record. The names mix ASCII, half-width katakana and kanji.
  const std::vector<std::vector<LabelShape>> groups = {
      {{"start", 0, 1, 1}, {"ｶﾅ", 12, 2, 2, 5}, {"開始", 24, 3, 3}},
      {},
      {{"end", 36, 9, 4, 0}}};
  const Bytes plain = BuildLabelDatabase(groups, false);
  Seed("label", "valid.bin", plain);
  Seed("label", "no-groups.bin", BuildLabelDatabase({}, false));
  // One group with the same name twice. If such a file loads, the harness demands that the lookup
  // by name gives the id of the group's first record.
  Seed("label", "duplicate.bin", BuildLabelDatabase({{{"same", 0, 1, 1}, {"same", 12, 2, 2}}}, false));
  Seed("label", "bad-crc.bin", Flip(plain, plain.size() - 1));
  Seed("label", "cut.bin", Cut(plain, plain.size() - 10));
  // Mask 0x10 toggles a single bit of byte 3 and leaves the rest of the image as built.
  Seed("label", "group-count.bin", Flip(plain, 3, 0x10));
}

void SkipTextSeeds() {
  // The tables have to exist before their area sizes are asked for.
  CreateSkipTextTables();
  for (SkipText* table : {&ReadTextFlags(), &PassedLabelFlags()}) {
    // The area takes its size from the table, so the valid seeds keep fitting if a table is
    // resized. Bits are set only in the first and the last byte (0x21 is bits 0 and 5, 0x80 is bit
    // 7), which covers both ends.
    Bytes area(table->GetAreaSize(), 0);
    area[0] = 0x21;
    area[area.size() - 1] = 0x80;
    const std::string name = table == &ReadTextFlags() ? "read" : "passed";
    const Bytes block = BuildSwtcBlock(area);
    Seed("skiptext", (name + "-valid.bin").c_str(), block);
    Seed("skiptext", (name + "-bad-crc.bin").c_str(), Flip(block, block.size() - 2));
  }
  // A well-formed block around 16 bytes, a size fixed here without asking either table.
  Seed("skiptext", "wrong-size.bin", BuildSwtcBlock(Bytes(16, 0xFF)));
  Seed("skiptext", "cut.bin", Cut(BuildSwtcBlock(Bytes(ReadTextFlags().GetAreaSize(), 1)), 100));
}

void PbtsSeeds() {
  PbtsShape shape;
  // The second literal is split on purpose: a, b and c are hex digits, so written in one piece
  // they would be swallowed by the \x01 escape. The third record is empty.
  shape.records = {"こんにちは", "\x03\x01" "abc", ""};
  shape.markCount = 2;
  shape.markLength = 5;
  Seed("pbts", "valid.bin", WritePbts(shape));
  PbtsShape empty;
  empty.withBuffer = false;
  Seed("pbts", "header-only.bin", WritePbts(empty));
  PbtsShape count = shape;
  // Claims 9 records where 3 are stored.
  count.count = 9;
  Seed("pbts", "count.bin", WritePbts(count));
  PbtsShape used = shape;
  used.usedSize = 3;
  Seed("pbts", "used-size.bin", WritePbts(used));
  PbtsShape mark = shape;
  // The mark lies at 7 records, beyond the 3 present, and its length is beyond the text.
  mark.markCount = 7, mark.markLength = 4000;
  Seed("pbts", "mark.bin", WritePbts(mark));
  PbtsShape tag = shape;
  tag.tag = "PBTX";
  Seed("pbts", "tag.bin", WritePbts(tag));
  PbtsShape crc = shape;
  crc.breakHeaderCrc = true;
  Seed("pbts", "header-crc.bin", WritePbts(crc));
  // Cleared again, so that the next file has a good header CRC and fails only on its data.
  crc.breakHeaderCrc = false;
  crc.breakDataCrc = true;
  Seed("pbts", "data-crc.bin", WritePbts(crc));
  PbtsShape lengthy = shape;
  // 300 bytes is more than the 256 with which the harness constructs its script buffers.
  lengthy.records = {std::string(300, 'x')};
  Seed("pbts", "long-record.bin", WritePbts(lengthy));
}

// Two corpora for one language: deftext holds definition source, defdtfa the tokenised form made
// by DtfaWriter.
void DefinitionSeeds() {
  const std::string eudc =
      "ExternalSingleByteFont 3 {\n"
      "  char \"[heart]\" 0x2665 0x41;\n"
      "  char \"Ｓｔａｒ\" 10 255;\n"
      "}\n"
      "ExternalDoubleByteFont 0xFF {\n"
      "  char \"[Kanji1]\" 0x8140 7;\n"
      "}\n";
  // Collects lexical variety in one file: CR LF and plain line ends, tabs, numbers with several
  // prefixes and signs, an empty string, a nested block and a group.
  const std::string generic =
      "# sample\r\n"
      "Block \"標準\" 1 {\n"
      "\tName \"x y\";\n  Value 0x1F;\n  Value 0b101;\n  Value 0o17;\n  Value +7;\n  Value 0r1234;\n"
      "  Mode enable_2;\n  Any \"\" _id 3;\n"
      "  Block { Name \"in\"; }\n"
      "}\n"
      "Pair \"a\" -48;\nGroup { Any; }\n";
  Seed("deftext", "eudc.def", Text(eudc));
  Seed("deftext", "generic.def", Text(generic));
  Seed("deftext", "unclosed.def", Text("Block \"a\" {\n Name \"b\";\n"));
  Seed("deftext", "stray-close.def", Text("}\n"));
  Seed("deftext", "open-string.def", Text("Name \"no end"));
  Seed("deftext", "long-token.def", Text("Name \"" + std::string(300, 'z') + "\";"));
  // 256 is one past what fits in a byte.
  Seed("deftext", "bad-range.def", Text("ExternalSingleByteFont 256 { char \"\" 1 1; }"));

  // In these statements the first number is the kind: 1 opens a block, 2 closes one and 0 stands
  // alone. A token pairs its type with its text: 0 for a word, 1 for a quoted string, 2 for a
  // number. Three blocks are opened and three closed, so the file is balanced.
  DtfaWriter valid;
  valid.Statement({1, {{0, "ExternalSingleByteFont"}, {2, "3"}}})
      .Statement({0, {{0, "char"}, {1, "[heart]"}, {2, "0x2665"}, {2, "0x41"}}})
      .Statement({2, {}})
      .Statement({1, {{0, "Block"}, {1, "b"}}})
      .Statement({0, {{0, "Value"}, {2, "0r12"}}})
      .Statement({1, {{0, "Block"}}})
      .Statement({2, {}})
      .Statement({2, {}})
      .End();
  Seed("defdtfa", "valid.dtf", valid.Data());
  DtfaWriter tag("DTFB");
  tag.End();
  Seed("defdtfa", "tag.dtf", tag.Data());
  DtfaWriter version("DTFA", 0x00030000);
  version.End();
  Seed("defdtfa", "version.dtf", version.Data());
  DtfaWriter open;
  // Opens a block and ends the file without a closing statement.
  open.Statement({1, {{0, "Group"}}}).End();
  Seed("defdtfa", "unclosed.dtf", open.Data());
  DtfaWriter longToken;
  longToken.Statement({0, {{0, "Name"}, {1, std::string(259, 'q')}}}).End();
  Seed("defdtfa", "long-token.dtf", longToken.Data());
  DtfaWriter endKind;
  // Kind 4 lies outside the 0, 1 and 2 used by the other files.
  endKind.Statement({4, {{0, "Any"}}}).End();
  Seed("defdtfa", "end-kind.dtf", endKind.Data());
  Seed("defdtfa", "cut.dtf", Cut(valid.Data(), valid.Data().size() - 7));
}

void RiffSeeds() {
  RiffPaletteShape shape;
  // Each entry is four bytes; entry 15, for example, is 240, 240, 15, 0.
  for (u32 i = 0; i < 16; ++i) shape.entries.insert(shape.entries.end(), {u8(i * 16), u8(255 - i), u8(i), 0});
  Seed("riff", "valid.pal", BuildRiffPalette(shape));
  RiffPaletteShape full = shape;
  // 256 entries fill the filter's table exactly, the largest palette that fits.
  full.entries.assign(256 * 4, 7);
  Seed("riff", "full.pal", BuildRiffPalette(full));
  RiffPaletteShape bad = shape;
  // Claims 300 entries, more than the 16 stored and more than the 256 of the table.
  bad.count = 300;
  Seed("riff", "count.pal", BuildRiffPalette(bad));
  // Each variant starts again from the valid shape, so the defects do not add up from one seed to
  // the next.
  bad = shape;
  bad.dataSize = 9;
  Seed("riff", "data-size.pal", BuildRiffPalette(bad));
  bad = shape;
  bad.riffSize = 5000;
  Seed("riff", "riff-size.pal", BuildRiffPalette(bad));
  bad = shape;
  bad.version = 0x0200;
  Seed("riff", "version.pal", BuildRiffPalette(bad));
  bad = shape;
  bad.formType = "WAVE";
  Seed("riff", "form.pal", BuildRiffPalette(bad));
  bad = shape;
  bad.extraChunkBefore = 6;
  Seed("riff", "extra-chunk.pal", BuildRiffPalette(bad));
  bad = shape;
  bad.truncate = 3;
  Seed("riff", "cut.pal", BuildRiffPalette(bad));
}

void StageSeeds() {
  ObjcShape preset;
  preset.id = 4;
  ObjcShape object;
  object.id = 12;
  object.width = 16;
  object.height = 8;
  object.name = "bustup-2";
  // One module has no data of its own and the other has four bytes, so both cases of the
  // variable-length tail occur.
  object.modules.push_back({0, 2, 1, 1, {}});
  object.modules.push_back({1, 5, 0, 0, {4, 0, 0, 0}});
  const Bytes image = BuildManagerImage({preset}, {object});
  Seed("advm", "valid.bin", BuildManagerSaveBlock(image));
  // An image without presets or objects still gets its save block.
  Seed("advm", "empty.bin", BuildManagerSaveBlock(BuildManagerImage({}, {})));
  Seed("advm", "bad-crc.bin", Flip(BuildManagerSaveBlock(image), 40));
  Seed("advm", "cut.bin", Cut(BuildManagerSaveBlock(image), 60));
}

}  // namespace

void SoundSeeds() {
  SoundObjectRecord bgm;
  bgm.id = 2;
  bgm.flags = 5;  // looping, playing
  bgm.file = 2;
  bgm.label = "BGM-2";
  bgm.modules.push_back(SoundModuleRecord{100, 1, 0, FadeState(0, 256, 1000, 0)});
  // The records are copied from one another, so order matters: se takes over the label and flags
  // of bgm and then drops its modules, and preset is taken from the already stripped se.
  SoundObjectRecord se = bgm;
  se.id = se.file = 0x01000004;
  se.modules.clear();
  SoundObjectRecord preset = se;
  preset.id = 0x00000007;
  const Bytes block = SoundBlock(SoundPayload({preset}, {bgm, se}));
  Seed("sound", "valid.bin", block);
  Seed("sound", "empty.bin", SoundBlock(SoundPayload({}, {})));
  Seed("sound", "cut.bin", Cut(block, block.size() - 9));
  // 0x7FFFFFFF is the largest signed 32-bit value, so multiplying such a count by a record size
  // overflows 32 bits.
  Seed("sound", "huge-count.bin", SoundBlock(SoundPayload({}, {bgm}, -1, 0x7FFFFFFF)));
  SoundObjectRecord badType = bgm;
  // One above the type 100 that the valid module uses.
  badType.modules[0].type = 101;
  Seed("sound", "module-type.bin", SoundBlock(SoundPayload({}, {badType})));
}

// Lip data: tag, u16 rate, u32 count, the levels, CRC high byte first;
// then a key-frame motion block of two position keys.
void LipSeeds() {
  // Ten header bytes (tag 4, rate 2, count 4), the levels and 2 CRC bytes make 12 plus the levels,
  // the sum the lip harness checks an accepted count against. The count is written as given, even
  // when it disagrees with the number of levels, and the CRC is computed over that, so a wrong
  // count is not hidden behind a CRC error.
  auto lip = [](u16 rate, u32 count, const std::vector<u8>& levels) {
    Bytes b = {'L', 'Q', '0', '0', static_cast<u8>(rate), static_cast<u8>(rate >> 8)};
    for (u32 i = 0; i < 4; ++i) b.push_back(static_cast<u8>(count >> (8 * i)));
    b.insert(b.end(), levels.begin(), levels.end());
    const u16 crc = Crc16(b.data(), b.size(), nullptr);
    b.push_back(static_cast<u8>(crc >> 8));
    b.push_back(static_cast<u8>(crc));
    return b;
  };
  Seed("lip", "valid.lq", lip(30, 4, {0, 128, 255, 0}));
  Seed("lip", "empty.lq", lip(1000, 0, {}));
  // The harness traps if a file with rate 0 is accepted.
  Seed("lip", "rate-zero.lq", lip(0, 2, {1, 2}));
  Seed("lip", "count-beyond.lq", lip(30, 0x7FFFFFFF, {1, 2}));
  // Belongs to the lip corpus because that harness hands the same input to the key-frame motion
  // reader. Six header bytes are followed by two keys of 13 bytes, 32 in all; the second key holds
  // 500, 100 and 50, low byte first, so 500 is F4 01 00 00.
  Bytes motion = {0x40, 0, 0, 0, 2, 0};
  for (u32 key = 0; key < 2; ++key) {
    const u32 fields[] = {key * 500, key * 100, key * 50};
    for (u32 f : fields)
      for (u32 i = 0; i < 4; ++i) motion.push_back(static_cast<u8>(f >> (8 * i)));
    motion.push_back(2);
  }
  Seed("lip", "motion.bin", motion);
}

// Puts a selector byte in front of a block, for targets whose first input byte picks the reader;
// the parts harness, for one, tests its lowest bit.
Bytes Tagged(u8 selector, const Bytes& block) {
  Bytes b{selector};
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

void TextBlockSeeds() {
  // Selector 0 marks ruby blocks, 1 indent blocks and 2 colour blocks. The first entry carries
  // scrambled text and the second plain text.
  const Bytes ruby = WriteRubyBlock({{1, 2, 3, 0, 7, ScrambleText("\x82\xA0\x82\xA2", 0x5A)}, {4, 0, 2, 1, 8, "xy"}});
  Seed("textblocks", "ruby.bin", Tagged(0, ruby));
  Seed("textblocks", "ruby-cut.bin", Tagged(0, Cut(ruby, ruby.size() - 3)));
  // With the 16 fixed bytes that HistoryMessage writes for a ruby entry, 0x10000000 entries come
  // to 2^32 bytes, which is 0 in 32 bits.
  Seed("textblocks", "ruby-count.bin", Tagged(0, WriteRubyBlock({{1, 2, 3, 0, 7, "ab"}}, 0x10000000u)));
  // Here the text length is the oversized field: 0xFFFFFFF0 plus 16 wraps to 0.
  Seed("textblocks", "ruby-length.bin", Tagged(0, WriteRubyBlock({{1, 2, 3, 0, 7, "ab", 0xFFFFFFF0u}})));
  Seed("textblocks", "indent.bin", Tagged(1, WriteIndentBlock({{0, 2}, {3, 1}, {9, 0}})));
  Seed("textblocks", "indent-count.bin", Tagged(1, WriteIndentBlock({{0, 2}}, 5)));
  Seed("textblocks", "colour.bin", Tagged(2, WriteColourBlock({{0, 0, 1}, {2, 5, 3}})));
  Seed("textblocks", "empty.bin", Tagged(2, WriteColourBlock({})));
}

void SoundPackSeeds() {
  using testsupport::PackEntry;
  // The tones are encoded once, mono and stereo, and shared by the packs below.
  const auto tone = testsupport::EncodeVorbis(testsupport::SineTone(4410, 1, 440.0), 1);
  const auto stereo = testsupport::EncodeVorbis(testsupport::SineTone(22050, 2, 220.0), 2, 22050);
  Seed("soundpack", "one.bin", testsupport::SoundPack({{tone}}));
  Seed("soundpack", "two-loop.bin", testsupport::SoundPack({{tone, 100}, {stereo, 0, 0}}));
  Seed("soundpack", "bad-version.bin", testsupport::SoundPack({{tone}}, 7));
  // An offset just below 4 GiB, far outside this small pack.
  Seed("soundpack", "bad-offset.bin", testsupport::SoundPack({{tone, 0, 0, 0, 0xFFFFFF00u}}));
  Seed("soundpack", "cut.bin", Cut(testsupport::SoundPack({{stereo}}), 300));
}

// The valid definitions are six numbers; the short one stops after five. The last seed goes to the
// limits of a signed 32-bit value on both sides.
void ClipSeeds() {
  Seed("clipdef", "plain.def", Text("100 0 0xFFFF 0xFFFF 0x2FFFF 0x2FFFF"));
  Seed("clipdef", "turned.def", Text("100 3600 1 2 3 4"));
  Seed("clipdef", "short.def", Text("100 3600 1 2 3"));
  Seed("clipdef", "signs.def", Text("-5 -3600 -1 -2 0x7FFFFFFF -0x80000000"));
}

void PartsSeeds() {
  // The count after the outer KeyFrame agrees with the three keys inside it.
  const std::string text =
      "Sequence {\n Image \"eye.4ag\";\n Position 7 9;\n Loop On;\n KeyFrame 3 {\n  KeyFrame 1 100 0;\n"
      "  KeyFrame 2 50 1;\n  KeyFrame 0 20 0;\n }\n}\n";
  Seed("parts", "text.bin", Tagged(0, Text(text)));
  BoundedFile f;
  std::vector<u8> compiled;
  // The compiled seed is made by the program's compiler from the same text, so both forms describe
  // one sequence. If the compiler refuses the text, this seed is left out and the run goes on.
  if (f.OpenMemory(text.data(), text.size()) &&
      CompileDefinitionText(f, static_cast<u32>(text.size()), compiled, nullptr, nullptr))
    Seed("parts", "compiled.bin", Tagged(1, compiled));
  // A sequence without keys, for the harness rule that no cell may be found when the count is 0.
  Seed("parts", "no-keys.bin", Tagged(0, Text("Sequence {\n Image \"a.4ag\";\n}\n")));
}

void MovieSeeds() {
  // The movie writer puts its files in place itself, so this function does without Seed and has to
  // report failures and raise g_count on its own.
  testsupport::MovieShape shape;
  // Half the 64 x 48 window of the movie harness in each direction, so the picture has to be
  // scaled up to pass its size check.
  shape.width = 32;
  shape.height = 24;
  shape.fps = 5;
  shape.colours = {0xFF0000, 0x0000FF};
  const std::string path = g_root + "/movie/two-colours.bin";
  if (!testsupport::WriteMovie(path, shape)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  ++g_count;
  // The shape is reused: size and frame rate stay, the sound goes and one colour replaces the two.
  shape.sound = false;
  shape.colours = {0x00FF00};
  if (!testsupport::WriteMovie(g_root + "/movie/silent.bin", shape)) std::exit(1);
  ++g_count;
}

// Slot files from their layout: a busy valid one and the defects the tests refuse.
void SlotSeeds() {
  SlotShape slot;
  slot.title = "seed";
  slot.variables = {{"score", 3}, {"route", 1}};
  slot.nodes[0].historyCount = 2;
  slot.nodes[0].soundDepth = 1;
  slot.nodes[0].face = WriteFaceImage(30000001, 2, 3);
  // A second node with default contents stands beside the busy first one.
  slot.nodes.push_back(NodeShape{});
  slot.position = 1;
  slot.chapterCount = 1;
  slot.chapterPosition = 1;
  const Bytes valid = WriteSlotFile(slot);
  Seed("slot", "valid.bin", valid);
  Seed("slot", "plain.bin", WriteSlotFile(SlotShape{}));
  Seed("slot", "cut.bin", Cut(valid, valid.size() / 2));
  SlotShape depth = slot;
  // Overrides only the stored depth; the node still carries the data of its real depth of 1.
  depth.nodes[0].soundDepthField = 11;
  Seed("slot", "depth-11.bin", WriteSlotFile(depth));
  SlotShape count = slot;
  count.nodeCountField = 0x7FFFFFFF;
  Seed("slot", "huge-count.bin", WriteSlotFile(count));
  SlotShape thumb = slot;
  // Three bytes stand in for the picture while the length claims almost 4 GiB.
  thumb.smallPng = {1, 2, 3};
  thumb.smallLengthField = 0xFFFFFFF0u;
  Seed("slot", "thumb-length.bin", WriteSlotFile(thumb));
}

// Message commands for the text history: records and ruby as the scenario
// stores them, behind the target's heads.
Bytes HistoryMessage(const std::vector<std::string>& lines, u8 flags, const std::vector<RubyBlockEntry>& ruby,
                     u8 lineBase = 0, u8 columnShift = 0) {
  Bytes rubyBytes, records;
  for (const RubyBlockEntry& e : ruby) {
    PutU16(rubyBytes, e.line);
    PutU16(rubyBytes, e.column);
    PutU16(rubyBytes, e.baseCount);
    PutU16(rubyBytes, e.flags);
    PutU32(rubyBytes, e.id);
    PutU32(rubyBytes, static_cast<u32>(e.text.size()));
    rubyBytes.insert(rubyBytes.end(), e.text.begin(), e.text.end());
  }
  for (const std::string& line : lines) {
    // The length is that of the text before scrambling, so ScrambleText has to keep the length or
    // the next record would be looked for in the wrong place.
    PutU32(records, static_cast<u32>(line.size()));
    const std::string scrambled = ScrambleText(line, scenario_keys::kTextRecordKey);
    records.insert(records.end(), scrambled.begin(), scrambled.end());
  }
  // The head is 9 bytes and stores counts in one byte and body sizes in two, so a message must
  // stay below 256 lines and 65536 bytes per body. For "hello", an empty line and a line of 28
  // characters, the records take 9 + 4 + 32 = 45 bytes.
  Bytes b{static_cast<u8>(lines.size()), flags, static_cast<u8>(ruby.size())};
  PutU16(b, static_cast<u32>(rubyBytes.size()));
  PutU16(b, static_cast<u32>(records.size()));
  b.push_back(lineBase);
  b.push_back(columnShift);
  b.insert(b.end(), rubyBytes.begin(), rubyBytes.end());
  b.insert(b.end(), records.begin(), records.end());
  return b;
}
// Concatenates in the order given: the two-byte target head first, then the messages.
Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

void TextHistorySeeds() {
  // Shift-JIS bytes: a name in lenticular brackets, then a line of three hiragana.
  const Bytes name = HistoryMessage({"\x81\x79\x96\xBC\x81\x7A", "\x82\xA0\x82\xA2\x82\xA4"}, 1,
                                    {{1, 0, 2, 0, 5, "\x82\xA9"}});
  const Bytes plain = HistoryMessage({"hello", "", "a longer line of the message"}, 0, {});
  // The lines are runs of the Shift-JIS circle and square signs. The second ruby entry starts with
  // 7 although the message has only two lines, so it points at no line.
  const Bytes hero = HistoryMessage({"\x81\x9C\x81\x9C\x81\x9C\x81\xA1\x81\xA1\x81\xA1 \x82\xCD", "\x81\x9C\x81\x9C\x81\x9C"}, 4, {{0, 3, 1, 1, 2, "x"}, {7, 0, 1, 0, 3, "y"}}, 2, 1);
  Seed("texthistory", "name.bin", Joined({{0, 20}, name, plain}));
  Seed("texthistory", "narrow.bin", Joined({{5, 0}, plain, name, hero}));
  Seed("texthistory", "hero.bin", Joined({{0, 0}, hero, hero, hero}));
  // The head and ruby entry need 2 + 9 + 18 = 29 bytes, so 20 end inside the ruby entry.
  Seed("texthistory", "cut.bin", Cut(Joined({{3, 1}, name}), 20));
}

void GlobalSeeds() {
  CreateSkipTextTables();
  GlobalShape g;
  // WriteFlagBlock takes 32-bit words, hence the division of the byte size by 4. The sizes come
  // from the tables created above.
  g.readFlags = WriteFlagBlock(std::vector<u32>(ReadTextFlags().GetAreaSize() / 4, 0));
  g.passedFlags = WriteFlagBlock(std::vector<u32>(PassedLabelFlags().GetAreaSize() / 4, 0));
  g.variables = {{"clear", 0}, {"endings", 0}};
  Seed("globalsave", "plain.bin", WriteGlobalFile(g));
  GlobalShape busy = g;
  busy.cgShown[1] = 4;
  // Sets the lowest and the highest bit of the word.
  busy.sceneViewed[18] = 0x80000001u;
  busy.knownCharacters = 0x3F;
  busy.clearFlags = 5;
  busy.name1 = "\x82\xA0\x82\xA2";
  busy.name2 = "abcdef";
  busy.variables = {{"clear", 8}, {"endings", 2}};
  const Bytes valid = WriteGlobalFile(busy);
  Seed("globalsave", "busy.bin", valid);
  Seed("globalsave", "cut.bin", Cut(valid, valid.size() / 2));
  GlobalShape info = g;
  info.infoLength = 25;
  Seed("globalsave", "info-length.bin", WriteGlobalFile(info));
  GlobalShape scene = g;
  scene.sceneOpenedLength = 77;
  Seed("globalsave", "scene-length.bin", WriteGlobalFile(scene));
  GlobalShape flags = g;
  // Two words instead of the full table, in a block that is otherwise well formed.
  flags.readFlags = WriteFlagBlock({0, 0});
  Seed("globalsave", "flag-size.bin", WriteGlobalFile(flags));
}

void MaskSeeds() {
  // The seeds cover grey, grey with alpha and colour input, as each has to end up in the same
  // one-byte plane.
  Seed("mask", "grey.png", PatternPng(16, 12, 0));
  Seed("mask", "grey-alpha.png", PatternPng(8, 8, 4, 2));
  Seed("mask", "colour.png", PatternPng(5, 3, 2, 3));
  PngShape interlaced;
  interlaced.width = 9;
  interlaced.height = 7;
  interlaced.colorType = 0;
  interlaced.bitDepth = 4;
  interlaced.interlace = true;
  interlaced.samples = PatternSamples(9, 7, 0, 4);
  // The samples are four bits deep, so only values 0 to 15 can be encoded.
  for (u8& v : interlaced.samples) v &= 15;
  Seed("mask", "interlaced-4bit.png", EncodePng(interlaced));
  Seed("mask", "cut.png", Cut(PatternPng(16, 12, 0), 40));
}

void CursorSeeds() {
  CursorImage colour = ArrowCursorImage(16, 0xFF2040C0u);
  colour.hotX = 3;
  colour.hotY = 5;
  CursorImage palette = ArrowCursorImage(8, 0xFF00FF00u);
  palette.bits = 4;
  CursorImage mono = ArrowCursorImage(8, 0xFFFFFFFFu);
  mono.bits = 1;
  // One cursor each in the default depth, at 4 bits and at 1 bit, shared by the files below.
  const Bytes a = CursorResource(colour), b = CursorResource(palette), c = CursorResource(mono);
  Seed("anicursor", "one.ani", AnimatedCursor({a}, {}, {}));
  // Three images but four steps: the order 0, 2, 1, 2 shows the last image twice, and there is one
  // duration for each step.
  Seed("anicursor", "three.ani", AnimatedCursor({a, b, c}, {4, 8, 12, 6}, {0, 2, 1, 2}));
  // Step value 5 names no image, since the file has only two.
  Seed("anicursor", "bad-step.ani", AnimatedCursor({a, b}, {}, {5, 0, 1}));
  Seed("anicursor", "cut.ani", Cut(AnimatedCursor({a, b}, {}, {}), 300));
  Seed("anicursor", "resource.cur", c);
}

int main(int argc, char** argv) {
  // Wrong usage returns 2, apart from the 1 with which a failed write ends the run.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzzseeds <corpus folder>\n");
    return 2;
  }
  // Has to come before the calls below. They run one after another in one process and stop at the
  // first failed write, so the total is printed only after a run that got through.
  g_root = argv[1];
  LogSeeds();
  VarcSeeds();
  PngSeeds();
  Gaf4Seeds();
  MozSeeds();
  ScenarioSeeds();
  VariableSeeds();
  LabelSeeds();
  RegistrySeeds();
  SettingsSeeds();
  SkipTextSeeds();
  PbtsSeeds();
  DefinitionSeeds();
  RiffSeeds();
  SoundSeeds();
  SlotSeeds();
  LipSeeds();
  StageSeeds();
  TextBlockSeeds();
  SoundPackSeeds();
  ClipSeeds();
  PartsSeeds();
  MovieSeeds();
  TextHistorySeeds();
  GlobalSeeds();
  MaskSeeds();
  CursorSeeds();
  std::printf("%d seeds written to %s\n", g_count, g_root.c_str());
  return 0;
}
