// The walk of the settings dialog's key page on scene 24: from the story's
// tray the dialog opens, the key page's backlog row takes H captured in the
// key box, its D binding is deleted and OK keeps both. Back in the story D
// does nothing and H opens the backlog; the settings file written at quit
// holds the new bindings.
#include <cstring>
#include <string>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

constexpr uint32_t kBacklog = 0x1000;

std::string KeyAt(int atMs, int vk) {
  return std::to_string(atMs) + " key down " + std::to_string(vk) + "\n+50 key up " + std::to_string(vk) + "\n";
}

// The key words bound to an action in the file's "KyAI" block.
std::vector<uint32_t> KeysOf(const std::vector<uint8_t>& file, uint32_t action) {
  std::vector<uint32_t> keys;
  const std::string bytes(file.begin(), file.end());
  const size_t head = bytes.find("KyAI");
  if (head == std::string::npos || head + 10 > file.size()) return keys;
  uint32_t count = 0;
  std::memcpy(&count, file.data() + head + 4, sizeof count);
  for (size_t i = 0, at = head + 10; i < count && at + 17 <= file.size(); ++i, at += 17) {
    if (bytes.compare(at, 4, "As@:") != 0) return {};
    uint32_t a = 0, key = 0;
    std::memcpy(&a, file.data() + at + 4, sizeof a);
    std::memcpy(&key, file.data() + at + 8, sizeof key);
    if (a == action) keys.push_back(key);
  }
  return keys;
}

std::vector<std::string> Dumps(const std::string& path) {
  std::vector<std::string> dumps;
  const std::string all = testsupport::ReadText(path);
  size_t start = 0;
  for (size_t end; (end = all.find("end\n", start)) != std::string::npos; start = end + 4)
    dumps.push_back(all.substr(start, end - start));
  return dumps;
}

bool Has(const std::string& dump, const std::string& line) { return dump.find("\n" + line + "\n") != std::string::npos; }

class KeyPageWalk : public DemoWalk {
 protected:
  void SetUp() override {
    DemoWalk::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(AssembleSceneStory("24-config.txt", "24:demo_config"));
  }
};

TEST_F(KeyPageWalk, AKeyCapturedOnTheKeyPageOpensTheBacklogAndTheDeletedOneNoLonger) {
  constexpr int kSettings = 16000, kPressD = 19000, kPressH = 21000, kCloseLog = 23000, kNextPage = 25000,
                kSceneEnd = 30500;
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405) + ClickAt(kSettings, 720, 562);
  input += KeyAt(kPressD, 'D') + KeyAt(kPressH, 'H') + RightClickAt(kCloseLog, 400, 300);
  input += ClickAt(kNextPage, 300, 250) + ClickAt(kSceneEnd, 300, 250);
  // The backlog's rows 17 (BackSpace) and 18 (D); H is captured in the box
  // and assigned, the D row deleted.
  const std::string script =
      "page 5;row 1117 17;key 1153 72;dump;press 1120;dump;row 1117 18;press 1154;dump;press 1";
  const std::string log = dir / "dialog.txt";
  const int status = Run(input, "33500 key 0x13\n", "ok,ok,yes",
                         {"KELMAR_DIALOG_SCRIPT=" + script, "KELMAR_DIALOG_LOG=" + log});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const std::vector<std::string> dumps = Dumps(log);
  ASSERT_EQ(dumps.size(), 3u) << "the tray's settings button opened no dialog: " << text;
  // The captured H is bound to nothing yet: the assign button is on.
  EXPECT_TRUE(Has(dumps[0], "edit 1153 on 0 H")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "static 1157 on 0 なし")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "button 1120 on 0 割り当て(&A)")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "row 17 4096\t履歴\tBackSpace")) << dumps[0];
  // Assigned: a row of its own under the command, and now bound.
  EXPECT_TRUE(Has(dumps[1], "row 19 4096\t\tH")) << dumps[1];
  EXPECT_TRUE(Has(dumps[1], "static 1157 on 0 履歴")) << dumps[1];
  EXPECT_TRUE(Has(dumps[1], "button 1120 off 0 割り当て(&A)")) << dumps[1];
  // D deleted: H moved up into its row.
  EXPECT_TRUE(Has(dumps[2], "row 18 4096\t\tH")) << dumps[2];
  EXPECT_EQ(dumps[2].find("\tD\n"), std::string::npos) << dumps[2];

  // In the story: the tray bar stays after D, the backlog covers it after H.
  const auto trayLit = [](const Frame& f) { return CountBright(f, 440, 552, 660, 578); };
  const Frame afterD = FrameOn(kPressD + 1000), afterH = FrameOn(kPressH + 1000),
              closed = FrameOn(kCloseLog + 1000);
  ASSERT_TRUE(afterD.Loaded());
  ASSERT_TRUE(afterH.Loaded());
  EXPECT_GT(trayLit(afterD), 40) << "D still did something (frame " << FrameAt(kPressD + 1000) << ")";
  EXPECT_LT(trayLit(afterH), 20) << "H did not open the backlog (frame " << FrameAt(kPressH + 1000) << ")";
  // The backlog's frame down the left edge, and the page's lines as its history.
  const auto frameEdge = [](const Frame& f) {
    int lit = 0;
    for (int y = 200; y < 400; ++y)
      for (int x = 14; x < 30; ++x) lit += Brightness(f.At(x, y)) > 3 * 0x80;
    return lit;
  };
  EXPECT_GT(frameEdge(afterH), 100) << "no backlog frame";
  EXPECT_GT(CountBright(afterH, 60, 50, 700, 140), 500) << "no history lines in the backlog";
  EXPECT_LT(frameEdge(afterD), 20) << "a backlog frame after D";
  EXPECT_GT(trayLit(closed), 40) << "the backlog did not close (frame " << FrameAt(kCloseLog + 1000) << ")";

  const std::vector<uint32_t> saved = KeysOf(SettingsFile(), kBacklog);
  const std::vector<uint32_t> want = {0x08, 'H'};
  EXPECT_EQ(saved, want) << "the backlog's bindings in KelmarSys.bin";
}

}  // namespace
