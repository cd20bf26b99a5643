// The chapter commands over the live save state, run as assembled scripts
// through the scenario task: a chapter begun, recorded, ended with its jump,
// a point and a clear; the script errors of the wrong order; replays that
// only pass; and the title taken from a label name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/FrameClock.h"
#include "Game/SaveControl/ChapterHistory.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/ScriptChapterCommands.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "Game/Scenario/VariableInformation.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGame/InputPlus.h"
#include "SaveFixture.h"
#include "support/SaveFileWriter.h"
#include "support/TempDir.h"
#include "support/TraceCapture.h"

namespace {

// Label 10 names the chapter; the label of key 20 is the begin command's
// second label, that of key 21 where ChapterEnd goes on.
constexpr char kLabels[] =
    "*c1?First|extra id=10 flag=3\nNop\n"
    "*c1end id=11 key=20 flag=4\nNop\n";

class ChapterCommandTest : public SaveWorld {
 protected:
  void TearDown() override {
    controler.ReleaseAll();
    GetLabelDatabase().Free();
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    GetStoryCursor().Reset();
    SaveWorld::TearDown();
  }

  void Start(const std::string& body) {
    std::string error;
    const std::string source = "var rv global 0\nvar mark global 1\nfile 0 \"t.txt\"\n*start id=1\n" + body +
                               "\nSetVariable mark 1\nIdle105\n" + kLabels;
    ASSERT_TRUE(scenario_data::AssembleScenario(source, &m_data, &error)) << error;
    // A folder of each run's own: the story keeps the files it opened by name.
    const std::string folder = dir.Path() + "/run" + std::to_string(++m_runs);
    testsupport::MakeDirs(folder);
    ASSERT_TRUE(scenario_data::WriteAssembled(m_data, folder));
    SetScenarioDataFolder(folder.c_str());
    ASSERT_TRUE(LoadVariableInformation());
    ASSERT_TRUE(SyncSavedVariableTables());
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    SetScenarioFile(0);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    ASSERT_TRUE(Step());
  }
  bool Step() {
    GetFrameClock().SetFrameTime(33);
    GetFrameClock().clampedElapsed = 33;
    const bool ok = Frame();
    g_InputPlus().EndFrame();
    return ok;
  }
  // The frame after which mark is set; 0 within the limit, -1 on a failed frame.
  int FrameOfMark(int limit = 6) {
    for (int f = 1; f <= limit; ++f) {
      if (!Step()) return -1;
      if (Var("mark")) return f;
    }
    return 0;
  }
  static u32 Var(const char* name) { return *FindScenarioVariable(name); }
  static std::string ChapterText() {
    char text[kChapterTextSize];
    GetChapterText(text);
    return text;
  }

