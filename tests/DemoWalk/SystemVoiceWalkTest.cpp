// The walk of the system-voice page: the title's extras open it, the first
// clip of the first speaker plays, is saved into the folder the (headless)
// chooser answers, and is assigned to its desktop event after the yes/no
// question. The file is written into the install's system-voice folder, but
// the user's sound scheme has no key for the event, so the failure box tells
// the player it could not be set. Then the second speaker's clip 9, which is
// no event: it plays and can be saved but not assigned.
#include <cstring>
#include <filesystem>
#include <string>

#include "DemoWalk.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

// The page's background (tools/demodata/ExtraArt.cpp) and the strips' pieces.
constexpr uint32_t kVoicePage = 0x3A3020, kPieceNormal = 0x2C4C70, kPieceDisabled = 0x505050;
// The menu's music peaks near 4000; a clip over it near 15000.
constexpr int kVoiceLevel = 8000;

// As the extra menu's walk takes the title and its story.
constexpr int kNewGame = 11000, kExtras = 17000, kVoices = 18500, kClip = 21000, kSave = 23000, kAssign = 25000,
              kYes = 27000, kSpeaker = 29000, kClip9 = 31000, kQuit = 34000;

class SystemVoiceWalk : public SceneWalk {
 protected:
  SystemVoiceWalk() : SceneWalk("30-extra.txt", "30:demo_extra", "SetVariable flgCleared 1") {}
};

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return v;
}

// Pack entry 0's sample count (u32 version, then 16-byte entries whose last word it is).
uint32_t FirstEntrySamples(const std::vector<uint8_t>& pack) { return pack.size() >= 20 ? U32At(pack, 16) : 0; }

// A 44100 Hz 16-bit stereo PCM file of the pack's length.
void ExpectClipFile(const std::string& path, uint32_t samples) {
  const std::vector<uint8_t> wav = ReadBytes(path);
  ASSERT_GE(wav.size(), 46u) << path;
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(U32At(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav[20] | wav[21] << 8, 1);  // PCM
  EXPECT_EQ(wav[22] | wav[23] << 8, 2);
  EXPECT_EQ(U32At(wav, 24), 44100u);
  EXPECT_EQ(wav[34] | wav[35] << 8, 16);
  EXPECT_EQ(std::memcmp(wav.data() + 38, "data", 4), 0);
  EXPECT_EQ(U32At(wav, 42), samples * 4u);
  EXPECT_GT(WavPeak(wav, 0.0, WavSeconds(wav)), 1000);
}

TEST_F(SystemVoiceWalk, AClipPlaysIsSavedAndItsEventSoundIsReportedUnset) {
  const std::string chosen = dir / "voices";
  testsupport::MakeDirs(chosen);
  std::string input = ClickAt(8000, 710, 405) + ClickAt(kNewGame, 710, 405);
  // The title's extras, their system-voice page; its first clip.
  input += ClickAt(kExtras, 710, 483) + ClickAt(kVoices, 733, 443);
  input += ClickAt(kClip, 173, 114) + std::to_string(kClip + 300) + " move 600 60\n";
  // Save, then assign and answer "はい".
  input += ClickAt(kSave, 727, 535) + std::to_string(kSave + 300) + " move 600 60\n";
  input += ClickAt(kAssign, 649, 535) + ClickAt(kYes, 360, 338) + std::to_string(kYes + 300) + " move 600 60\n";
  // Clip 9 of the second speaker: no event, so assign stays disabled.
  input += ClickAt(kSpeaker, 136, 52) + ClickAt(kClip9, 410, 300) + std::to_string(kClip9 + 300) + " move 600 60\n";
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,ok,yes", {"KELMAR_FOLDER_ANSWER=" + chosen});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  int onPage = 0;
  for (const std::string& t : Traces()) onPage += t.rfind("extra : start on page 3", 0) == 0;
  EXPECT_EQ(onPage, 1) << text;

  // The page, with the clip chosen: replay, assign and save usable.
  const Frame page = FrameOn(kSave - 200);
  ASSERT_TRUE(page.Loaded());
  EXPECT_TRUE(Near(page.At(600, 100), kVoicePage, 4)) << std::hex << page.At(600, 100);
  EXPECT_TRUE(Near(page.At(456 + 39, 496 + 8), kPieceNormal, 4)) << std::hex << page.At(495, 504);
  EXPECT_TRUE(Near(page.At(610 + 39, 496 + 8), kPieceNormal, 4)) << std::hex << page.At(649, 504);
  // Three speakers' tabs: the fourth waits for every ending.
  EXPECT_TRUE(Near(page.At(166 + 28, 34 + 18), kPieceNormal, 4)) << std::hex << page.At(194, 52);
  EXPECT_FALSE(Near(page.At(234 + 25, 34 + 18), kPieceNormal, 4)) << std::hex << page.At(259, 52);
  // A clip of under a second has ended by then: stop is disabled again.
  EXPECT_TRUE(Near(page.At(532 + 39, 496 + 8), kPieceDisabled, 4)) << std::hex << page.At(571, 504);

  const Frame second = FrameOn(kQuit - 500);
  ASSERT_TRUE(second.Loaded());
  EXPECT_TRUE(Near(second.At(456 + 39, 496 + 8), kPieceNormal, 4)) << std::hex << second.At(495, 504);
  EXPECT_TRUE(Near(second.At(610 + 39, 496 + 8), kPieceDisabled, 4)) << std::hex << second.At(649, 504);
  EXPECT_TRUE(Near(second.At(688 + 39, 496 + 8), kPieceNormal, 4)) << std::hex << second.At(727, 504);
  EXPECT_GT(WavPeak(Audio(), kClip9 / 1000.0 + 0.15, kClip9 / 1000.0 + 0.6), kVoiceLevel);

  // The clip is heard over the menu's music after the click (past the
  // cursor's short sound), and not before.
  const std::vector<uint8_t> audio = Audio();
  EXPECT_LT(WavPeak(audio, kVoices / 1000.0 + 1.0, kClip / 1000.0), kVoiceLevel / 2);
  EXPECT_GT(WavPeak(audio, kClip / 1000.0 + 0.15, kClip / 1000.0 + 0.6), kVoiceLevel);

  // Saved where the chooser answered, and written for the event into the install.
  const uint32_t samples = FirstEntrySamples(ReadBytes(install + "/HD/wss.bin"));
  ASSERT_GT(samples, 0u);
  // Host names are UTF-8; this file's narrow literals are game text (CP932).
  const std::string name = reinterpret_cast<const char*>(u8"haru-「ウィンドウズ起動」.wav");
  ExpectClipFile(chosen + "/" + name, samples);
  ExpectClipFile(install + reinterpret_cast<const char*>(u8"/システムボイス/") + name, samples);

  // No key for the event in the user's scheme: the box, and no key made.
  const auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  // The last two boxes: the failure, then the quit question.
  ASSERT_GE(boxes.size(), 2u) << text;
  EXPECT_EQ(boxes[boxes.size() - 2].text, "ファイル \"" + install + "/システムボイス/haru-「ウィンドウズ起動」.wav\" を設定できませんでした。");
  EXPECT_EQ(boxes.back().text, "ゲームを終了します。\nよろしいですか？");
  EXPECT_EQ(testsupport::ReadText(dir / "cfg/VORN_CORP/Kelmar/user.reg").find("AppEvents"), std::string::npos);
}

}  // namespace
