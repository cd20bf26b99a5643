// The 12-byte script command, the bounds-checked reader of its operand
// block, the 181-entry dispatch table and the handler contract's helpers.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

inline constexpr u32 kScriptOpcodeCount = 181;

struct ScriptCommand {
  u16 opcode;
  u16 small;    // variable reference, jump-table index, flags
  u32 operand;  // immediate value or operand-block offset in the data area
  u32 debugOffset;
};

// The story cursor's current command; false without one.
bool GetCurrentScriptCommand(ScriptCommand* out);
// The command's byte offset in its code area (0 without one).
u32 GetCurrentScriptOffset();

// Reads an operand block in place. Every read is checked against the end of
// the data area; after a read past it Ok() is false and values read are 0.
class OperandReader {
 public:
  // The block at the current command's operand in the current file.
  bool Open(const ScriptCommand& command);
  u32 U32();
  i32 I32() { return static_cast<i32>(U32()); }
  i16 I16();
  u8 U8();
  bool Ok() const { return m_ok; }
  // The unread rest of the data area (null after a failed read).
  const u8* Rest(u32* available) const {
    if (available) *available = m_ok ? m_size - m_pos : 0;
    return m_ok ? m_data + m_pos : nullptr;
  }
  // Room for n more items of size bytes each.
  bool Has(u64 n, u32 size) const { return m_ok && n * size <= m_size - m_pos; }

 private:
  const u8* m_data = nullptr;
  u32 m_size = 0;
  u32 m_pos = 0;
  bool m_ok = false;
};

// Name of an opcode for traces ("?" past the table).
const char* ScriptCommandName(u32 opcode);
// The table entry; for an empty entry or an opcode past the table a handler
// that traces and fails.
TaskProc ScriptGetCommandHandler(u32 opcode);
void ScriptNextCommand(GameTask* task);
// A handler's end that moves to the next command: 2 for the controller.
inline i32 ScriptCommandNext(GameTask* task) {
  ScriptNextCommand(task);
  return 2;
}
TaskProc ScriptAdvanceAndGetHandler();
void ScriptRunCurrentCommand(GameTask* task);
void ScriptRecordPosition();
