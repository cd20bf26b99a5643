/*
 * Does the script's arithmetic on scenario variables, along with random numbers, label marks and
 * two commands that do nothing. The arithmetic handlers choose an Op and go through one of three
 * routes: a constant operand, a second variable, or a table of five values picked by "rv". These
 * routes find their target with Variable and change it with Apply. Cells are u32, and only
 * division reads them as signed. A command that fails returns before the script is advanced.
 */
#include <climits>

#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "LibApp/Random.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "LibGame/SkipText.h"
#include "Game/TaskUtility.h"

namespace {

// A missing variable is traced here, which is why callers just return -1 on null.
u32* Variable(u16 reference) {
  u32* cell = GetScenarioVariable(reference);
  if (!cell) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "シナリオ変数 ix=%u は存在していません。", reference);
  }
  return cell;
}

enum class Op { Set, Add, Sub, Mul, Div, And, Or };

// Signed division truncated toward zero; the two divisions that have no
// result (by zero, and INT_MIN by -1) fail the command instead of trapping.
bool Apply(Op op, u32* target, u32 value) {
  switch (op) {
    case Op::Set: *target = value; break;
    // Unsigned arithmetic wraps, so a negative constant works as a subtraction: 5 plus 0xFFFFFFFF
    // gives 4.
    case Op::Add: *target += value; break;
    case Op::Sub: *target -= value; break;
    case Op::Mul: *target *= value; break;
    case Op::Div: {
      // A cell of 0xFFFFFFF9 is read as -7, and dividing it by 2 stores -3.
      const i32 a = static_cast<i32>(*target), b = static_cast<i32>(value);
      if (b == 0 || (a == INT_MIN && b == -1)) {
        SrcPos pos = SRCPOS;
        Trace(&pos, 0, "division with no result : %d / %d", a, b);
        // Returns before the cell is written, so the target keeps its old value.
        return false;
      }
      *target = static_cast<u32>(a / b);
      break;
    }
    case Op::And: *target &= value; break;
    case Op::Or: *target |= value; break;
  }
  return true;
}

// The small operand names the variable and the large one is the value.
i32 WithImmediate(GameTask* task, Op op) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  u32* target = Variable(c.small);
  if (!target) return -1;
  if (!Apply(op, target, c.operand)) return TaskActionFailed(SRCPOS);
  ScriptNextCommand(task);
  return 2;
}

i32 WithVariable(GameTask* task, Op op) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  u32* target = Variable(c.small);
  const u32* source = Variable(static_cast<u16>(c.operand & 0xFFFF));  // both are looked up and traced
  if (!target || !source) return -1;
  // The source is passed by value, so naming one variable twice works: adding it to itself doubles
  // it.
  if (!Apply(op, target, *source)) return TaskActionFailed(SRCPOS);
  ScriptNextCommand(task);
  return 2;
}

i32 FromTable(GameTask* task, Op op) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  const u32* rv = FindScenarioVariable("rv");
  if (!rv) return TaskActionFailed(SRCPOS);
  const i32 pick = static_cast<i32>(*rv);
  // A pick outside 1 to 5 leaves the target unchanged and the script still advances, so a missing
  // choice is not an error.
  if (pick >= 1 && pick <= 5) {
    OperandReader r;
    r.Open(c);
    i16 values[5];
    // The five entries are read even though one is used, so a short block fails whatever the pick
    // is.
    for (i16& v : values) v = r.I16();
    if (!r.Ok()) return TaskActionFailed(SRCPOS);
    u32* target = Variable(c.small);
    if (!target) return -1;
    // Sign extension keeps negative entries: -2 becomes 0xFFFFFFFE, and adding it takes 2 away.
    // The result needs no test, because Set, Add and Or cannot fail.
    Apply(op, target, static_cast<u32>(static_cast<i32>(values[pick - 1])));
  }
  ScriptNextCommand(task);
  return 2;
}

}  // namespace

i32 ScriptNop(GameTask* task) {
  ScriptNextCommand(task);
  return 0;
}

// Does not advance the script, so the task stays on this command until something else changes it.
i32 ScriptIdle(GameTask*) { return 0; }

i32 ScriptSetVariable(GameTask* task) { return WithImmediate(task, Op::Set); }
i32 ScriptAddVariable(GameTask* task) { return WithImmediate(task, Op::Add); }
i32 ScriptMultiplyVariable(GameTask* task) { return WithImmediate(task, Op::Mul); }
i32 ScriptDivideVariable(GameTask* task) { return WithImmediate(task, Op::Div); }
i32 ScriptAndVariable(GameTask* task) { return WithImmediate(task, Op::And); }
i32 ScriptOrVariable(GameTask* task) { return WithImmediate(task, Op::Or); }
i32 ScriptCopyVariable(GameTask* task) { return WithVariable(task, Op::Set); }
i32 ScriptAddVariables(GameTask* task) { return WithVariable(task, Op::Add); }
i32 ScriptSubtractVariables(GameTask* task) { return WithVariable(task, Op::Sub); }
i32 ScriptMultiplyVariables(GameTask* task) { return WithVariable(task, Op::Mul); }
i32 ScriptDivideVariables(GameTask* task) { return WithVariable(task, Op::Div); }
i32 ScriptAndVariables(GameTask* task) { return WithVariable(task, Op::And); }
i32 ScriptOrVariables(GameTask* task) { return WithVariable(task, Op::Or); }

i32 ScriptRandom(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  u32* rv = FindScenarioVariable("rv");
  if (!rv) return TaskActionFailed(SRCPOS);
  // For n = 6 a draw of 20000 gives 2. An n of 0 is answered with 0, as the remainder would be
  // undefined.
  const i32 n = static_cast<i32>(c.operand);
  // r is 0..32767, so the remainder keeps r's sign: 0..|n| - 1.
  *rv = n == 0 ? 0u : static_cast<u32>(static_cast<i32>(EngineRandom()) % n);
  ScriptNextCommand(task);
  return 0;
}

i32 ScriptSetVariableFromTable(GameTask* task) { return FromTable(task, Op::Set); }
i32 ScriptAddVariableFromTable(GameTask* task) { return FromTable(task, Op::Add); }
i32 ScriptOrVariableFromTable(GameTask* task) { return FromTable(task, Op::Or); }

// Marks the label as passed. The operand is a label id looked up in the current scenario file, and
// an unknown id stops the command with -1.
i32 ScriptLabelPoint(GameTask* task, const char*) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  LabelRecord record;
  if (!GetLabelById(&record, static_cast<u32>(GetScenarioFile()), c.operand)) {
    TRACE_ERROR();
    return -1;
  }
  // An index of 0xFFFFFFFF means the label has no flag, so there is nothing to set.
  if (record.flagIndex != 0xFFFFFFFFu) PassedLabelFlags().SetFlag(static_cast<u32>(GetScenarioFile()), record.flagIndex);
  ScriptNextCommand(task);
  return 2;
}

i32 ScriptScene(GameTask* task) { return ScriptLabelPoint(task, "scene"); }
i32 ScriptLabel(GameTask* task) { return ScriptLabelPoint(task, "label"); }
