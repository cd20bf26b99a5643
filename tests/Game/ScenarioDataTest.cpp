/*
 * Assembles small scenario sources into data files in a temporary folder and reads them back
 * through the game's own loaders, so writer and reader are checked against each other. The fixture
 * writes the files first; a test then opens a scenario, loads the labels or loads the variable
 * information from that folder. Loading labels also builds the scenario name table through a
 * callback. The loaders keep their results in process-wide state, which the fixture releases after
 * each test. The last two tests use the assembler alone, for its error texts and for the example
 * in its readme.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "support/ScenarioWriter.h"
#include "support/TraceCapture.h"

namespace {

// A raw string, so the doubled backslashes reach the assembler as two characters and come out as
// one in the stored name. The indices 19 and 149 are the last cells of the global and the local
// store, which hold 20 and 150.
const char kSource[] = R"(
var rv global 0
var total global 19
var n local 0
var last local 149
file 0 "c:\\game\\scenario\\Start.txt"
*entry key=3
  SetVariable n 1
*second flag=5
  Jump 1:far
file 1 "scenario\\far.txt"
*far id=10
  Return
)";

class ScenarioDataTest : public testing::Test {
 protected:
  // The data folder is set before anything is opened, since the loaders build their paths from it.
  // ASSERT stops a test here when the source does not assemble, with the assembler's message as
  // the reason.
  void SetUp() override {
    m_dir = fixture::MakeTempFolder("data");
    SetScenarioDataFolder(m_dir.c_str());
    std::string error;
    ASSERT_TRUE(scenario_data::AssembleScenario(kSource, &m_data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(m_data, m_dir));
  }
  // The name table, variable names, cursor and live state outlive a test object, so they are
  // dropped here; otherwise the next test would start with this one's data.
  void TearDown() override {
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    fixture::RemoveFolder(m_dir);
  }
  // Gives the load result: 0 for success, 11 in the damaged-file test below. The notify callback
  // has to be set before the load, because it is what builds the name table that
  // GetScenarioNameById and FindScenarioIndexByName read.
  u32 LoadLabels() {
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    return GetLabelDatabase().LoadFile(LabelDatabasePath().c_str());
  }
  std::string m_dir;
  scenario_data::AssembledData m_data;
};

TEST_F(ScenarioDataTest, AssembledFilesOpenAndTheirLabelsResolve) {
  ASSERT_TRUE(CreateLiveSceneState());
  ASSERT_TRUE(OpenScenarioFile(0));
  EXPECT_EQ(GetScenarioFile(), 0);
  ScenarioCursor& c = GetStoryCursor();
  EXPECT_EQ(c.GetScenarioName(), "c:\\game\\scenario\\Start.txt");
  EXPECT_EQ(c.GetCurrentOpcode(), 1);
  u32 t[5];
  // The Jump goes to 1:far. That label is in file 1, carries id=10 and stands before the first
  // command, which gives 1, 10 and 0.
  ASSERT_TRUE(c.GetJumpTarget(0, t));
  EXPECT_EQ(t[0], 1u);
  EXPECT_EQ(t[1], 10u);
  EXPECT_EQ(t[2], 0u);
  // One command, SetVariable, stands before the label and takes 12 bytes.
  EXPECT_EQ(m_data.labelOffsets.at("0:second"), 12u);

  ASSERT_EQ(LoadLabels(), 0u);
  LabelRecord r;
  ASSERT_TRUE(GetLabelByName(&r, 0, "second"));
  EXPECT_EQ(r.offset, 12u);
  // The source gives this label no id; as the second label of its file it comes out as 2.
  EXPECT_EQ(r.labelId, 2u);
  EXPECT_EQ(r.flagIndex, 5u);
  // The record holds only the file-name part, while GetScenarioNameById below gives the path as
  // written in the source.
  EXPECT_STREQ(r.scenarioName, "Start.txt");
  ASSERT_TRUE(GetLabelBySecondKey(&r, 0, 3));
  EXPECT_STREQ(r.labelName, "entry");
  EXPECT_STREQ(GetScenarioNameById(1), "scenario\\far.txt");
  // The source has files 0 and 1 only; a number past them gives an empty string, not null.
  EXPECT_STREQ(GetScenarioNameById(2), "");
  // The search compares the file-name part and ignores ASCII case, so the folder in the stored
  // path does not matter.
  EXPECT_EQ(FindScenarioIndexByName("sTART.TXT"), 0);
  EXPECT_EQ(FindScenarioIndexByName("ｓｔａｒｔ.txt"), -1);  // full-width is another text
  EXPECT_EQ(FindScenarioIndexByName("FAR.txt"), 1);
  EXPECT_EQ(FindScenarioIndexByName("none.txt"), -1);
  EXPECT_EQ(FindScenarioIndexByName(nullptr), -1);
}

TEST_F(ScenarioDataTest, ScenarioNamesCompareIgnoringFullWidthCase) {
  // The assembler reads UTF-8, so this source is written as such.
  const char8_t source[] = u8"file 0 \"dir\\\\ｆｕｌｌ表.txt\"\n*a\nNop\n";
  std::string error;
  ASSERT_TRUE(scenario_data::AssembleScenario(reinterpret_cast<const char*>(source), &m_data, &error)) << error;
  ASSERT_TRUE(scenario_data::WriteAssembled(m_data, m_dir));
  ASSERT_EQ(LoadLabels(), 0u);
  EXPECT_EQ(FindScenarioIndexByName("ＦＵＬＬ表.TXT"), 0);
  EXPECT_EQ(FindScenarioIndexByName("FULL表.txt"), -1);
  // "表" ends in the byte of '\\': the file-name part is still found by character.
  EXPECT_STREQ(GetLabelDatabase().FindByName(0, "a")->scenarioName, "ｆｕｌｌ表.txt");
}

TEST_F(ScenarioDataTest, FailedOpenReportsBrokenData) {
  ASSERT_TRUE(CreateLiveSceneState());
  // The capture has to exist before the open, as the failure is reported during the call. File
  // number 7 appears in the report as four digits.
  fixture::TraceCapture t;
  EXPECT_FALSE(OpenScenarioFile(7));
  EXPECT_EQ(GetScenarioFile(), -1);
  EXPECT_NE(t.Text().find("0007.cd"), std::string::npos);
}

TEST_F(ScenarioDataTest, AScenarioNumberWithoutAFileHasNoNameButADamagedFileFailsTheLoad) {
  // The numbers need not all be used: the missing file's entry is empty.
  fixture::RemoveFolder(m_dir + "CDFiles/0001.cd");
  ASSERT_EQ(LoadLabels(), 0u);
  EXPECT_STREQ(GetScenarioNameById(1), "");
  EXPECT_STRNE(GetScenarioNameById(0), "");
  // A file that is there but cannot be read as a scenario fails the load.
  fixture::WriteBytes(m_dir + "CDFiles/0001.cd", fixture::Bytes(8, 0x11));
  std::vector<std::string> texts;
  // A lambda that captures nothing converts to a plain function pointer, so the address of the
  // vector travels through the user value.
  GetLabelDatabase().SetMessageCallback(
      [](u32, const char* text, uintptr_t user) -> u32 {
        reinterpret_cast<std::vector<std::string>*>(user)->push_back(text);
        return 0;
      },
      reinterpret_cast<uintptr_t>(&texts));
  EXPECT_EQ(LoadLabels(), 11u);
  // The database outlives this test body and texts does not, so the callback is taken out before
  // the vector goes.
  GetLabelDatabase().SetMessageCallback(nullptr, 0);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find("code=0x00000001"), std::string::npos);
  EXPECT_STREQ(GetScenarioNameById(0), "");  // kind 2 freed the table
}

TEST_F(ScenarioDataTest, VariableInformationNamesBothStores) {
  ASSERT_TRUE(LoadVariableInformation());
  EXPECT_EQ(GlobalVariables().GetCount(), 20u);
  EXPECT_EQ(LocalVariables().GetCount(), 150u);
  *FindScenarioVariable("total") = 4;
  EXPECT_EQ(*GetScenarioVariable(19), 4u);
  *FindScenarioVariable("last") = 6;
  // Bit 15 selects the local store and the lower bits give the cell, so 0x8000 | 149 is the cell
  // named "last".
  EXPECT_EQ(*GetScenarioVariable(0x8000u | 149), 6u);
  *GetScenarioVariable(0x8000u) = 8;  // bit 15 alone: local cell 0
  EXPECT_EQ(*FindScenarioVariable("n"), 8u);
  *GetScenarioVariable(5) = 9;
  EXPECT_EQ(*GlobalVariables().At(5), 9u);
  // Cell 150 is one past the local store: the answer is null, not a neighbouring cell.
  EXPECT_EQ(GetScenarioVariable(0x8000u | 150), nullptr);
  EXPECT_EQ(FindScenarioVariable("none"), nullptr);
}

TEST_F(ScenarioDataTest, VariableInformationRefusals) {
  struct Case {
    const char* what;
    fixture::Bytes bytes;
  };
  std::vector<fixture::VariableShape> globals;
  for (u16 i = 0; i < 21; ++i) globals.push_back({i, "g" + std::to_string(i)});
  std::vector<fixture::VariableShape> locals;
  for (u16 i = 0; i < 151; ++i) locals.push_back({static_cast<u16>(0x8000 | i), "l" + std::to_string(i)});
  fixture::Bytes flipped = fixture::BuildVariableInfo({{0, "rv"}});
  // One flipped bit in an otherwise valid file is enough for a refusal.
  flipped[10] ^= 1;
  const std::vector<Case> cases = {
      {"21 globals", fixture::BuildVariableInfo(globals)},
      {"151 locals", fixture::BuildVariableInfo(locals)},
      {"other run key", fixture::BuildVariableInfo({{0, "rv"}}, "other")},
      {"changed byte", flipped},
      {"same name twice", fixture::BuildVariableInfo({{0, "rv"}, {1, "rv"}})},
      {"name of 65 bytes", fixture::BuildVariableInfo({{0, std::string(65, 'x')}})},
      {"index past the store", fixture::BuildVariableInfo({{20, "x"}})},
  };
  // Each case overwrites the same file, so the loads differ only in its bytes. The message text is
  // checked for two of them, the refusal for all.
  for (const auto& c : cases) {
    fixture::WriteBytes(m_dir + "CDFiles/1.cd", c.bytes);
    fixture::TraceCapture t;
    EXPECT_FALSE(LoadVariableInformation()) << c.what;
    const std::string what = c.what;
    if (what == "21 globals") {
      EXPECT_TRUE(t.Contains(u8"グローバルシナリオ変数の個数が規定値を超えています。"));
    }
    if (what == "other run key") {
      EXPECT_TRUE(t.Contains(u8"変数情報をロードできませんでした。"));
    }
  }
  globals.pop_back();  // twenty globals are allowed
  fixture::WriteBytes(m_dir + "CDFiles/1.cd", fixture::BuildVariableInfo(globals));
  EXPECT_TRUE(LoadVariableInformation());
}

// Each source has a single mistake, and the line number counts from 1. A label with nothing after
// it is reported at the label's own line.
TEST(ScenarioAssembler, ReportsItsErrorsByLine) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"SetVariable x 1", "line 1: commands before the first file line"},
      {"file 0\nSetVariable x 1", "line 2: unknown variable x"},
      {"file 0\n*a\n*a\nNop", "line 3: bad or repeated label a"},
      {"file 0\nJump nowhere", "line 2: unknown target 0:nowhere"},
      {"file 0\nFrobnicate", "line 2: unknown command Frobnicate"},
      {"file 0\n*end", "line 2: label without a command after it"},
      {"file 0\nWait 10 maybe", "line 2: Wait takes ms [skippable]"},
  };
  for (const auto& c : cases) {
    scenario_data::AssembledData d;
    std::string error;
    EXPECT_FALSE(scenario_data::AssembleScenario(c.source, &d, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(ScenarioAssembler, TheDocumentedExampleAssembles) {
  const std::string readme = std::string(KELMAR_SOURCE_DIR) + "/tools/scenasm/README.md";
  std::ifstream in(readme);
  ASSERT_TRUE(in) << readme;
  std::string line, source;
  bool inExample = false;
  // Takes the lines indented by four spaces after the "Example:" line and strips the indent. Other
  // lines are skipped, so blank lines and prose in between do not end the example.
  while (std::getline(in, line)) {
    if (line == "Example:") inExample = true;
    else if (inExample && line.rfind("    ", 0) == 0) source += line.substr(4) + "\n";
  }
  scenario_data::AssembledData d;
  std::string error;
  ASSERT_TRUE(scenario_data::AssembleScenario(source, &d, &error)) << error;
  EXPECT_EQ(d.files.size(), 4u);  // two scenario files, 0.cd and 1.cd
  EXPECT_EQ(d.labelOffsets.at("1:count"), 0u);
}

}  // namespace
