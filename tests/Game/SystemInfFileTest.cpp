// The settings file against its layout: the default file byte for byte,
// every field through a round trip, values out of range, damaged files, the
// atomic replace and the start-up path that keeps an unreadable file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SettingsStartup.h"
#include "Game/SystemOption/SystemInf.h"
#include "support/MessageBoxLog.h"
#include "support/SettingsFileWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Le;
using fixture::LeArray;
using fixture::SettingsFileImage;
using fixture::SettingsKeyRecord;

// The default bindings as the file stores them: ascending by action, then by
// key word (no default has a modifier).
std::vector<SettingsKeyRecord> DefaultKeysInSetOrder() {
  // The modifier bytes take no part in the comparison. A default binding with a modifier would
  // need them added here, or this order could differ from the stored one and the byte comparisons
  // that rely on it would fail.
  std::vector<SettingsKeyRecord> keys = fixture::DefaultKeyRecords();
  std::stable_sort(keys.begin(), keys.end(), [](const SettingsKeyRecord& a, const SettingsKeyRecord& b) {
    return a.action != b.action ? a.action < b.action : a.key < b.key;
  });
  return keys;
}

// Every stored byte of a record, in file order.
Bytes FieldBytes(SystemInf record) {
  // Going through ForEachField compares only what is stored. Comparing the raw struct memory
  // instead would also take in any padding between members, which can differ between equal
  // records. The callback returns true so that the walk goes on to the next field.
  Bytes out;
  SystemInf::ForEachField(&record, [&](const void* field, u32 size) {
    const u8* p = static_cast<const u8*>(field);
    out.insert(out.end(), p, p + size);
    return true;
  });
  return out;
}

// Each stored field on its own, in file order.
std::vector<Bytes> FieldList(SystemInf record) {
  // Keeping the fields apart lets a caller count them and compare them one by one, which the
  // joined bytes of FieldBytes would not allow.
  std::vector<Bytes> out;
  SystemInf::ForEachField(&record, [&](const void* field, u32 size) {
    const u8* p = static_cast<const u8*>(field);
    out.emplace_back(p, p + size);
    return true;
  });
  return out;
}

// Points the global save folder at a fresh temporary directory for each test, so that Load, Save
// and the start-up code work on the same file that Path() names. The folder and the live settings
// are process-wide, so both are put back afterwards; otherwise one test's state would leak into
// the next.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole buffer is saved, not just the string in it, so TearDown restores it exactly.
    std::memcpy(savedFolder, SaveFolder(), sizeof savedFolder);
    // The trailing slash belongs to the folder value: the file name follows it directly. The copy
    // below takes size() + 1 bytes to include the terminating zero.
    const std::string folder = dir.path() + "/";
    std::memcpy(SaveFolder(), folder.c_str(), folder.size() + 1);
  }
  void TearDown() override {
    std::memcpy(SaveFolder(), savedFolder, sizeof savedFolder);
    // Tests that call Load, Save or ResetDefaults change the shared live record and key
    // assignment; this drops what they left there.
    ResetLiveSettings();
  }
  std::string Path(const char* name = "KelmarSys.bin") const { return dir / name; }
  // Writes bytes and reads them into a fresh record and assignment.
  bool ReadBack(const Bytes& bytes, SystemInf* record, KeyAssignInfo* keys) {
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. If the write fails, the test is marked as failed and the read still runs.
    EXPECT_TRUE(fixture::WriteBytes(Path("in.bin"), bytes));
    return SystemInf::ReadFile(Path("in.bin").c_str(), record, keys, nullptr);
  }

  // Created with the fixture and destroyed after TearDown, so the directory outlives every use of
  // the redirected save folder.
  testsupport::TempDir dir;
  char savedFolder[kFolderBufferSize];
};

