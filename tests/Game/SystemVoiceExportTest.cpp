// The system voices written out: WAV files decoded from "wss.bin" without a
// sound device, the folder chooser's answers, the folders made on the way,
// and the event sounds of the user's scheme, which are set only on keys that
// exist.
#include "Game/Game/Extra/SystemVoiceExport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Platform/EventSounds.h"
#include "Platform/FolderChooser.h"
#include "Platform/Registry.h"
#include "Platform/Text.h"
#include "support/SoundPackWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A scheme held in memory: the keys it has and the default value each was given.
class MemoryScheme : public plat::EventSoundStore {
 public:
  bool SetDefaultString(const char* subKey, const char* value, uint32_t length) override {
    auto it = values.find(subKey);
    if (it == values.end()) return false;
    EXPECT_EQ(length, std::strlen(value) + 1);
    it->second = value;
    return true;
  }
  std::map<std::string, std::string> values;
};

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class SystemVoiceExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedData, DataFolder(), sizeof savedData);
    std::memcpy(savedInstall, InstallFolder(), sizeof savedInstall);
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/HD/", dir.Path().c_str());
    std::snprintf(InstallFolder(), sizeof InstallFolder(), "%s/inst/", dir.Path().c_str());
    testsupport::MakeDirs(dir / "HD");
    // 56 clips; clip c of speaker s is s * 100 + c + 1 ms of a tone long.
    std::vector<testsupport::PackEntry> entries;
    for (int n = 0; n < kSystemVoiceSpeakers * kSystemVoiceClips; ++n) {
      const uint32_t frames = 441u * static_cast<uint32_t>(n / 14 * 100 + n % 14 + 1);
      std::vector<int16_t> pcm(frames * 2);
      for (uint32_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i / 2) % 100 < 50 ? 8000 : -8000);
      testsupport::PackEntry e;
      e.stream = testsupport::EncodeVorbis(pcm, 2);
      e.totalSamples = frames;
      entries.push_back(e);
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "HD/wss.bin", testsupport::SoundPack(entries)));
    for (int event = 0; event < kSystemVoiceEvents; ++event)
      scheme.values[std::string("AppEvents\\Schemes\\Apps\\") + SystemVoiceEventName(event) + "\\.current"] = "";
    plat::SetEventSoundStore(&scheme);
  }
  void TearDown() override {
    plat::SetEventSoundStore(nullptr);
    plat::SetFolderAnswer("");
    std::memcpy(DataFolder(), savedData, sizeof savedData);
    std::memcpy(InstallFolder(), savedInstall, sizeof savedInstall);
  }

  testsupport::TempDir dir;
  MemoryScheme scheme;
  char savedData[kFolderBufferSize];
  char savedInstall[kFolderBufferSize];
};

