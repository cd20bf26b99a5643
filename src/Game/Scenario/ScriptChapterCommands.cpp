/*
 * Runs the chapter commands, which keep the scene's chapter state, position and title in step with
 * the story. Begin, end and point first read two labels and a title through one shared routine,
 * which lets play modes 1 and 2 pass over the command with no chapter change. A begin stores the
 * second label's key as the open chapter, and an end requires one to be open and jumps to its own
 * second label. Begin finishes in a separate wait action, joined to it by the answer kept in the
 * scenario state.
 */
#include "Game/Scenario/ScriptChapterCommands.h"

#include <cstring>

#include "Game/MenuCommandTasks.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "LibGame/SkipText.h"
#include "Platform/Text.h"
#include "Game/WindowControl/YesNoDialog.h"

namespace {

ScenePeer& Scene() { return *GetScenarioState().peers.scene; }
StoryScreensPeer& Screens() { return *GetScenarioState().peers.screens; }

// The title has one byte beyond the limit, for the terminating zero that ExtractChapterTitle adds.
struct ChapterLabels {
  LabelRecord first{};
  LabelRecord second{};
  char title[kChapterTitleBytes + 1] = {};
};

// The steps 54-56 share: the block's two labels in the current file's group
// and the title. 0 when the command goes on, else the handler's result.
i32 ReadChapterLabels(GameTask* task, ChapterLabels* out) {
  ScriptCommand c;
  OperandReader r;
  if (!GetCurrentScriptCommand(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  const u32 labelId = r.U32();
  const u32 secondKey = r.U32();
  if (!r.Ok()) return TaskActionFailed(SRCPOS);
  const u32 group = static_cast<u32>(GetScenarioFile());
  // Both labels are looked up in the current file's group, so a label of another file is not found
  // by its id or key alone.
  if (!GetLabelById(&out->first, group, labelId) || !GetLabelBySecondKey(&out->second, group, secondKey)) {
    TRACE_ERROR();
    return -1;
  }
  // All ones means the label has no flag, and MarkPassed would otherwise use that value as an
  // index.
  if (out->first.flagIndex == 0xFFFFFFFFu) {
    TRACE_ERROR();
    return -1;
  }
  ExtractChapterTitle(out->title, out->first.labelName, true);
  // The command is already advanced here, so callers must return a nonzero result at once and not
  // advance again.
  if (Scene().GetPlayMode() == 1 || Scene().GetPlayMode() == 2) return ScriptCommandNext(task);
  return 0;
}

void MarkPassed(const ChapterLabels& labels) {
  PassedLabelFlags().SetFlag(static_cast<u32>(GetScenarioFile()), labels.first.flagIndex);
}

i32 ChapterOrderError(const char* caption, const char* text, const char* a, const char* b) {
  SrcPos pos = SRCPOS;
  ShowMessageBox(&pos, nullptr, plat::MB_ICONERROR, caption, text, a, b);
  TRACE_ERROR();
  return -1;
}

}  // namespace

// The title runs from after the first '?' to the next '|': "ab?Intro|x" gives "Intro". Without a
// '?' it starts at the beginning, and without a '|' it runs to the end. The buffer needs room for
// kChapterTitleBytes, plus one if a zero is asked for.
bool ExtractChapterTitle(char* out, const char* labelName, bool terminate) {
  if (!out || !labelName) {
    TRACE_ERROR();
    return false;
  }
  const char* start = labelName;
  for (const char* p = labelName; *p; p += (plat::IsLeadByte(static_cast<u8>(*p)) && p[1]) ? 2 : 1)
    if (*p == '?') {
      start = p + 1;
      break;
    }
  u32 n = 0;
  while (start[n] && start[n] != '|') {
    const u32 width = (plat::IsLeadByte(static_cast<u8>(start[n])) && start[n + 1]) ? 2 : 1;
    // The cut falls between whole characters: with one byte left, a two-byte character is dropped
    // rather than split.
    if (n + width > kChapterTitleBytes) break;
    n += width;
  }
  std::memcpy(out, start, n);
  if (terminate) out[n] = 0;
  return true;
}

i32 ScriptChapterBegin(GameTask* task) {
  // Outside node position 0 this only warns; the command still goes on.
  if (Scene().GetSaveNodePosition() != 0) {
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, nullptr, plat::MB_ICONWARNING, "script ChapterBegin", "%s",
                   "ルートシーン以外では使用を禁止しています。\nルートシーンでのみ使用するようにしてください。");
  }
  ChapterLabels labels;
  if (i32 r = ReadChapterLabels(task, &labels); r != 0) return r;
  // All ones means that no chapter is open. Begin accepts only that state, and ScriptChapterEnd
  // only the opposite.
  if (Scene().GetChapterState() != 0xFFFFFFFFu) {
    char open[kChapterTitleBytes + 1];
    Scene().GetChapterText(open);
    return ChapterOrderError("ChapterBegin",
                             "チャプタが終了する前に開始点に遭遇しました。\nprev chapter = \"%s\"\nnew chapter = \"%s\"\n",
                             open, labels.title);
  }
  Scene().SetChapterPosition(labels.first.file, labels.first.labelId);
  Scene().SetChapterText(labels.title);
  Scene().SetChapterState(labels.second.secondKey);
  Scene().SetSceneTitle(labels.title);
  MarkPassed(labels);
  // The cursor moves past this command now, and the next handler travels as the wait's argument.
  task->SetAction(ChapterBeginWait, TaskArg(ScriptAdvanceAndGetHandler()));
  u32& answer = GetScenarioState().chapterAnswer;
  // With no history ahead there is nothing to overwrite, so the chapter is recorded without a
  // question.
  if (!Scene().IsChapterHistoryAhead()) {
    answer = 1;
    return 2;
  }
  const SystemInf& settings = GetSystemInf();
  if (settings.IsConfirm(kConfirmChapterOverwrite)) {
    // The dialog gets the address of the answer and writes after this function has returned, so
    // the answer lives in the scenario state and not on the stack. It is preset to 1, overwrite.
    answer = 1;
    if (!Screens().YesNoDialogOpen(&answer,
                                   "次のチャプタに入りました。\nチャプタ履歴の内容を上書きせずに他のチャプタに移動しますか？",
                                   "上書き", "チャプタ移動", settings.IsAutoSelectDefault() ? kYesNoFocusSecond : 0))
      return TaskActionFailed(SRCPOS);
    return 0;
  }
  // Without the question, the overwrite setting supplies the answer, and the optional message
  // merely reports it.
  answer = settings.IsChapterOverwrite() ? 1 : 0;
  if (settings.IsConfirm(kConfirmAutoOverwrite))
    Screens().MessageDialogOpen(kConfirmAlways, answer ? "チャプタ履歴の内容を上書きしました。"
                                                       : "次のチャプタに入りました。\n他のチャプタへ移動します。");
  return 0;
}

i32 ChapterBeginWait(GameTask* task) {
  if (Screens().IsDialogOpen()) return 0;
  if (GetScenarioState().chapterAnswer == 0) {
    // "チャプタ移動": the task stays alive and runs no further command.
    IdleTask(task);
    return 0;
  }
  // Storing waits until the dialog has closed, because before that the answer may still change.
  if (!Scene().StampAndStoreChapter()) {
    TRACE_ERROR();
    return -1;
  }
  task->SetAction(nullptr, 0);
  return 0;
}

i32 ScriptChapterEnd(GameTask* task) {
  ChapterLabels labels;
  if (i32 r = ReadChapterLabels(task, &labels); r != 0) return r;
  if (Scene().GetChapterState() == 0xFFFFFFFFu) {
    char open[kChapterTitleBytes + 1];
    Scene().GetChapterText(open);
    return ChapterOrderError("ChapterEnd",
                             "チャプタを開始する前に終了点に遭遇しました。\nprev chapter = \"%s\"\nnew chapter = \"%s\"\n",
                             open, labels.title);
  }
  Scene().SetChapterState(0xFFFFFFFFu);
  MarkPassed(labels);
  // The story continues at the second label, not at the following command, so the handler is taken
  // from the new position instead of calling ScriptCommandNext.
  if (!GoToPosition(labels.second.file, labels.second.offset)) return TaskActionFailed(SRCPOS);
  ScriptRunCurrentCommand(task);
  return 2;
}

i32 ScriptChapterPoint(GameTask* task) {
  ChapterLabels labels;
  if (i32 r = ReadChapterLabels(task, &labels); r != 0) return r;
  // Title, state and position are all reset whether or not a chapter was open, so no order error
  // can arise here.
  Scene().SetChapterText("");
  Scene().SetChapterState(0xFFFFFFFFu);
  Scene().SetChapterPosition(0xFFFFFFFFu, 0xFFFFFFFFu);
  MarkPassed(labels);
  return ScriptCommandNext(task);
}

i32 ScriptChapterClear(GameTask* task) {
  // This command reads no labels, so it must repeat the play-mode test that ReadChapterLabels
  // makes for the others.
  const u32 mode = Scene().GetPlayMode();
  if (mode == 1 || mode == 2) return ScriptCommandNext(task);
  if (Scene().GetChapterState() == 0xFFFFFFFFu) {
    Scene().ClearChapterHistory();
    return ScriptCommandNext(task);
  }
  char open[kChapterTitleBytes + 1];
  Scene().GetChapterText(open);
  SrcPos pos = SRCPOS;
  ShowMessageBox(&pos, nullptr, plat::MB_ICONERROR, "ChapterClear",
                 "チャプタ内ではチャプタ履歴をクリアできません。\ncurrent chapter = \"%s\"\n", open);
  TRACE_ERROR();
  return -1;
}
