// The saves on the walk: the global save "Kelmar000.bin" made at the first
// start (with the player told), written at quit with what the story left in
// it (the read text), and read back by the next start without a word to the
// player.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/MessageBoxLog.h"

namespace {

namespace fs = std::filesystem;

constexpr char kGlobalNewText[] = "グローバルセーブファイルが見つかりませんでした。\n新規に作成します。";

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// CRC-16/XMODEM over the bytes and the stored CRC comes out 0 for a good block.
uint16_t Crc16(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// The global save read by its layout, without the program's reader.
struct GlobalFile {
  bool ok = false;
  uint32_t version = 0;
  uint32_t knownCharacters = 0;
  std::vector<uint32_t> readText, passedLabels;  // the two flag tables' words
};

bool ReadFlagBlock(const std::vector<uint8_t>& b, size_t* at, std::vector<uint32_t>* words) {
  if (*at + 8 > b.size() || std::string(b.begin() + *at, b.begin() + *at + 4) != "SWTC") return false;
  const uint32_t size = U32At(b, *at + 4);
  if (size % 4 || *at + 8 + size + 2 > b.size() || Crc16(&b[*at], 8 + size + 2) != 0) return false;
  for (uint32_t i = 0; i < size; i += 4) words->push_back(U32At(b, *at + 8 + i));
  *at += 8 + size + 2;
  return true;
}

GlobalFile ReadGlobal(const std::string& path) {
  GlobalFile g;
  const std::vector<uint8_t> b = ReadBytes(path);
  if (b.size() < 338 || std::string(b.begin(), b.begin() + 8) != "GLBLINFO" || U32At(b, 8) != 24) return g;
  if (std::string(reinterpret_cast<const char*>(&b[12])) != "Kelmar") return g;
  g.version = U32At(b, 28);
  // The five bitmap blocks, each with its CRC.
  const size_t blocks[][2] = {{36, 58}, {94, 58}, {152, 86}, {238, 86}, {324, 14}};
  for (const auto& block : blocks)
    if (Crc16(&b[block[0]], block[1]) != 0) return g;
  g.knownCharacters = U32At(b, 332);
  size_t at = 338;
  if (!ReadFlagBlock(b, &at, &g.readText) || !ReadFlagBlock(b, &at, &g.passedLabels)) return g;
  g.ok = true;
  return g;
}

// The first word of a scenario file's group in the read-text table: every
// file has 2100 flags but files 4, 6, 7 and 8 (2600, 4100, 3100, 4100).
size_t ReadTextGroupStart(uint32_t file) {
  size_t words = 0;
  for (uint32_t g = 0; g < file; ++g) {
    const uint32_t bits = g == 4 ? 2600 : g == 6 || g == 8 ? 4100 : g == 7 ? 3100 : 2100;
    words += (bits + 31) / 32;
  }
  return words;
}

bool Bit(const std::vector<uint32_t>& words, size_t firstWord, uint32_t n) {
  return firstWord + n / 32 < words.size() && ((words[firstWord + n / 32] >> (n % 32)) & 1);
}

bool HasTrace(const std::vector<std::string>& traces, const std::string& text) {
  for (const std::string& t : traces)
    if (t.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(DemoWalk, TheGlobalSaveIsMadeWrittenAtQuitAndReadBackByTheNextStart) {
  // Start: the title at 8 s, new game at 11 s, the pages clicked on every
  // second past the save scene's chapter; Pause asks to quit at 42 s.
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  for (int t = 16500; t < 40000; t += 1000) input += Click(t);
  // Boxes: the new settings, the new global save, the quit question.
  ASSERT_EQ(Run(input, "42000 key 0x13\n", "ok,ok,yes"), 0) << testsupport::ReadText(output());
  const std::string file = install + "/SaveData/Kelmar000.bin";
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(HasTrace(Traces(), "global save is newly created."));
  auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].text, kGlobalNewText);

  const GlobalFile first = ReadGlobal(file);
  ASSERT_TRUE(first.ok) << "the global save does not follow its layout";
  EXPECT_EQ(first.version, 256u);
  // The story's first pages (message keys 0 to 2 of file 0) were read
  // before quitting; the flags of the pages never reached stay clear.
  for (uint32_t key : {0u, 1u, 2u}) EXPECT_TRUE(Bit(first.readText, 0, key)) << key;
  EXPECT_FALSE(Bit(first.readText, 0, 2000));
  // The read-text and passed-label tables hold files 0 to 19.
  EXPECT_EQ(first.passedLabels.size(), 20u * 7u);
  ASSERT_EQ(first.readText.size(), ReadTextGroupStart(20));
  // The save scene (file 19) was passed: its chapter label (flag 0) is
  // marked passed, its end label (flag 1) is not; the chapter's page (key 0)
  // was read, the page its end jumps over (key 1) never shown.
  const size_t saveScene = ReadTextGroupStart(19);
  EXPECT_TRUE(Bit(first.passedLabels, 19 * 7, 0));
  EXPECT_FALSE(Bit(first.passedLabels, 19 * 7, 1));
  EXPECT_TRUE(Bit(first.readText, saveScene, 0));
  EXPECT_FALSE(Bit(first.readText, saveScene, 1));
  // No flag of the story was refused as outside the tables (the refusal
  // logs the flag as "file=%u, number=%u").
  for (const std::string& trace : Traces())
    EXPECT_FALSE(trace.find("file=") != std::string::npos && trace.find(", number=") != std::string::npos) << trace;

  // The next start reads it: no box, no new file; the quit writes it again
  // with what it held.
  fs::remove(dir / "boxes.txt");
  ASSERT_EQ(Run("", "9000 key 0x13\n", "yes"), 0) << testsupport::ReadText(output());
  EXPECT_FALSE(HasTrace(Traces(), "global save is newly created."));
  boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  for (const auto& box : boxes) EXPECT_NE(box.text, kGlobalNewText);
  const GlobalFile second = ReadGlobal(file);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.readText, first.readText);
  EXPECT_EQ(second.passedLabels, first.passedLabels);
  EXPECT_EQ(second.knownCharacters, first.knownCharacters);
}

}  // namespace