// Checks the writer against the fixture's own parser and builder rather than against
// SystemInf::ReadFile, so a mistake made the same way in both reading and writing would still
// show.
TEST_F(SettingsFileTest, TheDefaultFileIsTheLayoutByteForByte) {
  SystemInf record;
  KeyAssignInfo keys;
  ASSERT_TRUE(SystemInf::SetDefaults(&record));
  ASSERT_TRUE(SystemInf::SetDefaultKeys(&keys));
  u32 size = 0;
  ASSERT_TRUE(SystemInf::WriteFile(Path().c_str(), &record, &keys, &size));
  // The key records start at byte 184 and take 17 bytes each. With the 30 default bindings that
  // gives 184 + 30 * 17 = 694.
  EXPECT_EQ(size, 694u);
  const Bytes bytes = fixture::ReadBytes(Path());
  ASSERT_EQ(bytes.size(), 694u);
  // The data goes through a temporary file beside the target; after a successful write it must be
  // gone.
  EXPECT_FALSE(testsupport::PathExists(Path("KelmarSys.bin.tmp")));

  SettingsFileImage image;
  std::string error;
  ASSERT_TRUE(fixture::ParseSettingsFile(bytes, &image, &error)) << error;
  EXPECT_EQ(image.headerWord, 0u);
  const SettingsFileImage defaults = fixture::DefaultSettingsImage();
  // Comparing row by row before the whole-file check at the end makes a mismatch name its row
  // instead of only reporting two different byte strings.
  for (const auto& [row, value] : defaults.fields) EXPECT_EQ(image.fields[row], value) << "row " << row;
  EXPECT_EQ(image.keys, DefaultKeysInSetOrder());
  // Two places the layout names.
  EXPECT_EQ(bytes[21], 102);
  // Row 6 is a two-byte little-endian value, so its default of 102 is stored as 102 followed by 0.
  EXPECT_EQ(bytes[22], 0);
  EXPECT_EQ(Bytes(bytes.begin() + 100, bytes.begin() + 128),
            LeArray({0xD0FFFF, 0xFFE0E0, 0xE0E0E0, 0xD0D0FF, 0xA0C0FF, 0xC0F0C0, 0xFFFFD0}, 4));
  // And the whole file as the layout builds it.
  SettingsFileImage expected = defaults;
  expected.keys = DefaultKeysInSetOrder();
  EXPECT_EQ(bytes, fixture::BuildSettingsFile(expected));
}

// Every row non-default (and in range), the reserved ones too.
SettingsFileImage EveryFieldChanged() {
  // Rows are numbered from 1 to 60. Every value has to lie in the range the reader accepts: one
  // outside it would be replaced by its default, and the rewritten file would no longer equal the
  // original.
  SettingsFileImage image;
  auto& f = image.fields;
  // The negative position is stored as its 32-bit two's complement, 0xFFFFFF88, and has to come
  // back as -120.
  f[1] = Le(static_cast<u32>(-120), 4);
  f[2] = Le(345, 4);
  f[3] = {3};
  f[4] = {0};
  f[5] = {4};
  f[6] = Le(256, 2);
  f[7] = Le(0x11, 4);
  f[8] = Le(0x5, 4);
  f[9] = Le(0x2001, 4);
  f[10] = Le(0x0A, 4);
  f[11] = LeArray({1, 2, 3, 4, 255}, 4);
  f[12] = Le(0x55, 4);
  f[13] = LeArray({0, 10, 20, 30, 40, 50, 60}, 2);
  f[14] = Le(4321, 4);
  f[15] = {1};
  f[16] = {0};
  f[17] = Le(77, 4);
  f[18] = Le(9999, 4);
  f[19] = {0};
  for (int row : {20, 21, 22, 23, 24, 25}) f[row] = {0};
  // The top byte of an entry is a switch: 0xFF turns that colour off while the lower three bytes
  // still keep the RGB value. Both states appear here so that the round trip has to preserve both
  // parts.
  f[26] = LeArray({0xFF010203, 0x040506, 0x070809, 0xFF0A0B0C, 0x0D0E0F, 0x101112, 0x131415}, 4);
  f[27] = {2};
  f[28] = {0};
  f[29] = Le(49, 4);
  f[30] = Le(17, 4);
  // Rows 31, 33, 34 and 45 carry their own row number as hex digits, so a value that ends up in
  // the wrong row is easy to recognise in a dump.
  f[31] = {0x31};
  f[32] = {2};
  f[33] = {0x33};
  f[34] = Le(0x34343434, 4);
  f[35] = {7};
  f[36] = {0};
  f[37] = {0};
  f[38] = {0};
  // Two values share this word: 0xBB8 is a delay of 3000, and the zero top byte means auto-hide is
  // off.
  f[39] = Le(0x00000BB8, 4);
  for (int row : {40, 41, 42, 43, 44, 46, 47, 53, 57, 58, 59, 60}) f[row] = {1};
  f[45] = {0x45};
  f[48] = {0};
  f[49] = {2};
  f[50] = {1};
  f[51] = {0};
  f[52] = {0};
  f[54] = {1};
  f[55] = {3};
  f[56] = {0};
  // The actions ascend because the writer stores records in that order, and the test expects
  // identical bytes back. The last record shows that an action may be stored as explicitly
  // unassigned, as long as it has no other binding.
  image.keys = {{0x8, 0x26, 1, 0, 0}, {0x80, 0x0D, 0, 1, 1}, {0x100, 0x204, 0, 0, 0}, {0x1000, kKeyNotAssigned}};
  return image;
}

