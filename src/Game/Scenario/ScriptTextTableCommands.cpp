/*
 * Adds ruby, ruby deletions and indents to the text pack of the current text window. A handler
 * decodes its command, finds the pack through CurrentPack, adds one record and then calls FixAll
 * on the table it changed. Ruby and indent positions are first converted with the pack's
 * recordIndex and recordDisplayLength.
 */
#include "Game/Scenario/ScriptTextTableCommands.h"

#include "Game/Scenario/ScriptCommand.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/TextControl/TextIndent.h"
#include "Game/TextControl/TextRuby.h"
#include "Game/WindowControl/TextWindow.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "Game/TaskUtility.h"

namespace {

// A negative index means there is no current text window; the null result makes the handlers fail.
AdvTextInfoPack* CurrentPack() {
  const i32 index = TextScene().GetTextWindowIndex();
  return index < 0 ? nullptr : TextScene().GetTextPack(static_cast<u32>(index));
}

// The source position is the one in this helper, so the command name is what tells the callers
// apart.
i32 AppendFailed(const char* command, const char* text) {
  SrcPos pos = SRCPOS;
  TraceMessageBox(&pos, nullptr, 0, command, "%s", text);
  return TaskActionFailed(SRCPOS);
}

u16 U16(OperandReader& in) { return static_cast<u16>(in.I16()); }

}  // namespace

// Block: a serialized ruby record (u16 line, column, base count, flags, u32
// id, u32 text length, the scrambled text).
i32 ScriptTMvPekRuby(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  TextRubyRecord operand;
  operand.line = U16(in);
  operand.column = U16(in);
  operand.baseCount = U16(in);
  operand.flags = U16(in);
  operand.id = in.U32();
  operand.length = in.U32();
  // The stated text length is checked against the block before the text is taken, so a length
  // beyond the end fails the command.
  if (!in.Ok() || !in.Has(operand.length, 1)) return TaskActionFailed(SRCPOS);
  operand.text = in.Rest(nullptr);
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) return TaskActionFailed(SRCPOS);
  const TextRubyRecord record = TextRubyFromCommand(operand, pack->recordIndex, pack->recordDisplayLength);
  if (!pack->standingRuby.Add(&record)) return AppendFailed("TMvPekRuby", "ルビ追加に失敗しました。");
  pack->standingRuby.FixAll();
  return ScriptCommandNext(task);
}

// Operand: the ruby id; 0 empties the table.
i32 ScriptTMvPekRubyDel(GameTask* task) {
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command)) return TaskActionFailed(SRCPOS);
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) return TaskActionFailed(SRCPOS);
  TextRuby& ruby = pack->standingRuby;
  if (command.operand == 0)
    ruby.Clear();
  else
    ruby.DeleteId(command.operand);
  // A deletion is also stored as a record holding just the id. Operand 7 removes ruby 7 and adds a
  // record with id 7; operand 0 clears the table and leaves a record with id 0.
  TextRubyRecord deletion;
  deletion.id = command.operand;
  if (!ruby.Add(&deletion)) return AppendFailed("TMvPekRubyDel", "削除情報の追加に失敗しました。");
  ruby.FixAll();
  return ScriptCommandNext(task);
}

// Operand: u16 line (low half), u16 indent count (high half).
i32 ScriptTMvPekIndent(GameTask* task) {
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command)) return TaskActionFailed(SRCPOS);
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) return TaskActionFailed(SRCPOS);
  const TextIndentEntry entry = TextIndentFromCommand(command.operand, pack->recordIndex, pack->recordDisplayLength);
  if (!pack->indents.Add(&entry)) return AppendFailed("TMvPekIndent", "インデント追加に失敗しました。");
  pack->indents.FixAll();
  return ScriptCommandNext(task);
}
