// Handlers of the dispatch table built so far: empty and idle commands,
// variables and arithmetic, random numbers, table picks, label points,
// jumps, calls, returns, table and switch branches and the timed wait.
#pragma once
#include "LibCompile/LabelDatabase.h"
#include "LibGame/GameTask.h"

i32 ScriptNop(GameTask* task);
i32 ScriptIdle(GameTask* task);

i32 ScriptSetVariable(GameTask* task);
i32 ScriptAddVariable(GameTask* task);
i32 ScriptMultiplyVariable(GameTask* task);
i32 ScriptDivideVariable(GameTask* task);
i32 ScriptAndVariable(GameTask* task);
i32 ScriptOrVariable(GameTask* task);
i32 ScriptCopyVariable(GameTask* task);
i32 ScriptAddVariables(GameTask* task);
i32 ScriptSubtractVariables(GameTask* task);
i32 ScriptMultiplyVariables(GameTask* task);
i32 ScriptDivideVariables(GameTask* task);
i32 ScriptAndVariables(GameTask* task);
i32 ScriptOrVariables(GameTask* task);
i32 ScriptRandom(GameTask* task);
i32 ScriptScene(GameTask* task);
i32 ScriptLabel(GameTask* task);
i32 ScriptSetVariableFromTable(GameTask* task);
i32 ScriptAddVariableFromTable(GameTask* task);
i32 ScriptOrVariableFromTable(GameTask* task);

i32 ScriptJump(GameTask* task);
i32 ScriptConditionalJumpCommand(GameTask* task);  // 22-33
i32 ScriptCallCommand(GameTask* task);
i32 ScriptReturn(GameTask* task);
i32 ScriptConditionalCallCommand(GameTask* task);  // 36-47
i32 ScriptJt(GameTask* task);
i32 ScriptJsw(GameTask* task);
i32 ScriptClt(GameTask* task);
i32 ScriptClsw(GameTask* task);
i32 ScriptWait(GameTask* task);
i32 WaitStep(GameTask* task);

struct CallTarget {
  u32 file;
  u32 offset;
};

bool ResolveJumpTarget(LabelRecord* out, i32 index);
bool GoToPosition(u32 file, u32 offset);
bool ScriptCall(GameTask* task, const CallTarget& target);
i32 ScriptConditionalJump(GameTask* task, bool condition, i32 index);
i32 ScriptConditionalCall(GameTask* task, bool condition, i32 index);
i32 ScriptTableBranch(GameTask* task, const char* name, bool jump);
i32 ScriptSwitchBranch(GameTask* task, const char* name, bool jump);
i32 ScriptLabelPoint(GameTask* task, const char* name);

// What the wait needs of the story's input and the text window, held by the
// engine context's scenario state; by default no input cuts a wait short.
class ScriptWaitHooks {
 public:
  virtual ~ScriptWaitHooks() = default;
  virtual void StopAutoSkipOnInput() = 0;
  virtual bool IsWaitSkipInput() = 0;
  virtual void SetTextWindowWaitState(u32 state) = 0;
  // type 0 shows the "Push" icon, type 8 hides it; false without the icon task.
  virtual bool ShowWaitIcon(u32 type) = 0;
};
class NoScriptWaitHooks : public ScriptWaitHooks {
 public:
  void StopAutoSkipOnInput() override {}
  bool IsWaitSkipInput() override { return false; }
  void SetTextWindowWaitState(u32) override {}
  bool ShowWaitIcon(u32) override { return false; }
};
