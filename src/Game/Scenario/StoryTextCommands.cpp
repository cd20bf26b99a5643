/*
 * Carries out the script commands that open, hide, style, fill and clear the message window. A
 * handler typically takes its operands from the current command, changes text pack 0, which holds
 * the page and its settings, and then passes the pack to the window if one exists. The pack can
 * therefore change while no window is open. On success the script moves to the next command; a
 * handler that returns 0 without moving on is run again with the same command. Bad operands and
 * failed calls mostly end in TaskActionFailed.
 */
#include "Game/Scenario/StoryTextCommands.h"

#include <cstring>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvText.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/TextControl/TextField.h"
#include "Game/TextControl/TextFont.h"
#include "Game/TextControl/TextUtility.h"
#include "Game/WindowControl/AdvWindowSkinData.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WaitIcon.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"

namespace {

StoryPeers& Peers() { return GetScenarioState().peers; }
// Can be null, so the handlers test it before use.
AdvTextInfoPack* Pack() { return TextScene().GetTextPack(0); }

// Copies the bytes because a record can start at an address not aligned for a u32. The value is
// read in the machine's own byte order.
u32 U32At(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// The pack's text handed to the window at once, from its last record.
bool ShowPack(AdvTextInfoPack* pack, bool name, bool tables) {
  // No window counts as success, which lets commands update the pack before a window is opened.
  GameTask* window = GetTextWindowTask();
  if (!window) return true;
  std::vector<PekTextRecord> lines;
  for (u32 i = 0; i < pack->text.GetCount(); ++i) {
    // A record is a 32-bit word followed by its text, hence the text pointer at byte 4. One
    // missing record fails the whole call before the window receives anything.
    const u8* r = pack->text.GetRecord(i);
    if (!r) return false;
    lines.push_back({U32At(r), reinterpret_cast<const char*>(r + 4)});
  }
  // With tables false the window gets null for fonts, indents and colours. An empty pack passes a
  // count of 0 and a null list.
  return TextWindowSetMessage(window, pack->messageKey, pack->recordIndex, pack->recordByteLength, name ? 1 : 0,
                              static_cast<u32>(lines.size()), lines.empty() ? nullptr : lines.data(),
                              tables ? &pack->fonts : nullptr, nullptr, tables ? &pack->indents : nullptr,
                              tables ? &pack->colours : nullptr, pack->typingMode);
}

// Reset the pack, ask the window to clear for its next message and show the
// (now empty) pack at once.
bool RefreshFromPack(AdvTextInfoPack* pack) {
  pack->Reset();
  TextWindowRequestClearAt(0);
  // recordFlags is read after Reset, so the name bit sent is the one Reset leaves behind.
  return ShowPack(pack, pack->recordFlags & 1, true);
}

// Empties the page as well as repainting it, even when there is no window: the pack is reset
// before the window is looked up. Callers must therefore store the new mode or option in the pack
// first.
bool RefreshWindowAfterMode(AdvTextInfoPack* pack) {
  if (!RefreshFromPack(pack)) return false;
  GameTask* window = GetTextWindowTask();
  if (!window) return true;
  if (TextWindow* w = GetTextWindowWork(window)) w->RefreshWaitIcon();
  InvalidateTask(window, nullptr);
  if (window->IsVisible()) {
    if (!ShowPack(pack, pack->recordFlags & 1, true)) return false;
    InvalidateTask(window, nullptr);
  }
  return true;
}

}  // namespace

void TextPositionFromEnd(u16 recordIndex, u16 displayLength, u16 row, u16 column, u16* line, u16* col) {
  *line = static_cast<u16>(recordIndex + row - 1);
  *col = static_cast<u16>(row <= 1 ? column + displayLength - 1 : column - 1);
}

i32 ScriptOpenTextWindow(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  if (!TextWindowCreateCurrent(GetTextWindowSlot())) return TaskActionFailed(SRCPOS);
  if (!Peers().tray->Open(1)) return TaskActionFailed(SRCPOS);
  Peers().tray->SetButtons(3);
  Peers().waitIcon->SetVisible(true);
  Peers().gui->RemoveAll();
  // The script moves on before returning, so the next call runs the following command. c is a copy
  // taken earlier, so c.operand below still belongs to this one.
  ScriptNextCommand(task);
  return c.operand ? 0 : 2;
}

i32 ScriptHideTextWindow(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  HideWindows();
  Peers().textWindow->SetWaitState(0);
  ScriptNextCommand(task);
  return c.operand ? 0 : 2;
}

i32 ScriptTMvPekHref(GameTask* task) {
  ScriptCommand c;
  OperandReader r;
  if (!GetCurrentScriptCommand(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  const u16 row = static_cast<u16>(r.I16()), column = static_cast<u16>(r.I16());
  // This operand is not used but must be read, or the 32-bit reads after it would start at the
  // wrong place.
  r.I16();
  const u32 ref = r.U32(), id = r.U32();
  // One test after the last read covers all the operands, so none of them may be used before it.
  if (!r.Ok()) return TaskActionFailed(SRCPOS);
  AdvTextInfoPack* pack = Pack();
  // Without a pack the raw row and column are checked as they stand.
  u16 line = row, col = column;
  if (pack) TextPositionFromEnd(pack->recordIndex, pack->recordDisplayLength, row, column, &line, &col);
  // A zero position only shows a message and the command goes on, whereas a missing jump target or
  // label below fails it.
  if (line == 0 || col == 0) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "href", "この値はゼロであってはいけません。\nrow=%u, column=%u\n", line, col);
  }
  (void)ref;  // the variable is looked up when the link is followed
  u32 entry[5];
  if (!GetStoryCursor().GetJumpTarget(static_cast<i32>(id), entry)) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "TMvPekHref()", "%s", "ジャンプテーブルＩＤが範囲外です。\n");
    return TaskActionFailed(SRCPOS);
  }
  LabelRecord label;
  // The first two words of the jump target identify the label that has to exist.
  if (!GetLabelById(&label, entry[0], entry[1])) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "TMvPekHref()", "%s", "ラベル情報がありません。\n");
    return TaskActionFailed(SRCPOS);
  }
  return ScriptCommandNext(task);
}

