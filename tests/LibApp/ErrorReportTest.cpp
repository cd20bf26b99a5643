/*
 * Checks how a fatal error is recorded first and shown later as one message box, and how message
 * boxes behave in headless runs. Environment variables redirect the boxes to a text log and supply
 * scripted answers, and the tests read that log back to compare caption, style, text and answer.
 * The recorded error is state shared by the whole process, so a test that records one also shows
 * it, which leaves nothing pending for the next test.
 */
#include "LibApp/ErrorReport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/LogSinks.h"
#include "support/MessageBoxLog.h"
#include "support/TempDir.h"

namespace {

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("KELMAR_MSGBOX_LOG", boxes);
    testsupport::WriteText(boxes, "");
  }
  std::vector<testsupport::ShownBox> Shown() { return testsupport::ReadMessageBoxLog(boxes); }

  // dir comes first because boxes is built from it. Members are initialised in declaration order
  // and destroyed in reverse, so env goes before the folder its variable points into.
  testsupport::TempDir dir;
  std::string boxes = dir / "boxes.txt";
  testsupport::ScopedEnv env;
};

TEST_F(ErrorReportTest, FirstOfTwoFatalErrorsIsShownOnceWithExactTextAndCaption) {
  SrcPos pos = SRCPOS;
  // The result tells whether an error was already pending: false for the first call, true for the
  // second. The second call's values leave no trace in the box, where code 13 appears as 0000000d.
  EXPECT_FALSE(ExitErrorReprot(&pos, 1, 0, 13));
  EXPECT_TRUE(ExitErrorReprot(&pos, 2, 3, 5));
  ShowExitErrorReport(nullptr);
  ShowExitErrorReport(nullptr);
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "エラー");
  EXPECT_EQ(shown[0].style, plat::MB_ICONERROR);
  EXPECT_EQ(shown[0].text, "エラーが発生しました。 [ 0000000d ]\n\nアプリケーションを終了します。");
}

TEST_F(ErrorReportTest, TextAndPrefixFollowErrorAndType) {
  // The type picks the prefix before the eight hex digits: 0 gives none, 1 gr, 2 xr, 3 hr, and 5
  // is written as the number itself, "5-". Error 4 has no wording, so its text begins with the
  // space before the bracket.
  struct Case {
    u32 error, type, code;
    const char* text;
  } cases[] = {
      {2, 3, 2, "正しくインストールが完了していません。再インストールをしてください。 [ hr00000002 ]"},
      {3, 1, 0xABCDEF01, "インストールしたデータが破損しています。再インストールをしてください。 [ grabcdef01 ]"},
      {1, 2, 0, "エラーが発生しました。 [ xr00000000 ]"},
      {1, 5, 7, "エラーが発生しました。 [ 5-00000007 ]"},
      {4, 0, 1, " [ 00000001 ]"},
  };
  for (const Case& c : cases) {
    // Emptied in each round so that the size check counts just this round's box. The round also
    // relies on the previous show having cleared the record, as the first recorded error would
    // otherwise win.
    testsupport::WriteText(boxes, "");
    SrcPos pos = SRCPOS;
    ExitErrorReprot(&pos, c.error, c.type, c.code);
    ShowExitErrorReport(nullptr);
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, std::string(c.text) + "\n\nアプリケーションを終了します。");
  }
}

TEST_F(ErrorReportTest, NothingRecordedShowsNothing) {
  ShowExitErrorReport(nullptr);
  EXPECT_TRUE(Shown().empty());
}

u32 g_notified = 0;
std::string g_notifyText;
u32 Notify(const char* message) {
  ++g_notified;
  g_notifyText = message;
  return 77;
}

TEST_F(ErrorReportTest, BrokenDataNotifiesAndRecordsErrorThree) {
  g_notified = 0;
  {
    testsupport::ScopedNotifySink sink(Notify);
    EXPECT_FALSE(ReportBrokenData(0, 1, 0x20, "scenario"));
  }
  EXPECT_EQ(g_notified, 1u);
  EXPECT_EQ(g_notifyText, "broken : scenario");
  SrcPos pos = SRCPOS;
  // Notify returns 77, so the 0 expected here is the answer once the scope above has removed the
  // sink.
  EXPECT_EQ(TraceNotify(&pos, "x"), 0u);
  ShowExitErrorReport(nullptr);
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "インストールしたデータが破損しています。再インストールをしてください。 [ gr00000020 ]\n\nアプリケーションを終了します。");
}

TEST(HeadlessMessageBox, ScriptedAnswersThenDefaultButton) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  // Answers are taken from the left, one per box shown, so the order of the calls below matters.
  env.Set("KELMAR_MSGBOX_ANSWERS", "no,yes,cancel");
  env.Set("KELMAR_MSGBOX_LOG", dir / "boxes.txt");
  SrcPos pos = SRCPOS;
  EXPECT_EQ(ShowMessageBox(&pos, nullptr, plat::MB_YESNO, "c", "one"), plat::IDNO);
  EXPECT_EQ(ShowMessageBox(&pos, nullptr, plat::MB_YESNO, "c", "two"), plat::IDYES);
  EXPECT_EQ(ShowMessageBox(&pos, nullptr, plat::MB_OKCANCEL, "c", "three"), plat::IDCANCEL);
  // Answers used up: the default button, the second one where asked for.
  EXPECT_EQ(ShowMessageBox(&pos, nullptr, plat::MB_YESNO | plat::MB_DEFBUTTON2, "c", "four"), plat::IDNO);
  EXPECT_EQ(ShowMessageBox(&pos, nullptr, plat::MB_YESNO, "c", "five %d", 5), plat::IDYES);
  // TraceMessageBox shows nothing.
  TraceMessageBox(&pos, nullptr, plat::MB_OK, "c", "hidden");
  auto shown = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].text, "one");
  EXPECT_EQ(shown[0].answer, plat::IDNO);
  EXPECT_EQ(shown[4].text, "five 5");
  EXPECT_EQ(shown[3].style, plat::MB_YESNO | plat::MB_DEFBUTTON2);
}

}  // namespace

namespace {

// The system's own wording of an error code reaches the debugger output as
// one line, unchanged by the program's character set.
TEST(DebugPrintSystemError, WritesTheSystemsTextOfTheCodeAsOneLine) {
  for (int code : {ENOENT, EACCES}) {
    testing::internal::CaptureStderr();
    DebugPrintSystemError(static_cast<u32>(code));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(std::strerror(code)) + "\n") << code;
  }
}

}  // namespace