  scenario_data::AssembledData m_data;
  u32 m_runs = 0;
};

TEST_F(ChapterCommandTest, ABegunChapterIsRecordedEndedWithItsJumpPassedAndCleared) {
  Start("opblock 54 0 u32:10 u32:20\nSetVariable rv 1\n"
        "opblock 55 0 u32:10 u32:21\nSetVariable rv 99\n"
        "*after id=12 key=21\nAddVariable rv 1\n"
        "opblock 56 0 u32:10 u32:20\nop 57 0 0");
  ASSERT_GT(FrameOfMark(), 0);
  // The end went on at its second label: the command after ChapterEnd never ran.
  EXPECT_EQ(Var("rv"), 2u);
  EXPECT_TRUE(PassedLabelFlags().IsRead(0, 3));
  EXPECT_FALSE(PassedLabelFlags().IsRead(0, 4));
  EXPECT_EQ(GetChapterState(), 0xFFFFFFFFu);
  EXPECT_EQ(ChapterText(), "");  // the point cleared it
  EXPECT_EQ(GetLocalSaveHeader().chapterStart[0], 0xFFFFFFFFu);
  EXPECT_EQ(GetLiveChapterHistory()->GetCount(), 0u);  // and the clear emptied the history
  char title[kSceneTitleLength + 1];
  ASSERT_TRUE(GetSceneTitle(title));
  EXPECT_STREQ(title, "First");
}

TEST_F(ChapterCommandTest, TheBeginStoresTheSceneStateInTheChapterHistory) {
  Start("SetVariable rv 7\nopblock 54 0 u32:10 u32:20");
  ASSERT_GT(FrameOfMark(), 0);
  EXPECT_EQ(GetChapterState(), 20u);
  EXPECT_EQ(ChapterText(), "First");
  EXPECT_EQ(GetLocalSaveHeader().chapterStart[0], 0u);
  EXPECT_EQ(GetLocalSaveHeader().chapterStart[1], 10u);
  ASSERT_EQ(GetLiveChapterHistory()->GetCount(), 1u);
  EXPECT_STREQ(GetLiveChapterHistory()->EntryAt(0)->header.chapterText, "First");
  EXPECT_NE(GetLiveChapterHistory()->EntryAt(0)->header.saveTime, 0u);
}

TEST_F(ChapterCommandTest, CommandsInTheWrongOrderFailWithTheChaptersNamed) {
  const struct {
    const char* script;
    const char8_t* text;
  } cases[] = {
      {"opblock 54 0 u32:10 u32:20\nopblock 54 0 u32:10 u32:20", u8"チャプタが終了する前に開始点に遭遇しました。"},
      {"opblock 55 0 u32:10 u32:20", u8"チャプタを開始する前に終了点に遭遇しました。"},
      {"opblock 54 0 u32:10 u32:20\nop 57 0 0", u8"チャプタ内ではチャプタ履歴をクリアできません。"},
      {"opblock 54 0 u32:99 u32:20", u8"error."},  // no label of that id
      {"opblock 54 0 u32:1 u32:20", u8"error."},   // a label without a flag index
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    TearDown();
    SetUp();
    fixture::TraceCapture trace;
    Start(c.script);
    EXPECT_EQ(FrameOfMark(), -1);
    EXPECT_TRUE(trace.Contains(c.text)) << trace.Text();
    EXPECT_EQ(Var("mark"), 0u);
  }
}

TEST_F(ChapterCommandTest, InAReplayEveryChapterCommandOnlyPasses) {
  ASSERT_TRUE(SetSaveModeKind(kPlayModeRecollect));
  Start("opblock 54 0 u32:10 u32:20\nopblock 56 0 u32:10 u32:20\nop 57 0 0\nopblock 55 0 u32:10 u32:21\n"
        "SetVariable rv 5\n*after id=12 key=21\nNop");
  ASSERT_GT(FrameOfMark(), 0);
  EXPECT_EQ(Var("rv"), 5u);  // no jump
  EXPECT_EQ(GetChapterState(), 0xFFFFFFFFu);
  EXPECT_EQ(ChapterText(), "");
  EXPECT_FALSE(PassedLabelFlags().IsRead(0, 3));
  EXPECT_EQ(GetLiveChapterHistory()->GetCount(), 0u);
}

// The dialogs of a replay from an earlier chapter: the question stays open
// for two frames and is then answered.
class AnsweringScreens : public NoStoryScreens {
 public:
  bool MessageDialogOpen(u32 confirmId, const char* text) override {
    notices.push_back(text);
    noticeIds.push_back(confirmId);
    return true;
  }
  bool YesNoDialogOpen(u32* result, const char* text, const char* yes, const char* no, u32 flags) override {
    questions.push_back(std::string(text) + "|" + yes + "|" + no);
    questionFlags = flags;
    m_result = result;
    m_openFrames = 2;
    return true;
  }
  bool IsDialogOpen() override {
    if (m_openFrames == 0) return false;
    if (--m_openFrames == 0 && m_result) *m_result = answer;
    return true;
  }
  u32 answer = 1;
  std::vector<std::string> questions, notices;
  std::vector<u32> noticeIds;
  u32 questionFlags = ~0u;