TEST_F(SettingsFileTest, EveryFieldSurvivesARoundTrip) {
  // The file is built by the fixture, read, and written again. Equal bytes at the end mean that
  // neither direction lost, moved or normalised a field, including those without an accessor.
  const Bytes original = fixture::BuildSettingsFile(EveryFieldChanged());
  SystemInf record;
  KeyAssignInfo keys;
  u32 size = 0;
  ASSERT_TRUE(fixture::WriteBytes(Path("in.bin"), original));
  ASSERT_TRUE(SystemInf::ReadFile(Path("in.bin").c_str(), &record, &keys, &size));
  EXPECT_EQ(size, original.size());
  // A few fields through their accessors.
  EXPECT_EQ(record.GetWindowX(), -120);
  EXPECT_EQ(record.GetFrameTime(), 1u);
  EXPECT_EQ(record.GetWindowOpacity(), 256);
  EXPECT_EQ(record.GetVolume(4), 255u);
  EXPECT_EQ(record.GetCharaVoiceVolume(6), 60);
  // Entry 0 was stored as 0xFF010203, and its set top byte makes the accessor return -1 instead of
  // a colour. Entry 1 has a zero top byte and returns its RGB value.
  EXPECT_EQ(record.GetCharaColor(0, false), -1);
  EXPECT_EQ(record.GetCharaColor(1, false), 0x040506);
  EXPECT_FALSE(record.IsCursorAutoHide());
  // The delay can still be read while auto-hide is off: 0xBB8 is 3000.
  EXPECT_EQ(record.GetCursorHideDelay(true), 3000u);
  EXPECT_TRUE(record.IsKeepDisplayOn());
  EXPECT_TRUE(record.IsDenySuspend());
  EXPECT_EQ(record.GetRightClickAction(), 2);
  EXPECT_FALSE(record.IsDirectInput());
  EXPECT_EQ(record.GetChoiceOrder(), 3);
  EXPECT_EQ(keys.Records().size(), 4u);

  ASSERT_TRUE(SystemInf::WriteFile(Path().c_str(), &record, &keys, &size));
  EXPECT_EQ(fixture::ReadBytes(Path()), original);
  EXPECT_EQ(size, original.size());
}

