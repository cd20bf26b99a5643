// The walk of the settings dialog "環境設定" on the shared walk's install,
// through the headless dialog script: opened from the title three times
// (edits cancelled; edits on every page, the sound page's reset and its
// edits again kept with OK; reopened on the last page, the kept values shown), and from the story's tray, where the music
// slider silences the playing music at once, the text page slows the typing
// and OK keeps both, or the key page binds the backlog to a captured key.
// The settings file written at quit holds the values.
#include <cstdio>
#include <cstring>
#include <string>

#include "DemoWalk.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"

namespace {

// Volume i of the record (the record's fields follow the file's 10-byte head).
int32_t VolumeIn(const std::vector<uint8_t>& file, int i) {
  int32_t v = -1;
  const size_t offset = 10 + 31 + 4 * static_cast<size_t>(i);
  if (offset + sizeof v <= file.size()) std::memcpy(&v, file.data() + offset, sizeof v);
  return v;
}

// The dumps of the dialog log, in order.
std::vector<std::string> Dumps(const std::string& path) {
  std::vector<std::string> dumps;
  const std::string all = testsupport::ReadText(path);
  size_t start = 0;
  for (size_t end; (end = all.find("end\n", start)) != std::string::npos; start = end + 4)
    dumps.push_back(all.substr(start, end - start));
  return dumps;
}

bool Has(const std::string& dump, const std::string& line) { return dump.find("\n" + line + "\n") != std::string::npos; }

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

TEST_F(DemoWalk, SettingsDialogFromTheTitleCancelsResetsAndKeeps) {
  // The title's menu; its settings button three times; the quit.
  const std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 521) + ClickAt(13000, 710, 521) +
                            ClickAt(15000, 710, 521);
  const std::string script =
      // First run: edits, then cancel.
      "slide 1026 0;slide 1028 155;check 1059 0;dump;press 2;"
      // Second: the values as before; edits; the page reset; the edits again; OK.
      "dump;slide 1026 0;slide 1027 205;slide 1031 5;check 1061 0;press 1119;dump;"
      "slide 1026 0;slide 1027 205;slide 1031 5;check 1061 0;"
      // The other pages: right click shows the menu, the wheel at its right
      // end, no title question, 60 fps, no save previews; the information page.
      "page 8;check 1002 1;slide 1091 9;paint 1279 " + (dir / "cursor0.png") + ";paint 1280 " +
      (dir / "cursor1.png") + ";paint 1281 " + (dir / "cursor2.png") + ";paint 1282 " + (dir / "cursor3.png") +
      ";page 6;check 1058 0;page 13;check 1119 1;page 3;check 1116 0;"
      "page 11;activate 0;dump;activate 1;press 1;"
      // Third: it opens on the information page; what OK kept.
      "dump;page 1;dump;page 8;dump;page 6;dump;page 13;dump;page 3;dump;press 2";
  const std::string log = dir / "dialog.txt";
  const int status = Run(input, "18000 key 0x13\n", "ok,ok,yes,yes",
                         {"KELMAR_DIALOG_SCRIPT=" + script, "KELMAR_DIALOG_LOG=" + log});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const std::vector<std::string> dumps = Dumps(log);
  ASSERT_EQ(dumps.size(), 10u) << testsupport::ReadText(log) << text;
  // The first run's edits on the page: music 255 at the top, voices 100, music off.
  EXPECT_TRUE(Has(dumps[0], "static 1164 on 0 255")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "static 1166 on 0 100")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "check 1059 on 0 再生(&1)")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "tree 1142 on 1 ")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "static 1144 on 0 サウンド")) << dumps[0];
  EXPECT_TRUE(Has(dumps[0], "font 1144 ＭＳ ゴシック 16 700")) << "the path's bold font: " << dumps[0];
  // Cancelled: the second run opens on the values from before the first.
  const std::string opened = dumps[1];
  EXPECT_FALSE(Has(opened, "static 1164 on 0 255")) << opened;
  EXPECT_TRUE(Has(opened, "check 1059 on 1 再生(&1)")) << opened;
  // The page reset put the defaults back into the page.
  const std::string reset = dumps[2];
  for (const char* id : {"1164", "1165", "1166"}) {
    const size_t a = opened.find(std::string("\nstatic ") + id + " "), b = reset.find(std::string("\nstatic ") + id + " ");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(opened.substr(a, opened.find('\n', a + 1) - a), reset.substr(b, reset.find('\n', b + 1) - b)) << id;
  }
  EXPECT_TRUE(Has(reset, "check 1061 on 1 再生(&3)")) << reset;
  // The information page: no defaults to reset, the game's folders.
  EXPECT_TRUE(Has(dumps[3], "button 1119 off 0 現在のページを初期化(&U)")) << dumps[3];
  EXPECT_NE(dumps[3].find("\nstatic 1174 on 0 ケルマール"), std::string::npos) << dumps[3];
  // The dialog is active while it runs, until another window takes over.
  EXPECT_TRUE(Has(dumps[0], "active 1")) << dumps[0];
  EXPECT_TRUE(Has(dumps[3], "active 0")) << dumps[3];
  EXPECT_TRUE(Has(dumps[4], "active 1")) << dumps[4];
  // Reopened on the page it closed on.
  EXPECT_TRUE(Has(dumps[4], "tree 1142 on 11 ")) << dumps[4];
  // The first OK told the system to keep running, the display left to idle
  // (the demo's settings do not keep it on); the cancel told it nothing.
  EXPECT_TRUE(Has(dumps[3], "execution state 0 display off")) << dumps[3];
  EXPECT_TRUE(Has(dumps[4], "execution state 1 display off")) << dumps[4];
  // OK kept the edits: the third run shows them.
  const std::string kept = dumps[5];
  EXPECT_TRUE(Has(kept, "static 1164 on 0 255")) << kept;
  EXPECT_TRUE(Has(kept, "static 1165 on 0 50")) << kept;
  EXPECT_TRUE(Has(kept, "static 1170 on 0 1.0 秒")) << kept;
  EXPECT_TRUE(Has(kept, "check 1061 on 0 再生(&3)")) << kept;
  EXPECT_TRUE(Has(dumps[6], "radio 1002 on 1 メニュー表示(&M)")) << dumps[6];
  EXPECT_TRUE(Has(dumps[6], "radio 1001 on 0 オプション画面表示(&S)")) << dumps[6];
  EXPECT_TRUE(Has(dumps[6], "slider 1091 on 9 ")) << dumps[6];
  // The mouse page's cursor pictures: a 32 x 32 frame in the button-shadow
  // colour, the system arrow for kinds 0 and 1, the first frames of the two
  // demo cursors (a white and a yellow wedge) for kinds 2 and 3.
  for (int kind = 0; kind < 4; ++kind) {
    const Frame p = ReadFrame(dir / ("cursor" + std::to_string(kind) + ".png"));
    ASSERT_EQ(p.width, 33) << kind;
    ASSERT_EQ(p.height, 33) << kind;
    EXPECT_EQ(p.At(31, 0), 0xA0A0A0u) << kind;
    EXPECT_EQ(p.At(31, 31), 0xA0A0A0u) << kind;
    EXPECT_EQ(p.At(20, 31), 0xA0A0A0u) << kind;
    EXPECT_EQ(p.At(32, 32), 0xF0F0F0u) << kind << ": outside the frame";
    EXPECT_EQ(p.At(12, 20), 0xF0F0F0u) << kind << ": beside the cursor";
    const uint32_t wedge = kind == 2 ? 0xFFFFFFu : kind == 3 ? 0xFFE080u : 0xF0F0F0u;
    EXPECT_EQ(p.At(5, 20), wedge) << kind;
    EXPECT_EQ(p.At(0, 31), kind >= 2 ? wedge : 0xA0A0A0u) << kind;
    if (kind < 2) {
      EXPECT_EQ(p.At(0, 0), 0x000000u) << kind << ": the arrow's outline";
      EXPECT_EQ(p.At(1, 2), 0xFFFFFFu) << kind << ": the arrow's inside";
    }
  }
  EXPECT_TRUE(Has(dumps[7], "check 1058 on 0 タイトルに戻る確認(&8)")) << dumps[7];
  // The hidden controls hold their values: the chapter-history question on,
  // so the automatic choices (moving to the chapter) and their notice are off.
  EXPECT_TRUE(Has(dumps[7], "check 1061 on 1 チャプタ履歴の上書き確認(&5)")) << dumps[7];
  EXPECT_TRUE(Has(dumps[7], "radio 1152 off 0 自動的に上書き(&6)")) << dumps[7];
  EXPECT_TRUE(Has(dumps[7], "radio 1153 off 1 自動的にチャプタ移動(&6)")) << dumps[7];
  EXPECT_TRUE(Has(dumps[7], "check 1062 off 1 通知を表示(&7)")) << dumps[7];
  EXPECT_TRUE(Has(dumps[7], "check 1051 on 1 クイックセーブ確認(&4)")) << dumps[7];
  EXPECT_TRUE(Has(dumps[8], "check 1094 on 1 効果アニメーションを使用(&A)")) << dumps[8];
  EXPECT_TRUE(Has(dumps[8], "radio 1119 on 1 60 fps(&6)")) << dumps[8];
  EXPECT_TRUE(Has(dumps[9], "check 1116 on 0 セーブファイルのプレビューを表示(&P)")) << dumps[9];
  // The reset asked first.
  const auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  bool asked = false;
  for (const auto& box : boxes) asked = asked || box.text == "現在のページの設定を初期状態に戻します。\nよろしいですか？";
  EXPECT_TRUE(asked);
  // The file written at quit holds them.
  const std::vector<uint8_t> file = SettingsFile();
  EXPECT_EQ(VolumeIn(file, 0), 255);
  EXPECT_EQ(VolumeIn(file, 1), 50);
}

