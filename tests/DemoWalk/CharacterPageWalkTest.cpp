// The walk of the settings dialog's character page on the shared walk's
// install: Haru speaks the same voiced line on two pages of scene 25; between
// them the tray's settings button opens the dialog, whose character page
// picks her voice's category, gives it a red colour (the headless colour
// answer) and a quarter of the voice volume, and OK keeps them. The second
// page is typed in red, its voice plays quieter, and the settings file holds
// both.
#include <cstring>
#include <string>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

class CharacterPageWalk : public SceneWalk {
 protected:
  CharacterPageWalk() : SceneWalk("25-chara.txt", "25:demo_chara") {}
};

// Haru's voices are character 1's: the category of the list's sixth row.
constexpr int kHaruCategory = 1, kHaruRow = 5;
constexpr uint32_t kRed = 0xFF2020;

TEST_F(CharacterPageWalk, TheNextLineOfTheSpeakerIsTypedInHerNewColourAndHerVoiceIsQuieter) {
  constexpr int kSettings = 16000, kNextPage = 20000, kSceneEnd = 26000;
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  input += ClickAt(kSettings, 720, 562);
  input += ClickAt(kNextPage, 300, 250) + ClickAt(kSceneEnd, 300, 250);
  const std::string log = dir / "dialog.txt";
  const std::string script = "page 14;row 1266 " + std::to_string(kHaruRow) + ";press 1267;slide 1028 64;dump;press 1";
  const int status = Run(input, "29000 key 0x13\n", "ok,ok,yes",
                         {"KELMAR_DIALOG_SCRIPT=" + script, "KELMAR_DIALOG_LOG=" + log,
                          "KELMAR_COLOUR_ANSWERS=FF2020"});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const std::string dialog = testsupport::ReadText(log);
  // The chooser started at the category's colour; the row shows the new one and the volume.
  EXPECT_NE(dialog.find("colour E0E0FF -> FF2020\n"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\nrow 5 1\t【男性】\t@FF2020\t64\n"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\nlist 1266 on 5 \n"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\nbutton 1267 on 0 color(&F) @FF2020\n"), std::string::npos) << dialog;

  // The text: not red on the first page, red on the second.
  const int redBefore = CountNear(FrameOn(kSettings - 500), 80, 70, 720, 180, kRed, 40);
  const int redAfter = CountNear(FrameOn(kSceneEnd - 500), 80, 70, 720, 180, kRed, 40);
  EXPECT_LT(redBefore, 5);
  EXPECT_GT(redAfter, 100) << "the second page was not typed in the chosen colour";
  // The same voice, quieter on the second page.
  const std::vector<uint8_t> audio = Audio();
  ASSERT_GT(WavSeconds(audio), kSceneEnd / 1000.0);
  const int first = WavPeak(audio, 11.0, kSettings / 1000.0);
  const int second = WavPeak(audio, kNextPage / 1000.0, kSceneEnd / 1000.0);
  EXPECT_GT(first, 1000);
  EXPECT_GT(second, 50) << "the voice still plays";
  EXPECT_LT(second, first * 6 / 10);

  // The settings file: the category's colour (0x00BBGGRR) and its voice volume.
  const std::vector<uint8_t> file = SettingsFile();
  ASSERT_GT(file.size(), 128u);
  uint32_t colour = 0;
  int16_t volume = 0;
  std::memcpy(&colour, file.data() + 100 + 4 * kHaruCategory, sizeof colour);
  std::memcpy(&volume, file.data() + 65 + 2 * kHaruCategory, sizeof volume);
  EXPECT_EQ(colour, 0x002020FFu);
  EXPECT_EQ(volume, 64);
}

}  // namespace