TEST_F(SettingsFileTest, ValuesSetThroughTheSettersComeBack) {
  SystemInf record;
  SystemInf::SetDefaults(&record);
  // Each call has to move its field away from the default and stay within the accepted range. A
  // default value would upset the count at the end of the test, and an out-of-range one would be
  // replaced on reading, so the two records would differ.
  record.SetWindowPos(-3, 4000);
  record.SetCursorType(0);
  record.SetWindowMode(false);
  record.SetFrameRateIndex(2);
  record.SetWindowOpacity(17);
  record.SetScreenEffect(0);
  record.SetAnimationEnabled(2, false);
  record.SetConfirm(kConfirmQuit, false);
  record.SetSystemSeOn(false);
  for (u32 i = 0; i < kVolumeCount; ++i) record.SetVolume(i, static_cast<i32>(11 * i));
  record.ClearCharaVoiceBit(3);
  record.SetCharaVoiceVolume(2, 99);
  record.SetVoiceFadeTime(2000);
  record.SetVoiceWaitFade(true);
  record.SetBleep(false);
  record.SetTextSpeed(5);
  record.SetAutoWait(700);
  record.SetAntialias(0);
  record.SetTextDecoration(false);
  record.SetCharaColorOn(false);
  record.SetLinkStopsSkip(false);
  record.SetLinkStopsAuto(false);
  record.SetClickStopsSkip(false);
  record.SetClickStopsAuto(false);
  record.SetCharaColorRgb(5, 0x654321);
  record.SetCharaColorEnabled(6, false);
  record.SetFaceShowFlags(1);
  record.SetFaceEffectFlag(1, false);
  record.SetLastSlot(12);
  record.SetNewestSlot(7);
  record.SetPopupMenuPos(1);
  record.SetWheelSensitivity(4);
  record.SetWheelUpLog(false);
  record.SetWheelDownCloseLog(false);
  record.SetWheelDownNext(false);
  record.SetCursorHideDelay(8000);
  record.SetPauseInactive(true);
  record.SetGdiDraw(true);
  record.SetFlipDraw(true);
  record.SetDataCache(true);
  record.SetAutoSelectDefault(true);
  record.SetAskSaveComment(0);
  record.SetRightClickAction(0);
  record.SetAspectFix(1);
  record.SetDirectInput(0);
  record.SetCgVoiceAuto(false);
  record.SetSystemVoiceFolder(true);
  record.SetVoiceKeepOnPage(1);
  record.SetChoiceOrder(2);
  record.SetSavePreview(false);
  record.SetShortcutKeysShown(true);
  record.SetTrayAutoClose(true);
  record.SetChapterOverwrite(true);
  record.SetSkipUnread(1);
  KeyAssignInfo keys;
  SystemInf::SetDefaultKeys(&keys);
  ASSERT_TRUE(SystemInf::WriteFile(Path().c_str(), &record, &keys, nullptr));

  SystemInf back;
  KeyAssignInfo backKeys;
  ASSERT_TRUE(SystemInf::ReadFile(Path().c_str(), &back, &backKeys, nullptr));
  EXPECT_EQ(FieldBytes(back), FieldBytes(record));
  EXPECT_EQ(backKeys.Records().size(), 30u);
  SystemInf defaults;
  SystemInf::SetDefaults(&defaults);
  // Every field with a setter was changed: only the four reserved ones and
  // the two flags without a setter are left at their defaults.
  const std::vector<Bytes> a = FieldList(back), d = FieldList(defaults);
  ASSERT_EQ(a.size(), 60u);
  size_t same = 0;
  // Adds one for each field still equal to its default. With 60 fields and 6 expected to match, 54
  // must have changed. A newly stored field needs a setter call above, or this count has to be
  // adjusted.
  for (size_t i = 0; i < a.size(); ++i) same += a[i] == d[i];
  EXPECT_EQ(same, 6u);
}