TEST_F(SystemVoiceExportTest, EveryEventNamesTheFileItsClipWasExportedTo) {
  for (int event = 0; event < kSystemVoiceEvents; ++event) {
    std::string path;
    ASSERT_TRUE(BuildWssPath(&path, 1, event));
    ASSERT_TRUE(ExportClip(path, 1, event)) << path;
    ASSERT_TRUE(SetEventSoundRegistry(event, path));
    const std::string host = dir / ("inst/" + plat::Cp932ToUtf8("システムボイス/") + SystemVoiceFileName(1, event));
    EXPECT_EQ(scheme.values[std::string("AppEvents\\Schemes\\Apps\\") + SystemVoiceEventName(event) + "\\.current"],
              host);
    // Speaker 1's clip: entry 14 + clip, 44100 Hz 16-bit stereo PCM of the pack's length.
    const std::vector<uint8_t> wav = [&] {
      std::vector<uint8_t> b;
      if (FILE* f = std::fopen(host.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
      }
      return b;
    }();
    ASSERT_GE(wav.size(), 46u) << host;
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(U32At(wav, 24), 44100u);
    EXPECT_EQ(U32At(wav, 42), 441u * (100 + static_cast<uint32_t>(event) + 1) * 4u);
    EXPECT_EQ(wav.size(), 46u + U32At(wav, 42));
  }
  // Clips 8..13 are no event; nothing is written for them.
  const auto before = scheme.values;
  EXPECT_FALSE(SetEventSoundRegistry(8, "x.wav"));
  EXPECT_FALSE(SetEventSoundRegistry(-1, "x.wav"));
  EXPECT_EQ(scheme.values, before);
}

TEST_F(SystemVoiceExportTest, AnEventWithoutItsKeyFailsAndNoKeyIsMade) {
  scheme.values.erase("AppEvents\\Schemes\\Apps\\.Default\\MailBeep\\.current");
  EXPECT_FALSE(SetEventSoundRegistry(7, "/tmp/a.wav"));
  EXPECT_EQ(scheme.values.count("AppEvents\\Schemes\\Apps\\.Default\\MailBeep\\.current"), 0u);

  // The registry store: a user's store without the key is left as it was;
  // one with the key gets its default value set.
  plat::SetEventSoundStore(nullptr);
  testsupport::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir / "cfg");
  env.Set("XDG_CONFIG_DIRS", dir / "nosys");
  EXPECT_FALSE(SetEventSoundRegistry(0, "/tmp/a.wav"));
  EXPECT_FALSE(fs::exists(dir / "cfg/VORN_CORP/Kelmar/user.reg"));
  testsupport::MakeDirs(dir / "cfg/VORN_CORP/Kelmar");
  testsupport::WriteText(dir / "cfg/VORN_CORP/Kelmar/user.reg",
                         "[AppEvents\\Schemes\\Apps\\.Default\\SystemStart\\.current]\n@=sz:old.wav\n");
  EXPECT_FALSE(SetEventSoundRegistry(1, "/tmp/a.wav"));
  ASSERT_TRUE(SetEventSoundRegistry(0, "/tmp/a.wav"));
  plat::RegKey key;
  ASSERT_EQ(key.Open(plat::RegRoot::CurrentUser, "AppEvents\\Schemes\\Apps\\.Default\\SystemStart\\.current",
                     plat::kKeyRead),
            plat::kRegSuccess);
  char value[64];
  ASSERT_EQ(key.QueryString("", value, sizeof value), plat::kRegSuccess);
  EXPECT_STREQ(value, "/tmp/a.wav");
  EXPECT_EQ(testsupport::ReadText(dir / "cfg/VORN_CORP/Kelmar/user.reg").find("SystemExit"), std::string::npos);
}

TEST_F(SystemVoiceExportTest, ExportNeedsAClipAndAPackAndMakesTheFoldersOnTheWay) {
  const std::string deep = dir / "a/b/c/clip.wav";
  ASSERT_TRUE(ExportClip(deep, 3, 13));
  EXPECT_TRUE(fs::is_regular_file(deep));
  EXPECT_EQ(fs::file_size(deep), 46u + 441u * (300 + 14) * 4u);
  EXPECT_FALSE(ExportClip("", 0, 0));
  EXPECT_FALSE(ExportClip(dir / "x.wav", -1, 0));
  EXPECT_FALSE(ExportClip(dir / "x.wav", 0, 14));
  EXPECT_FALSE(ExportClip(dir / "x.wav", 4, 0));
  // A folder under a file cannot be made: the export fails, nothing loops.
  testsupport::WriteText(dir / "file", "x");
  EXPECT_FALSE(MakeFolderPath(dir / "file/sub/deeper"));
  EXPECT_FALSE(ExportClip(dir / "file/sub/x.wav", 0, 0));
  EXPECT_TRUE(MakeFolderPath(dir / "a/b/c"));
  fs::remove(dir / "HD/wss.bin");
  EXPECT_FALSE(ExportClip(dir / "y.wav", 0, 0));
}

TEST_F(SystemVoiceExportTest, TheChoosersAnswerIsTheFolderOfTheFile) {
  std::string path = SystemVoiceFileName(0, 2);
  // Host names are UTF-8; this file's literals are game text.
  EXPECT_EQ(path, plat::Cp932ToUtf8("haru-「アプリケーション起動」.wav"));
  plat::SetFolderAnswer((dir / "out").c_str());
  ASSERT_TRUE(BrowseSaveFolder(&path));
  EXPECT_EQ(path, (dir / "out") + plat::Cp932ToUtf8("\\haru-「アプリケーション起動」.wav"));
  // The title names the file, in game text.
  EXPECT_EQ(plat::GetLastFolderChooserTitle(), "[haru-「アプリケーション起動」.wav] を\r\n保存する位置を指定してください");
  plat::SetFolderAnswer("");
  path = SystemVoiceFileName(0, 2);
  EXPECT_FALSE(BrowseSaveFolder(&path));
  EXPECT_TRUE(path.empty());
  std::string out;
  ASSERT_TRUE(BuildWssPath(&out, -1, -1));
  EXPECT_EQ(out, dir / "HD/wss.bin");
  EXPECT_FALSE(BuildWssPath(nullptr, 0, 0));
}

}  // namespace
