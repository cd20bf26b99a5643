// The scenario assembler writes what the fixture writers, built separately
// from the format descriptions, write for the same content.
#include "LibCompile/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ScenarioWriter.h"

namespace {

TEST(ScenarioAssembler, WritesTheFilesTheFormatDescribes) {
  const char* source = R"(
var rv global 0
var n local 3
file 0 "a.txt"
*entry key=3
  Nop
*second id=7 flag=5
  SetVariable n 9
  Wait 500 skippable
  Return
file 2
*far
  Jump 0:second
  Jump 0:second
  Call far
)";
  scenario_data::AssembledData data;
  std::string error;
  ASSERT_TRUE(scenario_data::AssembleScenario(source, &data, &error)) << error;
  ASSERT_EQ(data.files.size(), 4u);

  fixture::ScenarioImage first;
  first.fileNumber = 0;
  first.name = "a.txt";
  for (int i = 0; i < 16; ++i) first.contentId[i] = static_cast<u8>(i);
  first.AddCommand(0, 0, 0);
  first.AddCommand(1, 0x8003, 9);
  first.AddCommand(110, 0, 500 | 0x10000);
  first.AddCommand(35, 0, 0);
  EXPECT_EQ(data.files["CDFiles/0000.cd"], first.Build());

  fixture::ScenarioImage third;
  third.fileNumber = 2;
  for (int i = 0; i < 16; ++i) third.contentId[i] = static_cast<u8>(62 + i);
  third.AddJump(0, 7, 12);  // one entry for both jumps to the same target
  third.AddJump(2, 1, 0);
  third.AddCommand(21, 0, 0);
  third.AddCommand(21, 0, 0);
  third.AddCommand(34, 1, 0);
  EXPECT_EQ(data.files["CDFiles/0002.cd"], third.Build());

  // Groups 0 to the highest file number, in name order within a group.
  const fixture::Bytes labels = fixture::BuildLabelDatabase(
      {{{"entry", 0, 3, 1, 0xFFFFFFFFu}, {"second", 12, 0, 7, 5}}, {}, {{"far", 0, 0, 1, 0xFFFFFFFFu}}});
  EXPECT_EQ(data.files["CDFiles/0.cd"], labels);
  EXPECT_EQ(data.files["CDFiles/1.cd"], fixture::BuildVariableInfo({{0, "rv"}, {0x8003, "n"}}));
  EXPECT_EQ(data.labelOffsets["0:second"], 12u);
}

}  // namespace