// Each value, stored with good CRCs, is replaced by the field's default on
// reading; the other fields keep what the file says.
TEST_F(SettingsFileTest, OutOfRangeFieldsFallBackToTheirDefaults) {
  // Array elements are checked one at a time: of the volumes 130, -1, 240, 256, 100 only the
  // second and fourth are replaced, by their own defaults 140 and 100. Row 39 is checked in parts:
  // 0x01000000 has a delay of 0, which becomes 0x1388 (5000) while the auto-hide byte stays 1;
  // 0x2711 is 10001, just too long; and a top byte of 3 becomes 1 while its valid delay is kept.
  struct Case {
    int row;
    Bytes stored;
    Bytes read;
  } cases[] = {
      {3, {5}, {2}},
      {3, {255}, {2}},
      {5, {5}, {1}},
      {6, Le(257, 2), Le(102, 2)},
      {11, LeArray({130, -1, 240, 256, 100}, 4), LeArray({130, 140, 240, 100, 100}, 4)},
      {13, LeArray({255, 300, 255, -2, 255, 255, 0}, 2), LeArray({255, 255, 255, 255, 255, 255, 0}, 2)},
      {14, Le(499, 4), Le(1000, 4)},
      {14, Le(5001, 4), Le(1000, 4)},
      {35, {0}, {1}},
      {35, {11}, {1}},
      {39, Le(0x01000000, 4), Le(0x01001388, 4)},
      {39, Le(0x00002711, 4), Le(0x00001388, 4)},  // auto-hide stays off
      {39, Le(0x03001388, 4), Le(0x01001388, 4)},
      {55, {4}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SettingsFileImage image = fixture::DefaultSettingsImage();
    image.fields[c.row] = c.stored;
    // A second, valid change in the same file. It must survive, which shows that a bad field does
    // not make the reader fall back to defaults for the whole record.
    image.fields[1] = Le(55, 4);
    SystemInf record;
    KeyAssignInfo keys;
    ASSERT_TRUE(ReadBack(fixture::BuildSettingsFile(image), &record, &keys));
    // The values read are inspected by writing them out and parsing the result, so the table can
    // state expected values as stored bytes, including for fields packed into one word.
    ASSERT_TRUE(SystemInf::WriteFile(Path().c_str(), &record, &keys, nullptr));
    SettingsFileImage back;
    std::string error;
    ASSERT_TRUE(fixture::ParseSettingsFile(fixture::ReadBytes(Path()), &back, &error)) << error;
    EXPECT_EQ(back.fields[c.row], c.read);
    EXPECT_EQ(back.fields[1], Le(55, 4));
  }
}

TEST_F(SettingsFileTest, DamagedRecordsAreRefused) {
  SettingsFileImage image = fixture::DefaultSettingsImage();
  image.keys = DefaultKeysInSetOrder();
  const Bytes good = fixture::BuildSettingsFile(image);
  SystemInf record;
  KeyAssignInfo keys;
  // The undamaged file must be accepted first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(ReadBack(good, &record, &keys));
  // A flipped bit anywhere before the key block.
  for (size_t i = 0; i < kSystemInfHeadSize; ++i) {
    Bytes bad = good;
    // Flips a single bit, 0x10, in one byte per round, leaving the stored CRCs as they were.
    bad[i] ^= 0x10;
    EXPECT_FALSE(ReadBack(bad, &record, &keys)) << "byte " << i;
  }
  // Cut short anywhere.
  for (size_t length : {0u, 3u, 9u, 100u, 173u, 174u, 183u, 200u, 693u}) {
    Bytes bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(ReadBack(bad, &record, &keys)) << "length " << length;
  }
  // The builder computes the CRC after the change, so the refusal must come from the header value
  // itself and not from a checksum mismatch.
  SettingsFileImage word = image;
  word.headerWord = 1;  // with a CRC that matches
  EXPECT_FALSE(ReadBack(fixture::BuildSettingsFile(word), &record, &keys));
  // The loader's own path: missing, then damaged.
  EXPECT_FALSE(SystemInf::Load());
  Bytes bad = good;
  bad[0] = 'X';
  ASSERT_TRUE(fixture::WriteBytes(Path(), bad));
  EXPECT_FALSE(SystemInf::Load());
}

TEST_F(SettingsFileTest, DamagedKeyBlocksAreRefused) {
  SettingsFileImage base = fixture::DefaultSettingsImage();
  base.keys = DefaultKeysInSetOrder();
  // Defects come in two kinds. An image function runs before the file is built, so its CRCs are
  // correct and the reader must reject the content. A bytes function runs on the finished file, so
  // tags or CRCs no longer fit. Offsets follow the layout: the key block head starts at 174 and
  // the records at 184, so 184 + 17 * 2 + 8 falls in the third record.
  struct Case {
    const char* name;
    void (*image)(SettingsFileImage&);
    void (*bytes)(Bytes&);
  } cases[] = {
      {"modifier byte 2", [](SettingsFileImage& i) { i.keys[3].shift = 2; }, nullptr},
      {"alt byte 0xFF", [](SettingsFileImage& i) { i.keys[0].alt = 0xFF; }, nullptr},
      {"duplicate combination", [](SettingsFileImage& i) { i.keys[5].key = i.keys[6].key; }, nullptr},
      {"same combination twice", [](SettingsFileImage& i) { i.keys.push_back(i.keys[0]); }, nullptr},
      {"combination of another action", [](SettingsFileImage& i) { i.keys.push_back({0x100000, i.keys[0].key}); },
       nullptr},
      {"unassigned beside a binding",
       [](SettingsFileImage& i) { i.keys.push_back({i.keys[0].action, kKeyNotAssigned}); }, nullptr},
      {"no-action record", [](SettingsFileImage& i) { i.keys.push_back({kNoKeyAction, 'Q'}); }, nullptr},
      {"count beyond the records", [](SettingsFileImage& i) { i.keyCount = 31; }, nullptr},
      {"huge count", [](SettingsFileImage& i) { i.keyCount = 0x7FFFFFFF; }, nullptr},
      {"record tag", nullptr, [](Bytes& b) { b[184] = 'a'; }},
      {"record CRC", nullptr, [](Bytes& b) { b[184 + 17 * 2 + 8] ^= 1; }},
      {"head tag", nullptr, [](Bytes& b) { b[174] = 'k'; }},
      {"head CRC", nullptr, [](Bytes& b) { b[183] ^= 1; }},
  };
  SystemInf record;
  KeyAssignInfo keys;
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so defects do not add up.
    SettingsFileImage image = base;
    if (c.image) c.image(image);
    Bytes bytes = fixture::BuildSettingsFile(image);
    if (c.bytes) c.bytes(bytes);
    EXPECT_FALSE(ReadBack(bytes, &record, &keys)) << c.name;
  }
  // With no defect the same records are read.
  ASSERT_TRUE(ReadBack(fixture::BuildSettingsFile(base), &record, &keys));
  EXPECT_EQ(keys.Records().size(), 30u);
}

TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFile) {
  // Fills the live record and key assignment, which Save then writes to the redirected folder.
  SystemInf::ResetDefaults();
  ASSERT_TRUE(SystemInf::Save());
  const Bytes before = fixture::ReadBytes(Path());
  ASSERT_EQ(before.size(), 694u);
  SystemInf changed;
  SystemInf::SetDefaults(&changed);
  changed.SetTextSpeed(1);
  // The temporary file cannot be made: a folder is in its way.
  fs::create_directory(Path("KelmarSys.bin.tmp"));
  // The target may only be replaced once the temporary file is complete, so failing at this step
  // must leave the old bytes untouched.
  EXPECT_FALSE(SystemInf::WriteFile(Path().c_str(), &changed, &GetKeyAssignInfo(), nullptr));
  EXPECT_EQ(fixture::ReadBytes(Path()), before);
  fs::remove(Path("KelmarSys.bin.tmp"));
  // The same call succeeds once the folder is gone, which shows that the folder was the cause of
  // the failure.
  ASSERT_TRUE(SystemInf::WriteFile(Path().c_str(), &changed, &GetKeyAssignInfo(), nullptr));
  EXPECT_NE(fixture::ReadBytes(Path()), before);
  // A null record or key assignment is refused, and the file written just before stays readable,
  // as the Load below confirms.
  EXPECT_FALSE(SystemInf::WriteFile(Path().c_str(), nullptr, &GetKeyAssignInfo(), nullptr));
  EXPECT_FALSE(SystemInf::WriteFile(Path().c_str(), &changed, nullptr, nullptr));
  // Load reads the live pair back.
  ResetLiveSettings();
  // With the live settings reset first, the text speed of 1 can only have come from the file.
  ASSERT_TRUE(SystemInf::Load());
  EXPECT_EQ(GetSystemInf().GetTextSpeed(), 1u);
  EXPECT_EQ(GetKeyAssignInfo().Records().size(), 30u);
}

TEST_F(SettingsFileTest, StartUpKeepsAnUnreadableFileAndWritesTheDefaults) {
  testsupport::ScopedEnv env;
  // Message boxes are logged to this file instead of waiting for a user, and the test can count
  // them and read their text.
  env.Set("KELMAR_MSGBOX_LOG", Path("boxes.txt"));
  Bytes broken = fixture::BuildSettingsFile(fixture::DefaultSettingsImage());
  // Inverting one byte after the file was built leaves its CRC wrong, so the reader refuses the
  // file.
  broken[50] ^= 0xFF;
  ASSERT_TRUE(fixture::WriteBytes(Path(), broken));

  // True means that no usable file was found and the defaults were written; false, further down,
  // means that the existing file was read.
  EXPECT_TRUE(LoadSettingsAtStartup());
  // The damaged file is kept byte for byte under the .bak name before the defaults take its place.
  EXPECT_EQ(fixture::ReadBytes(Path("KelmarSys.bin.bak")), broken);
  EXPECT_EQ(fixture::ReadBytes(Path()).size(), 694u);
  EXPECT_EQ(GetKeyAssignInfo().Records().size(), 30u);
  auto boxes = testsupport::ReadMessageBoxLog(Path("boxes.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  // The user is told that no settings were found and new ones are created, even though here the
  // file existed but was unreadable.
  EXPECT_EQ(boxes[0].text, "システム設定が見つかりませんでした。\n新規に作成します。");

  // The next start reads it; the backup stays as it was.
  GetSystemInf().SetTextSpeed(3);
  ASSERT_TRUE(SystemInf::Save());
  ResetLiveSettings();
  EXPECT_FALSE(LoadSettingsAtStartup());
  EXPECT_EQ(GetSystemInf().GetTextSpeed(), 3u);
  // The log still holds just the first box, so a normal start shows no message.
  EXPECT_EQ(testsupport::ReadMessageBoxLog(Path("boxes.txt")).size(), 1u);
  EXPECT_EQ(fixture::ReadBytes(Path("KelmarSys.bin.bak")), broken);

  // A missing file leaves no backup behind.
  fs::remove(Path());
  // The backup from the first part has to go too, or the check below would find that old file.
  fs::remove(Path("KelmarSys.bin.bak"));
  EXPECT_TRUE(LoadSettingsAtStartup());
  EXPECT_FALSE(testsupport::PathExists(Path("KelmarSys.bin.bak")));
}

}  // namespace
