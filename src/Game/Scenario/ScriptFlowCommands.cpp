/*
 * Moves the story cursor for jumps, calls, returns and multi-way branches. A jump-table index is
 * resolved to a label's file and offset, the file is opened if it is not the current one, and the
 * cursor seeks to the offset. A call first pushes the position of the call command itself, and a
 * return seeks back there and steps once. After a jump or call the target is run with
 * ScriptRunCurrentCommand; a condition that fails goes on with ScriptNextCommand.
 */
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "Game/TaskUtility.h"

namespace {

void ErrorBox(const char* text) {
  SrcPos pos = SRCPOS;
  ShowMessageBox(&pos, nullptr, plat::MB_ICONERROR, "", "%s", text);
}

// Traces an unknown reference itself, so callers only have to stop on null.
const u32* Variable(u16 reference) {
  const u32* cell = GetScenarioVariable(reference);
  if (!cell) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "シナリオ変数 ix=%u は存在していません。", reference);
  }
  return cell;
}

bool Compare(u32 kind, i32 a, i32 b) {
  switch (kind) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a <= b;
    default: return a >= b;
  }
}

// Opcodes 22-33 and 36-47: {ref A, number or ref B} and the comparison kind.
bool ReadCondition(const ScriptCommand& c, u32 first, bool* condition) {
  OperandReader r;
  // The result can be ignored: after a failed open both reads give 0 and the Ok() test below
  // catches it.
  r.Open(c);
  const u16 refA = static_cast<u16>(r.U32() & 0xFFFF);
  const u32 second = r.U32();
  if (!r.Ok()) {
    TRACE_ERROR();
    return false;
  }
  // The six comparisons repeat in the same order for numbers and for variables. Opcode 26 is 4
  // past 22, so "<=" with a number; 32 is 10 past it, so kind 4 again, now with a variable.
  const u32 kind = (c.opcode - first) % 6;
  const bool withVariable = c.opcode - first >= 6;
  const u32* a = Variable(refA);
  // A number is used through its own address so both forms end in one comparison. Both sides are
  // compared as signed, so 0xFFFFFFFF counts as -1.
  const u32* b = withVariable ? Variable(static_cast<u16>(second & 0xFFFF)) : &second;
  if (!a || !b) return false;
  *condition = Compare(kind, static_cast<i32>(*a), static_cast<i32>(*b));
  return true;
}

}  // namespace