 private:
  u32* m_result = nullptr;
  int m_openFrames = 0;
};

// A slot file whose chapter history holds two chapters with its position at
// the first (a game loaded from before them), taken into the live history as
// a loaded save does: the chapter begun next is one the history holds already.
TEST_F(ChapterCommandTest, AChapterTheHistoryHoldsAheadAsksOverwritesOrStaysIdle) {
  constexpr char kQuestion[] =
      "次のチャプタに入りました。\nチャプタ履歴の内容を上書きせずに他のチャプタに移動しますか？|上書き|チャプタ移動";
  const struct {
    const char* name;
    bool confirm, overwrite, notice, focusDefault;
    u32 answer;
    bool asked, goesOn;
    const char* noticeText;  // nullptr: no notice
  } cases[] = {
      {"asked, overwrite", true, false, true, false, 1, true, true, nullptr},
      {"asked, move to another chapter", true, true, true, true, 0, true, false, nullptr},
      {"not asked, overwrite setting on, told", false, true, true, false, 1, false, true, "チャプタ履歴の内容を上書きしました。"},
      {"not asked, overwrite setting off, told", false, false, true, false, 1, false, false,
       "次のチャプタに入りました。\n他のチャプタへ移動します。"},
      {"not asked, overwrite setting on, silent", false, true, false, false, 1, false, true, nullptr},
      {"not asked, overwrite setting off, silent", false, false, false, false, 1, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fixture::SlotShape shape;
    shape.title = "earlier";
    shape.chapterCount = 2;
    shape.chapterPosition = 0;
    std::string slot;
    ASSERT_TRUE(MakeSlotPath(&slot, 4));
    ASSERT_TRUE(fixture::WriteBytes(slot, fixture::WriteSlotFile(shape)));
    ASSERT_TRUE(LoadSaveSlot(4, nullptr, nullptr));
    ASSERT_TRUE(GetLiveChapterHistory()->CopyFrom(&GetLoadedSaveState()->m_chapters));
    ASSERT_EQ(GetLiveChapterHistory()->GetCount(), 2u);
    ASSERT_EQ(GetLiveChapterHistory()->GetPosition(), 0u);

    SystemInf& settings = GetSystemInf();
    ASSERT_TRUE(settings.SetConfirm(kConfirmChapterOverwrite, c.confirm));
    ASSERT_TRUE(settings.SetConfirm(kConfirmAutoOverwrite, c.notice));
    settings.SetChapterOverwrite(c.overwrite);
    settings.SetAutoSelectDefault(c.focusDefault);
    AnsweringScreens screens;
    screens.answer = c.answer;
    GetStoryPeers().screens.Set(&screens);
    Start("SetVariable rv 7\nopblock 54 0 u32:10 u32:20");
    const int frame = FrameOfMark(8);
    GetStoryPeers().screens.Set(nullptr);
    ASSERT_GE(frame, 0);

    ASSERT_EQ(screens.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(screens.questions[0], kQuestion);
      EXPECT_EQ(screens.questionFlags, c.focusDefault ? kYesNoFocusSecond : 0u);
      // The answer is taken only when the question has closed.
      if (c.goesOn) {
        EXPECT_GE(frame, 2);
      }
    }
    if (c.noticeText) {
      ASSERT_EQ(screens.notices.size(), 1u);
      EXPECT_EQ(screens.notices[0], c.noticeText);
      EXPECT_EQ(screens.noticeIds[0], kConfirmAlways);
    } else {
      EXPECT_TRUE(screens.notices.empty());
    }
    // Either way the chapter is begun and passed.
    EXPECT_EQ(GetChapterState(), 20u);
    EXPECT_TRUE(PassedLabelFlags().IsRead(0, 3));
    ChapterHistory* history = GetLiveChapterHistory();
    if (c.goesOn) {
      // Overwritten: the chapters recorded ahead are dropped and this one stored at the position.
      EXPECT_GT(frame, 0);
      ASSERT_EQ(history->GetCount(), 1u);
      EXPECT_EQ(history->GetPosition(), 1u);
      EXPECT_STREQ(history->EntryAt(0)->header.chapterText, "First");
      EXPECT_NE(history->EntryAt(0)->header.saveTime, 0u);
    } else {
      // Moving to another chapter: the story stops there (the task stays, no
      // command after the begin runs) and the history is left as it was.
      EXPECT_EQ(frame, 0);
      EXPECT_EQ(Var("rv"), 7u);
      EXPECT_EQ(history->GetCount(), 2u);
      EXPECT_EQ(history->GetPosition(), 0u);
      EXPECT_STRNE(history->EntryAt(0)->header.chapterText, "First");
    }
  }
}

TEST(ChapterTitle, ComesFromTheLabelNameAfterItsQuestionMark) {
  const std::string longName = "x?" + std::string(140, 'a');
  // A double-byte character (0x82 0xA0) across byte 128 is left out whole.
  const std::string splitName = std::string(127, 'b') + "\x82\xA0" + "c";
  const struct {
    std::string name;
    std::string title;
  } cases[] = {
      {"chap?Title|rest", "Title"},
      {"plain", "plain"},
      {"a?b?c|d|e", "b?c"},
      {"nothing|after", "nothing"},
      {longName, std::string(128, 'a')},
      {splitName, std::string(127, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char out[kChapterTitleBytes + 1];
    std::memset(out, 'Z', sizeof out);
    ASSERT_TRUE(ExtractChapterTitle(out, c.name.c_str(), true));
    EXPECT_EQ(std::string(out), c.title);
  }
  char out[kChapterTitleBytes + 1];
  EXPECT_FALSE(ExtractChapterTitle(out, nullptr, true));
  EXPECT_FALSE(ExtractChapterTitle(nullptr, "a", true));
}

}  // namespace