i32 ScriptTMvPekFont(GameTask* task) {
  AdvTextInfoPack* pack = Pack();
  if (!pack) return TaskActionFailed(SRCPOS);
  ScriptCommand c;
  OperandReader r;
  if (!GetCurrentScriptCommand(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  const u16 row = static_cast<u16>(r.I16()), column = static_cast<u16>(r.I16());
  TextFontEntry e{};
  e.count = static_cast<u16>(r.I16());
  e.sizeOperand = static_cast<u16>(r.I16());
  e.colourOperand = r.U32();
  e.decorationOperand = r.U32();
  if (!r.Ok()) return TaskActionFailed(SRCPOS);
  // Fonts are stored by page position, so the command's relative row and column are converted
  // straight into the entry.
  TextPositionFromEnd(pack->recordIndex, pack->recordDisplayLength, row, column, &e.line, &e.column);
  if (!pack->fonts.Add(&e)) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "TMvPekFont", "%s", "フォント設定追加に失敗しました。");
    return TaskActionFailed(SRCPOS);
  }
  return ScriptCommandNext(task);
}

i32 ScriptTextStyle(GameTask* task) {
  ScriptCommand c;
  OperandReader r;
  if (!GetCurrentScriptCommand(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  const u16 size = static_cast<u16>(r.I16());
  const u32 first = r.U32(), second = r.U32();
  if (!r.Ok()) return TaskActionFailed(SRCPOS);
  i32 scale = 0;
  // The size is resolved against a base of 100. If that fails or gives zero or less, the current
  // scale stays.
  if (TextFontResolveSize(&scale, 100, 100, size) && scale > 0) Peers().scene->SetTextScale(static_cast<u32>(scale));
  // All bits set marks a colour as not given. A value still like that after the resolve leaves its
  // bit out of the mask: with only the first resolved the mask is 1, and SetTextColours leaves the
  // second and third alone.
  u32 a = 0xFFFFFFFFu, b = 0xFFFFFFFFu;
  TextFontResolveColor(&a, 0xFFFFFF, 0xFFFFFF, first);
  TextFontResolveColor(&b, 0, 0, second);
  // The block has no third colour: the second serves for both.
  Peers().scene->SetTextColours(a, b, b, (a != 0xFFFFFFFFu ? 1 : 0) | (b != 0xFFFFFFFFu ? 2 : 0));
  return ScriptCommandNext(task);
}

i32 ScriptClearTextStateWord(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  if (c.operand != 0) return TaskActionFailed(SRCPOS);  // only window 0 exists
  return ScriptCommandNext(task);
}

i32 ScriptTextMode(GameTask* task) {
  ScriptCommand c;
  AdvTextInfoPack* pack = Pack();
  if (!GetCurrentScriptCommand(&c) || !pack) return TaskActionFailed(SRCPOS);
  if (!pack->SetTextMode(c.operand)) return TaskActionFailed(SRCPOS);
  // The refresh clears the page, so text shown before a mode change does not survive it.
  if (!RefreshWindowAfterMode(pack)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptTextOption(GameTask* task) {
  ScriptCommand c;
  AdvTextInfoPack* pack = Pack();
  if (!GetCurrentScriptCommand(&c) || !pack) return TaskActionFailed(SRCPOS);
  SrcPos pos = SRCPOS;
  // A wrong mode or an unknown option only shows a message. The command still goes through the
  // refresh below, which empties the page, and the script continues.
  if (pack->GetTextMode() != kTextModeExtended) {
    TraceMessageBox(&pos, nullptr, 0, "", "%s",
                    "現在のテキストモードは拡張モードではないため、このコマンドは使用できません。");
  } else if (c.small == 0) {
    if (!pack->SetAutoPageFeed(c.operand != 0)) return TaskActionFailed(SRCPOS);
  } else if (c.small == 1) {
    if (!pack->SetShowName(c.operand != 0)) return TaskActionFailed(SRCPOS);
  } else {
    TraceMessageBox(&pos, nullptr, 0, "", "オプション %u は無効です。", c.small);
  }
  if (!RefreshWindowAfterMode(pack)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptTypingMode(GameTask* task) {
  ScriptCommand c;
  AdvTextInfoPack* pack = Pack();
  if (!GetCurrentScriptCommand(&c) || !pack) return TaskActionFailed(SRCPOS);
  // The range is tested before the cast to u8, as 256 would otherwise narrow to 0 and pass for a
  // valid mode.
  if (c.operand > 2 || !pack->SetTypingMode(static_cast<u8>(c.operand))) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptSetSkin(GameTask* task) {
  ScriptCommand c;
  OperandReader r;
  AdvTextInfoPack* pack = Pack();
  if (!GetCurrentScriptCommand(&c) || !r.Open(c) || !pack) return TaskActionFailed(SRCPOS);
  u32 available = 0;
  // The rest of the command is a 32-bit length followed by the scrambled skin name.
  const u8* block = r.Rest(&available);
  // 264 bytes of room, the name cut at 259 so it always ends in a zero.
  char name[264] = {};
  if (!block || available < 4) return TaskActionFailed(SRCPOS);
  const u32 length = U32At(block);
  u8 record[4 + 259];
  const u32 kept = length < 259 ? length : 259;
  // available is at least 4 here, so the subtraction cannot wrap. The test covers only the bytes
  // that are copied.
  if (available - 4 < kept) return TaskActionFailed(SRCPOS);
  // The shortened length replaces the stored one so that the record agrees with its contents. A
  // length of 300 becomes 259, making a record of 263 bytes.
  std::memcpy(record, &kept, 4);
  std::memcpy(record + 4, block + 4, kept);
  if (!UnscrambleTextRecords(name, sizeof name - 1, record, 4 + kept, 1, false)) return TaskActionFailed(SRCPOS);
  // The unscrambled text starts at name + 4, after the length word, so this zero limits it to 255
  // bytes.
  name[259] = '\0';
  const i32 skin = SkinDataFindSkin(name + 4);
  if (skin < 0) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, ProgramStrings[PS_GameTitle],
                    "スキン \"%s\" は未定義のスキンです。\nスキン設定を確認してください。", name + 4);
    return TaskActionFailed(SRCPOS);
  }
  // Naming the skin already in use changes nothing and skips the reload.
  if (static_cast<u32>(skin) != pack->skin) {
    pack->skin = static_cast<u32>(skin);
    if (!TextWindowLoadSkin(DataFolder())) return TaskActionFailed(SRCPOS);
    // An open window was built with the old skin, so its wait icon and frames are made again
    // before it is repainted.
    if (GameTask* window = GetTextWindowTask()) {
      if (!TextWindowCreateCurrent(GetTextWindowSlot())) return TaskActionFailed(SRCPOS);
      TextWindow* w = GetTextWindowWork(window);
      if (!WaitIconCreate(0, 0, w ? w->GetWaitIconDefs() : nullptr)) return TaskActionFailed(SRCPOS);
      if (w && !w->SetupFrames()) return TaskActionFailed(SRCPOS);
      if (w) w->RefreshWaitIcon();
      InvalidateTask(window, nullptr);
    }
  }
  return ScriptCommandNext(task);
}

i32 ScriptMoveTextWindow(GameTask* task) {
  ScriptCommand c;
  AdvTextInfoPack* pack = Pack();
  if (!GetCurrentScriptCommand(&c) || !pack) return TaskActionFailed(SRCPOS);
  // The low half is x and the high half y, both signed: 0xFFF60014 gives x 20 and y -10. The pack
  // keeps the position even when there is no window to move.
  pack->x = static_cast<i16>(c.operand & 0xFFFF);
  pack->y = static_cast<i16>(c.operand >> 16);
  if (GameTask* window = GetTextWindowTask()) {
    const Point at{pack->x, pack->y};
    if (!TextWindowMove(window, &at, nullptr)) return TaskActionFailed(SRCPOS);
    InvalidateTask(window, nullptr);
  }
  return ScriptCommandNext(task);
}

i32 ScriptAppendText(GameTask* task) {
  AdvTextInfoPack* pack = Pack();
  if (!pack) return TaskActionFailed(SRCPOS);
  // The new record goes to the window without a name and without the font, indent and colour
  // tables.
  if (!pack->text.NewRecord() || !pack->FixEntries() || !ShowPack(pack, false, false)) return TaskActionFailed(SRCPOS);
  // Must follow ShowPack, which sends recordIndex and recordByteLength as they stood before the
  // header is read.
  pack->ReadHeader();
  return ScriptCommandNext(task);
}

i32 ScriptClearText(GameTask* task) {
  ScriptCommand c;
  AdvTextInfoPack* pack = Pack();
  if (!GetCurrentScriptCommand(&c) || !pack) return TaskActionFailed(SRCPOS);
  const u16 n = static_cast<u16>(c.operand & 0xFFFF);
  // Only the first window exists: n = 0 (all) and n = 1 reset the same pack.
  if (n <= 1) {
    pack->Reset();
    if (n == 0) TextWindowRequestClear();
    else TextWindowRequestClearAt(0);
  }
  // Also reached when n is 2 or more: nothing was reset then, and the window is handed the pack's
  // existing text again.
  if (GameTask* window = GetTextWindowTask()) {
    if (!ShowPack(pack, false, true)) return TaskActionFailed(SRCPOS);
    if (window->IsVisible()) InvalidateTask(window, nullptr);
    else HideTask(window);
  }
  return ScriptCommandNext(task);
}

i32 ScriptSetTextTarget(GameTask* task) {
  ScriptCommand c;
  AdvTextInfoPack* pack = Pack();
  if (!GetCurrentScriptCommand(&c) || !pack) return TaskActionFailed(SRCPOS);
  // The operand counts from 1 and the index from 0, so 3 is stored as 2 and 0 becomes -1.
  pack->colourIndex = static_cast<i32>(c.operand & 0xFFFF) - 1;
  return ScriptCommandNext(task);
}

i32 ScriptAddFieldText(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  TextWindow* w = GetTextWindowWork(GetTextWindowTask());
  if (!w) {
    TRACE_ERROR();
    return 0;  // tried again next frame
  }
  std::string text;
  // The low 16 bits give the number of blank lines; 2 builds " \n \n".
  for (u32 i = 0; i < (c.operand & 0xFFFF); ++i) text += " \n";
  TextRun run;
  run.text = text.c_str();
  w->GetText().GetTextField().AddText(&run);
  return ScriptCommandNext(task);
}

i32 ScriptAddSkinFieldText(GameTask* task) {
  TextWindow* w = GetTextWindowWork(GetTextWindowTask());
  if (!w) {
    TRACE_ERROR();
    // The script has not moved on, so this command runs again until a window exists.
    return 0;
  }
  AdvTextInfoPack* pack = Pack();
  const SkinRecord* skin = pack ? SkinDataGetSkin(pack->skin) : nullptr;
  if (!skin) {
    TRACE_ERROR();
    // A missing pack or skin record ends in failure, unlike the missing window above, which is
    // waited for.
    return -1;
  }
  TextField& field = w->GetText().GetTextField();
  // The spacing comes from the skin the pack currently names; the command's own operand is not
  // read.
  field.SetLineSpace(skin->lineSpace);
  TextRun run;
  run.text = " \n";
  field.AddText(&run);
  field.Update();
  return ScriptCommandNext(task);
}