class SettingsDialogStoryWalk : public SceneWalk {
 protected:
  SettingsDialogStoryWalk() : SceneWalk("24-config.txt", "24:demo_config") {}
};

TEST_F(SettingsDialogStoryWalk, TheTraysSettingsButtonSilencesTheMusicSlowsTheTextAndOkKeepsThem) {
  constexpr int kSettings = 16000, kNextPage = 23000, kSceneEnd = 28500;
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  input += ClickAt(kSettings, 720, 562);
  input += ClickAt(kNextPage, 300, 250) + ClickAt(kSceneEnd, 300, 250);
  const std::string log = dir / "dialog.txt";
  const int status = Run(input, "31500 key 0x13\n", "ok,ok,yes",
                         {"KELMAR_DIALOG_SCRIPT=slide 1026 255;dump;page 2;slide 1034 10;wait 500;dump;press 1",
                          "KELMAR_DIALOG_LOG=" + log});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const std::vector<std::string> dumps = Dumps(log);
  ASSERT_EQ(dumps.size(), 2u) << "the tray's settings button opened no dialog: " << text;
  EXPECT_TRUE(Has(dumps[0], "static 1164 on 0 0")) << dumps[0];
  // The text page: the speed slider at 100 ms, the preview typing (not all 30 squares in 0.5 s).
  EXPECT_TRUE(Has(dumps[1], "slider 1034 on 10 ")) << dumps[1];
  EXPECT_TRUE(Has(dumps[1], "static 1144 on 0 テキスト")) << dumps[1];
  EXPECT_NE(dumps[1].find("\nstatic 1121 on 0 ■■"), std::string::npos) << dumps[1];
  EXPECT_EQ(dumps[1].find("■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■"), std::string::npos) << dumps[1];
  // The second page types at 100 ms a character: 1.5 s after the click it is
  // still far from done (at the default 20 ms it would be complete).
  const int early = CountBright(FrameOn(kNextPage + 1500), 80, 70, 720, 180);
  const int done = CountBright(FrameOn(kSceneEnd - 100), 80, 70, 720, 180);
  EXPECT_GT(done, 300);
  EXPECT_LT(early, done * 3 / 4) << "the second page typed at the old speed";
  // The music: heard before the dialog, silent after it.
  const std::vector<uint8_t> audio = Audio();
  ASSERT_GT(WavSeconds(audio), kSceneEnd / 1000.0);
  EXPECT_GT(WavPeak(audio, (kSettings - 1500) / 1000.0, kSettings / 1000.0), 1000);
  EXPECT_LT(WavPeak(audio, (kSettings + 1000) / 1000.0, (kSceneEnd - 500) / 1000.0), 50);
  const std::vector<uint8_t> file = SettingsFile();
  EXPECT_EQ(VolumeIn(file, 0), 0);
  uint32_t speed = 0;
  ASSERT_GT(file.size(), 10u + 78 + 4);
  std::memcpy(&speed, file.data() + 10 + 78, sizeof speed);
  EXPECT_EQ(speed, 100u);
}

