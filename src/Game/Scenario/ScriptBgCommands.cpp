/*
 * Carries out the background commands: each handler decodes its operands, changes the planes and
 * then moves the story on. A failure returns before that last step, so the cursor is not advanced
 * past a command that failed.
 */
#include "Game/Scenario/ScriptBgCommands.h"

#include "Game/AdvObject/AdvObjectScriptBg.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/BgControl/BG.h"
#include "Game/Scenario/ScriptCommand.h"
#include "LibApp/Trace.h"
#include "Game/TaskUtility.h"

// Small operand: the variant; operand word: background number N (0 none).
i32 ScriptBgSet(GameTask* task) {
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command)) return TaskActionFailed(SRCPOS);
  // Plane 0 is handled first with number 0, so an operand of 0 sets no picture on plane 1
  // afterwards.
  if (BgSetPlane(0, 1, 0, 0, false) < 0) return -1;
  const u32 number = command.operand;
  if (number != 0 && BgSetPlane(1, 1, 0, number, true) < 0) return -1;
  const u32 variant = command.small;
  // Variants 1 to 3 become pictures 7 to 9 on plane 2; with any other value no call is made for
  // that plane.
  if (variant >= 1 && variant <= 3 && BgSetPlane(2, 1, 1, variant + 5 + 1, false) < 0) return -1;
  return ScriptCommandNext(task);
}

// u8 plane, u8 layer, u32 priority, u32 picture number, u8 mark-seen flag.
i32 ScriptBgSetPlain(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  // The declarators are evaluated from left to right, so their order must match the operand
  // layout. One Ok() after the last read covers them all.
  const u32 plane = in.U8(), layer = in.U8(), priority = in.U32(), number = in.U32();
  const bool mark = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  if (BgSetPlane(plane, layer, priority, number, mark) < 0) return -1;
  return ScriptCommandNext(task);
}

// u8 plane, u8 layer, u32 priority, u32 colour.
i32 ScriptBgImage(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  const u32 plane = in.U8(), layer = in.U8(), priority = in.U32(), colour = in.U32();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (plane == 0) {
    // Plane 0 stands for the whole background: the layer, priority and colour are read but not
    // used.
    DeleteAllBgObjects(manager);
  } else if (!SetBgObject(manager, plane, layer, priority, kBgModeColor, colour)) {
    return TaskActionFailed(SRCPOS);
  }
  return ScriptCommandNext(task);
}