// Two lookups: the jump table turns the index into an entry, and the entry's first two words find
// the label record. out may be used only on true.
bool ResolveJumpTarget(LabelRecord* out, i32 index) {
  u32 entry[5];
  if (!GetStoryCursor().GetJumpTarget(index, entry) || !GetLabelById(out, entry[0], entry[1])) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool GoToPosition(u32 file, u32 offset) {
  // File 0xFFFFFFFF stands for the current file, so only the seek is done. The file must be open
  // before the seek, as the offset belongs to it.
  if (static_cast<i32>(file) != GetScenarioFile() && file != 0xFFFFFFFFu && !OpenScenarioFile(file)) {
    TRACE_ERROR();
    return false;
  }
  if (!GetStoryCursor().Seek(static_cast<i32>(offset))) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool ScriptCall(GameTask* task, const CallTarget& target) {
  const u32 file = static_cast<u32>(GetScenarioFile());
  // Pushed before anything moves, because opening the target file or seeking would lose the
  // position to return to.
  if (!PushCallStack(file, GetCurrentScriptOffset())) {
    ErrorBox("コールスタックがオーバーフローしました。");
    TRACE_ERROR();
    return false;
  }
  if (target.file != file && !OpenScenarioFile(target.file)) {
    ErrorBox("シナリオファイルを開けませんでした。");
    TRACE_ERROR();
    return false;
  }
  if (!GetStoryCursor().Seek(static_cast<i32>(target.offset))) {
    ErrorBox("ジャンプ先アドレスが無効です。");
    TRACE_ERROR();
    return false;
  }
  ScriptRunCurrentCommand(task);
  return true;
}

i32 ScriptJump(GameTask* task) {
  ScriptCommand c;
  LabelRecord record;
  if (!GetCurrentScriptCommand(&c) || !ResolveJumpTarget(&record, c.small)) return TaskActionFailed(SRCPOS);
  if (!GoToPosition(record.file, record.offset)) return TaskActionFailed(SRCPOS);
  ScriptRunCurrentCommand(task);
  return 2;
}

i32 ScriptConditionalJump(GameTask* task, bool condition, i32 index) {
  LabelRecord record;
  if (!ResolveJumpTarget(&record, index)) return TaskActionFailed(SRCPOS);  // resolved even when not taken
  if (!condition) {
    ScriptNextCommand(task);
    return 0;
  }
  if (!GoToPosition(record.file, record.offset)) return TaskActionFailed(SRCPOS);
  ScriptRunCurrentCommand(task);
  return 0;
}

// The target is resolved before the condition is looked at, so a bad label fails the command even
// when the call would not be made.
i32 ScriptConditionalCall(GameTask* task, bool condition, i32 index) {
  LabelRecord record;
  if (!ResolveJumpTarget(&record, index)) return TaskActionFailed(SRCPOS);
  if (!condition) {
    ScriptNextCommand(task);
    return 0;
  }
  if (!ScriptCall(task, {record.file, record.offset})) return TaskActionFailed(SRCPOS);
  return 0;
}

i32 ScriptConditionalJumpCommand(GameTask* task) {
  ScriptCommand c;
  bool condition = false;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  // ReadCondition has already traced the cause, so this only passes the failure on.
  if (!ReadCondition(c, 22, &condition)) return -1;
  return ScriptConditionalJump(task, condition, c.small);
}

i32 ScriptConditionalCallCommand(GameTask* task) {
  ScriptCommand c;
  bool condition = false;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  if (!ReadCondition(c, 36, &condition)) return -1;
  return ScriptConditionalCall(task, condition, c.small);
}

i32 ScriptCallCommand(GameTask* task) {
  ScriptCommand c;
  LabelRecord record;
  if (!GetCurrentScriptCommand(&c) || !ResolveJumpTarget(&record, c.small)) return TaskActionFailed(SRCPOS);
  if (!ScriptCall(task, {record.file, record.offset})) return TaskActionFailed(SRCPOS);
  return 2;
}

i32 ScriptReturn(GameTask* task) {
  u32 file = 0, offset = 0;
  if (!PopCallStack(&file, &offset)) {
    ErrorBox("コールスタックが空です。");
    return TaskActionFailed(SRCPOS);
  }
  // A call within one file returns with a seek alone; the file is reopened only if the call left
  // it.
  if (static_cast<i32>(file) != GetScenarioFile() && !OpenScenarioFile(file)) {
    ErrorBox("シナリオファイルを開けませんでした。");
    return TaskActionFailed(SRCPOS);
  }
  if (!GetStoryCursor().Seek(static_cast<i32>(offset))) {
    ErrorBox("ジャンプ先アドレスが無効です。");
    return TaskActionFailed(SRCPOS);
  }
  ScriptNextCommand(task);  // on to the command after the call
  return 2;
}

namespace {

// The common part of jt/clt and jsw/clsw once the jump-table index is known.
i32 Branch(GameTask* task, bool jump, u32 index) {
  LabelRecord record;
  if (!ResolveJumpTarget(&record, static_cast<i32>(index))) return TaskActionFailed(SRCPOS);
  if (jump) {
    if (!GoToPosition(record.file, record.offset)) return TaskActionFailed(SRCPOS);
    ScriptRunCurrentCommand(task);
  } else if (!ScriptCall(task, {record.file, record.offset})) {
    return TaskActionFailed(SRCPOS);
  }
  return 2;
}

// Reads the variable reference and the entry count, and leaves the reader on the first entry,
// where the callers go on reading.
bool ReadBranchHead(OperandReader* r, const ScriptCommand& c, i32* value, i32* count) {
  r->Open(c);
  const u16 ref = static_cast<u16>(r->U32() & 0xFFFF);
  *count = r->I32();
  if (!r->Ok()) {
    TRACE_ERROR();
    return false;
  }
  const u32* v = Variable(ref);
  if (!v) return false;
  *value = static_cast<i32>(*v);
  return true;
}

}  // namespace

i32 ScriptTableBranch(GameTask* task, const char*, bool jump) {
  ScriptCommand c;
  OperandReader r;
  i32 v = 0, n = 0;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  if (!ReadBranchHead(&r, c, &v, &n)) return -1;
  // Testing n first also rejects negative counts, which would become huge in the cast. Has then
  // ensures that the loop below cannot run out of data.
  if (n < 2 || !r.Has(static_cast<u64>(n), 4)) return TaskActionFailed(SRCPOS);
  // Values count from 1. With n = 4, values 1 to 3 pick their own entry, while 0, -1, 4 and 9 all
  // pick the fourth.
  if (v < 1 || v >= n) v = n;  // the last entry is the default
  u32 index = 0;
  // Reads v entries in turn and keeps the last, as the reader only moves forward.
  for (i32 i = 0; i < v; ++i) index = r.U32();
  return Branch(task, jump, index);
}

i32 ScriptSwitchBranch(GameTask* task, const char*, bool jump) {
  ScriptCommand c;
  OperandReader r;
  i32 v = 0, n = 0;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  if (!ReadBranchHead(&r, c, &v, &n)) return -1;
  if (n < 2 || !r.Has(static_cast<u64>(n), 8)) return TaskActionFailed(SRCPOS);
  u32 index = 0;
  // Pairs of key and index. With keys 5, 8, 0 and value 8 the second index is taken; value 7
  // matches none and keeps the third. If a key appears twice, the first one wins.
  for (i32 k = 1; k <= n; ++k) {
    const i32 key = r.I32();
    index = r.U32();
    if (key == v) break;  // pair k; at k = n this is the default anyway
  }
  return Branch(task, jump, index);
}

// The flag picks a jump or a call; the table is read the same way for both.
i32 ScriptJt(GameTask* task) { return ScriptTableBranch(task, "jt", true); }
i32 ScriptClt(GameTask* task) { return ScriptTableBranch(task, "clt", false); }
i32 ScriptJsw(GameTask* task) { return ScriptSwitchBranch(task, "jsw", true); }
i32 ScriptClsw(GameTask* task) { return ScriptSwitchBranch(task, "clsw", false); }