// The key page from the tray: the backlog's row takes H captured in the key
// box, its D binding is deleted, a held pad button is captured and assigned
// too, and OK keeps them. Back in the story D does nothing, H and the pad
// button open the backlog; the settings file holds the new bindings.
TEST_F(SettingsDialogStoryWalk, KeysCapturedOnTheKeyPageOpenTheBacklogAndTheDeletedOneNoLonger) {
  constexpr uint32_t kBacklog = 0x1000;
  constexpr int kSettings = 16000, kPressD = 19000, kPressH = 21000, kCloseLog = 23000, kPressPad = 25000,
                kClosePadLog = 27000, kNextPage = 29000, kSceneEnd = 34500;
  std::string input = "0 pad 1 attach stick\n" + ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405) +
                      ClickAt(kSettings, 720, 562);
  input += std::to_string(kPressD) + " key down 68\n+50 key up 68\n" + std::to_string(kPressH) +
           " key down 72\n+50 key up 72\n" + RightClickAt(kCloseLog, 400, 300);
  input += std::to_string(kPressPad) + " pad 1 button 9 down\n+100 pad 1 button 9 up\n" +
           RightClickAt(kClosePadLog, 400, 300);
  input += ClickAt(kNextPage, 300, 250) + ClickAt(kSceneEnd, 300, 250);
  // The backlog's rows 17 (BackSpace) and 18 (D); H is captured in the box
  // and assigned, the D row deleted; then pad 1's tenth button is held in the
  // box and assigned.
  const std::string script =
      "page 5;row 1117 17;key 1153 72;dump;press 1120;dump;row 1117 18;press 1154;dump;"
      "focus 1153 1;pad 1 9 1;wait 150;pad 1 9 0;dump;press 1120;press 1";
  const std::string log = dir / "dialog.txt";
  const int status = Run(input, "37500 key 0x13\n", "ok,ok,yes",
                         {"KELMAR_DIALOG_SCRIPT=" + script, "KELMAR_DIALOG_LOG=" + log});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const std::vector<std::string> dumps = Dumps(log);
  ASSERT_EQ(dumps.size(), 4u) << "the tray's settings button opened no dialog: " << text;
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
  // The held pad button, named in the box.
  EXPECT_TRUE(Has(dumps[3], "edit 1153 on 0 GamePad 1 - Button 10")) << dumps[3];
  EXPECT_TRUE(Has(dumps[3], "button 1120 on 0 割り当て(&A)")) << dumps[3];
  // Pad 1's handles: the start-up's, the game's and the key page's; only the
  // key page's captures, the game's is let go while the dialog runs.
  EXPECT_TRUE(Has(dumps[3], "pad 1 handles 3 acquired 1")) << dumps[3];

  // In the story: the tray bar stays after D, the backlog covers it after H
  // and after the pad button.
  const auto trayLit = [](const Frame& f) { return CountBright(f, 440, 552, 660, 578); };
  // The backlog's frame down the left edge.
  const auto frameEdge = [](const Frame& f) {
    int lit = 0;
    for (int y = 200; y < 400; ++y)
      for (int x = 14; x < 30; ++x) lit += Brightness(f.At(x, y)) > 3 * 0x80;
    return lit;
  };
  // The pad button held in the key box reached the dialog only: the game's
  // pads were let go meanwhile, so no buffered press opens the backlog after it.
  const Frame afterDialog = FrameOn(kSettings + 1500);
  ASSERT_TRUE(afterDialog.Loaded());
  EXPECT_GT(trayLit(afterDialog), 40) << "a press made in the dialog reached the game";
  EXPECT_LT(frameEdge(afterDialog), 20) << "a backlog frame right after the dialog";
  const Frame afterD = FrameOn(kPressD + 1000), afterH = FrameOn(kPressH + 1000), afterPad = FrameOn(kPressPad + 1000);
  ASSERT_TRUE(afterD.Loaded());
  EXPECT_GT(trayLit(afterD), 40) << "D still did something (frame " << FrameAt(kPressD + 1000) << ")";
  EXPECT_LT(frameEdge(afterD), 20) << "a backlog frame after D";
  for (const Frame* f : {&afterH, &afterPad}) {
    ASSERT_TRUE(f->Loaded());
    EXPECT_LT(trayLit(*f), 20) << "the backlog did not open (frame " << (f == &afterH ? "after H" : "after the pad") << ")";
    EXPECT_GT(frameEdge(*f), 100) << "no backlog frame";
    EXPECT_GT(CountBright(*f, 60, 50, 700, 140), 500) << "no history lines in the backlog";
  }
  EXPECT_GT(trayLit(FrameOn(kClosePadLog + 1000)), 40) << "the backlog did not close";

  const std::vector<uint32_t> saved = KeysOf(SettingsFile(), kBacklog);
  const std::vector<uint32_t> want = {0x08, 'H', 0x10D};
  EXPECT_EQ(saved, want) << "the backlog's bindings in KelmarSys.bin";
}

}  // namespace
