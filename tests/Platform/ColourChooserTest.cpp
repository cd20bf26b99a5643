// The headless colour chooser: scripted answers are used in order, a cancel,
// a malformed entry and a list that ran out all cancel without touching the
// caller's colour, and every chooser leaves its line in the dialog log.
#include "Platform/ColourChooser.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace {

TEST(ColourChooserTest, AnswersComeInOrderAndEveryChooserIsLogged) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  const std::string log = dir / "dialog.log";
  env.Set("KELMAR_DIALOG_LOG", log);
  plat::SetColourAnswers("FF8000|!cancel|12345G|00ff7f");
  const uint32_t custom[plat::kCustomColourCount] = {};
  struct Case {
    uint32_t initial;
    bool chosen;
    uint32_t colour;  // what the caller holds after
  };
  const Case cases[] = {
      {0x00112233, true, 0x000080FF},   // RRGGBB answers become 0x00BBGGRR
      {0x000080FF, false, 0x000080FF},  // cancelled
      {0x000080FF, false, 0x000080FF},  // not a colour
      {0x000080FF, true, 0x007FFF00},
      {0x007FFF00, false, 0x007FFF00},  // the list ran out
  };
  const int before = plat::GetColourChooserCount();
  uint32_t colour = 0x00112233;
  for (const Case& c : cases) {
    EXPECT_EQ(plat::ChooseColour(nullptr, c.initial, custom, &colour), c.chosen) << std::hex << c.initial;
    EXPECT_EQ(colour, c.colour);
  }
  EXPECT_EQ(plat::GetColourChooserCount() - before, 5);
  EXPECT_EQ(testsupport::ReadText(log),
            "colour 332211 -> FF8000\ncolour FF8000 -> cancel\ncolour FF8000 -> cancel\n"
            "colour FF8000 -> 00FF7F\ncolour 00FF7F -> cancel\n");
  plat::SetColourAnswers("");
}

}  // namespace
