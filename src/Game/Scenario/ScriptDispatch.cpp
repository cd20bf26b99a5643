/*
 * Finds the handler for the command under the story cursor and sets it as the task's next action.
 * The command record is copied from the cursor, and longer arguments are read from the file's data
 * area through OperandReader. A handler that falls through to the following command ends with
 * ScriptNextCommand, while a jump or call moves the cursor itself and then uses
 * ScriptRunCurrentCommand. Both record the new position before looking up the handler, so the two
 * belong to the same command. A lookup that finds nothing yields ScriptInvalidCommand, so the task
 * gets an action that fails with a trace instead of a null one.
 */
#include <cstring>
#include <iterator>

#include "Game/SaveControl/LiveSceneState.h"
#include "Game/AdvObject/AdvObjectScript.h"
#include "Game/AdvObject/AdvObjectScriptFilter.h"
#include "Game/BustupControl/Bustup.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffect.h"
#include "Game/WindowControl/FaceWindow.h"
#include "Game/Scenario/ScriptBgCommands.h"
#include "Game/Scenario/ScriptChapterCommands.h"
#include "Game/Scenario/ScriptFadeCommands.h"
#include "Game/Scenario/ScriptSoundCommands.h"
#include "Game/Scenario/ScriptTextTableCommands.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/StoryMessage.h"
#include "Game/Scenario/StoryTextCommands.h"
#include "Game/Scenario/ScriptSelectCommands.h"
#include "Game/Scenario/ScriptTransitionCommands.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/Scenario/StoryCursor.h"
#include "LibApp/Trace.h"

namespace {

// Indexed by opcode, so the order is fixed: entry 22 is "jeqn", the first conditional jump, and 34
// is "Call". A name left out would shift those after it and leave a null pointer at the end, which
// ScriptCommandName would hand to a trace. The names serve traces only; which handler runs is
// decided by the table below.
const char* const kNames[kScriptOpcodeCount] = {
    "Nop", "SetVariable", "AddVariable", "SubtractVariable", "MultiplyVariable", "DivideVariable", "AndVariable",
    "OrVariable", "CopyVariable", "AddVariables", "SubtractVariables", "MultiplyVariables", "DivideVariables",
    "AndVariables", "OrVariables", "Random", "scene", "label", "SetVariableFromTable", "AddVariableFromTable",
    "OrVariableFromTable", "Jump", "jeqn", "jnen", "jlsn", "jgrn", "jlen", "jgen", "jeqh", "jneh", "jlsh", "jgrh",
    "jleh", "jgeh", "Call", "Return", "cleqn", "clnen", "cllsn", "clgrn", "cllen", "clgen", "cleqh", "clneh",
    "cllsh", "clgrh", "clleh", "clgeh", "jt", "jsw", "clt", "clsw", "SetFileMark2", "SetFileMark1",
    "ChapterBegin", "ChapterEnd", "ChapterPoint", "ChapterClear", "Nop58", "SceneTitle", "SceneStackPush",
    "SceneStackPop", "SceneStackClear", "SetSceneValue", "ShowMessage", "ShowMessage2", "OpenTextWindow",
    "HideTextWindow", "TMvPekRuby", "TMvPekRubyDel", "TMvPekHref", "ReturnScene", "ReturnRootScene",
    "TMvPekFont", "TextStyle", "ClearTextStateWord", "TextMode", "TextOption", "TypingMode", "TMvPekIndent",
    "SetSkin", "MoveTextWindow", "AppendText", "br", "brn", "p", "ClearText", "SetTextTarget", "AddFieldText",
    "AddSkinFieldText", "BgSet", "BgSetPlain", "BgImage", "BgmPlay", "BgmStop", "BgmChange", "BgmVolume",
    "SePlay", "SeStop", "SeVolume", "VoicePlay", "VoiceStop", "SoundPush", "SoundPop", "SoundStackClear",
    "Idle105", "Select", "SelectNoTray", "SelectIf", "SelectIfNoTray", "Wait", "Nop111", "WaitClick",
    "WaitSoundEffect", "WaitVoice", "GetSystemSetting", "ScreenVibrate", "ScreenFlash", "ScreenSurprise",
    "ScreenShake", "AddFilterObject", "WaitTransition", "FadeBlack", "(empty)", "FadeWhite", "(empty)",
    "TransitionByNumber", "MaskTransition", "MaskTransitionBg", "MaskClippingTransition", "ScrollTransition",
    "ObjectCreate", "ObjectDelete", "ObjectShow", "ObjectAnchor", "ObjectOffset", "ObjectPosition",
    "ObjectScale", "ObjectAngle", "ObjectOpacity", "ObjectBlend", "ObjectImage", "ObjectPicture",
    "ObjectMotionAdd", "ObjectMotionStop", "ObjectMotionWait", "ObjectFilterPreset", "ObjectModuleDelete",
    "ObjectModuleWait", "ObjectPartsCreate", "ObjectFilterModuleAdd", "EnvironmentAdd", "EnvironmentWait",
    "BustupSet", "BustupClearAll", "BustupModule", "BustupDisplayMode", "FaceSetFace", "FaceSetDefault",
    "FaceSetPosition", "FaceSetOffset", "FaceSetScale", "FaceSetAngle", "FaceSetOpacity", "FaceSetBlend",
    "FaceSetVibrate", "FaceSetShake", "FaceSetMove", "FaceSetFilter", "Ending", "AskSave", "SetSceneFlag",
    "EndReplay", "IsReplay", "ReturnToTitle", "PlayMovie", "(empty)", "SetClearFlag", "ScriptTPRecovery",
    "Idle179", "GetChoiceOrder"};

// The command under the cursor when it has no handler: an empty entry, an
// opcode past the table, or no file at all.
i32 ScriptInvalidCommand(GameTask*) {
  SrcPos pos = SRCPOS;
  const ScenarioCursor& cursor = GetStoryCursor();
  // Without a command there is no opcode to look up, so this case is split off before the opcode
  // is read.
  if (!cursor.HasCommand()) {
    Trace(&pos, 0, "no scenario command to run");
  } else {
    const u16 op = cursor.GetCurrentOpcode();
    Trace(&pos, 0, "opcode %u (%s) has no handler : offset=%u", op, ScriptCommandName(op), cursor.GetCurrentOffset());
  }
  Trace(&pos, 0, "ETA_FAILED\n");
  // The cursor is not moved and no new action is set, so the traced offset is still that of the
  // command that failed.
  return -1;
}

// Handlers by opcode, written in groups and not in numeric order, so search by index when changing
// an entry. A later assignment to the same index replaces an earlier one.
struct Table {
  TaskProc entries[kScriptOpcodeCount];
  Table() {
    // The fill has to come first: the assignments below overwrite it, and an opcode without one,
    // such as 125, keeps a handler that can be called.
    for (auto& e : entries) e = ScriptInvalidCommand;
    entries[0] = entries[58] = entries[111] = ScriptNop;
    entries[1] = ScriptSetVariable;
    entries[2] = ScriptAddVariable;
    entries[3] = ScriptSubtractVariables;  // opcode 3 shares the handler of 10
    entries[4] = ScriptMultiplyVariable;
    entries[5] = ScriptDivideVariable;
    entries[6] = ScriptAndVariable;
    entries[7] = ScriptOrVariable;
    entries[8] = ScriptCopyVariable;
    entries[9] = ScriptAddVariables;
    entries[10] = ScriptSubtractVariables;
    entries[11] = ScriptMultiplyVariables;
    entries[12] = ScriptDivideVariables;
    entries[13] = ScriptAndVariables;
    entries[14] = ScriptOrVariables;
    entries[15] = ScriptRandom;
    entries[16] = ScriptScene;
    entries[17] = ScriptLabel;
    entries[18] = ScriptSetVariableFromTable;
    entries[19] = ScriptAddVariableFromTable;
    entries[20] = ScriptOrVariableFromTable;
    entries[21] = ScriptJump;
    // Twelve opcodes share one handler, which derives the comparison from the distance to 22.
    // Opcode 24 gives 2, less than a number; opcode 30 gives 8, the same comparison against a
    // variable.
    for (u32 op = 22; op <= 33; ++op) entries[op] = ScriptConditionalJumpCommand;
    entries[34] = ScriptCallCommand;
    entries[35] = ScriptReturn;
    // Same scheme with base 36: opcode 41 gives 5, greater or equal against a number. The base
    // passed to ReadCondition must match the start of this range.
    for (u32 op = 36; op <= 47; ++op) entries[op] = ScriptConditionalCallCommand;
    entries[48] = ScriptJt;
    entries[49] = ScriptJsw;
    entries[50] = ScriptClt;
    entries[51] = ScriptClsw;
    entries[105] = entries[179] = ScriptIdle;
    entries[68] = ScriptTMvPekRuby;
    entries[69] = ScriptTMvPekRubyDel;
    entries[79] = ScriptTMvPekIndent;
    entries[90] = ScriptBgSet;
    entries[91] = ScriptBgSetPlain;
    entries[92] = ScriptBgImage;
    entries[110] = ScriptWait;
    entries[121] = ScriptWaitTransition;
    entries[122] = ScriptFadeBlack;
    entries[124] = ScriptFadeWhite;
    entries[126] = ScriptTransitionByNumber;
    entries[127] = ScriptMaskTransition;
    entries[128] = ScriptMaskTransitionBg;
    entries[129] = ScriptMaskClippingTransition;
    entries[130] = ScriptScrollTransition;
    const TaskProc objectCommands[] = {ObjectCreate,   ObjectDelete,    ObjectShow,       ObjectAnchor,
                                       ObjectOffset,   ObjectPosition,  ObjectScale,      ObjectAngle,
                                       ObjectOpacity,  ObjectBlend,     ObjectImage,      ObjectPicture,
                                       ObjectMotionAdd, ObjectMotionAdd, ObjectMotionWait};
    // Fills 131 to 145 from the list's order, so an entry inserted in the middle would move each
    // later command to the wrong opcode.
    for (u32 i = 0; i < std::size(objectCommands); ++i) entries[131 + i] = objectCommands[i];
    entries[147] = ObjectModuleDelete;
    entries[148] = ObjectModuleWait;
    entries[149] = ObjectPartsCreate;
    entries[120] = AddFilterObject;
    entries[146] = ObjectFilterPreset;
    entries[150] = ObjMod_Filter;
    entries[151] = EnvironmentAdd;
    entries[152] = EnvironmentWait;
    const TaskProc soundCommands[] = {ScriptBgmPlay,   ScriptBgmStop,   ScriptBgmChange,  ScriptBgmVolume,
                                      ScriptSePlay,    ScriptSeStop,    ScriptSeVolume,   ScriptVoicePlay,
                                      ScriptVoiceStop, ScriptSoundPush, ScriptSoundPop,   ScriptSoundStackClear};
    // Twelve handlers in opcode order, for 93 to 104; 105 is set separately as an idle command.
    for (u32 i = 0; i < std::size(soundCommands); ++i) entries[93 + i] = soundCommands[i];
    entries[113] = ScriptWaitSoundEffect;
    entries[114] = ScriptWaitVoice;
    entries[52] = ScriptSetFileMark2;
    entries[54] = ScriptChapterBegin;
    entries[55] = ScriptChapterEnd;
    entries[56] = ScriptChapterPoint;
    entries[57] = ScriptChapterClear;
    entries[53] = ScriptSetFileMark1;
    entries[59] = ScriptSceneTitle;
    entries[60] = ScriptSceneStackPush;
    entries[61] = ScriptSceneStackPop;
    entries[62] = ScriptSceneStackClear;
    entries[63] = ScriptSetSceneValue;
    entries[71] = ScriptReturnScene;
    entries[72] = ScriptReturnRootScene;
    entries[112] = ScriptWaitClick;
    entries[115] = ScriptGetSystemSetting;
    entries[169] = ScriptEnding;
    entries[170] = ScriptAskSave;
    entries[171] = ScriptSetSceneFlag;
    entries[172] = ScriptEndReplay;
    entries[173] = ScriptIsReplay;
    entries[174] = ScriptReturnToTitle;
    entries[175] = ScriptPlayMovie;
    entries[177] = ScriptSetClearFlag;
    entries[178] = ScriptTPRecovery;
    entries[180] = ScriptGetChoiceOrder;
    entries[64] = entries[65] = ScriptShowMessage;
    entries[83] = ScriptBr;
    entries[84] = ScriptBrn;
    entries[85] = ScriptP;
    entries[66] = ScriptOpenTextWindow;
    entries[67] = ScriptHideTextWindow;
    entries[70] = ScriptTMvPekHref;
    entries[73] = ScriptTMvPekFont;
    entries[74] = ScriptTextStyle;
    entries[75] = ScriptClearTextStateWord;
    entries[76] = ScriptTextMode;
    entries[77] = ScriptTextOption;
    entries[78] = ScriptTypingMode;
    entries[80] = ScriptSetSkin;
    entries[81] = ScriptMoveTextWindow;
    entries[82] = ScriptAppendText;
    entries[86] = ScriptClearText;
    entries[87] = ScriptSetTextTarget;
    entries[88] = ScriptAddFieldText;
    entries[89] = ScriptAddSkinFieldText;
    entries[106] = ScriptSelect;
    entries[107] = ScriptSelectNoTray;
    entries[108] = ScriptSelectIf;
    entries[109] = ScriptSelectIfNoTray;
    entries[116] = ScriptScreenVibrate;
    entries[117] = ScriptScreenFlash;
    entries[118] = ScriptScreenSurprise;
    entries[119] = ScriptScreenShake;
    entries[153] = ScriptBustupSet;
    entries[154] = ScriptBustupClearAll;
    entries[155] = ScriptBustupModule;
    entries[156] = ScriptBustupDisplayMode;
    const TaskProc faceCommands[] = {FaceSetFace,   FaceSetDefault, FaceSetPosition, FaceSetOffset,
                                     FaceSetScale,  FaceSetAngle,   FaceSetOpacity,  FaceSetBlend,
                                     FaceSetVibrate, FaceSetShake,  FaceSetMove,     FaceSetFilter};
    // Twelve handlers in opcode order, for 157 to 168, ending just before the entry for 169.
    for (u32 i = 0; i < std::size(faceCommands); ++i) entries[157 + i] = faceCommands[i];
    // Both already hold this value from the fill. The third "(empty)" name, 125, relies on the
    // fill alone.
    entries[123] = entries[176] = ScriptInvalidCommand;
  }
};

// Filled by a constructor during static initialization and constant afterwards. Initializers of
// globals in other source files should not look up handlers, as the order between files is not
// fixed.
const Table g_table;

}  // namespace

// On false, out is left untouched, so callers must test the result before they use a field. The
// result is a copy and stays valid after the cursor moves.
bool GetCurrentScriptCommand(ScriptCommand* out) {
  const u8* p = GetStoryCursor().GetCurrentCommand();
  if (!p || !out) return false;
  // Fields lie at bytes 0, 2, 4 and 8 of the 12-byte record. memcpy is used because the record
  // comes as a plain byte pointer with no promise of alignment; values are taken in the machine's
  // byte order.
  std::memcpy(&out->opcode, p, 2);
  std::memcpy(&out->small, p + 2, 2);
  std::memcpy(&out->operand, p + 4, 4);
  std::memcpy(&out->debugOffset, p + 8, 4);
  return true;
}

u32 GetCurrentScriptOffset() { return GetStoryCursor().GetCurrentOffset(); }

// Positions count from the start of the block, and m_size is what remains of the data area behind
// it, not the length of the block itself. With 100 bytes of data and operand 96, one U32 succeeds
// and a second one fails. Opening again resets the reader, including an earlier failure.
bool OperandReader::Open(const ScriptCommand& command) {
  const ScenarioFile* file = GetStoryCursor().GetCurrentFile();
  // An operand equal to the data size is accepted as an empty block: Open succeeds and the first
  // read fails. The check also keeps the subtraction for m_size from wrapping below zero.
  m_ok = file && command.operand <= file->GetDataSize();
  m_data = m_ok ? file->GetData() + command.operand : nullptr;
  m_size = m_ok ? file->GetDataSize() - command.operand : 0;
  m_pos = 0;
  return m_ok;
}

// A failure sticks: later reads return 0 too, even if a smaller one would still fit. A handler can
// thus read several values in a row and test Ok() once, before it uses them.
u32 OperandReader::U32() {
  // m_pos never exceeds m_size, so the difference cannot wrap; comparing m_pos + 4 with m_size
  // could overflow near the top of the range.
  if (!m_ok || m_size - m_pos < 4) {
    m_ok = false;
    return 0;
  }
  u32 v;
  std::memcpy(&v, m_data + m_pos, 4);
  m_pos += 4;
  return v;
}

// Advances by exactly two bytes and skips no padding, so a U32 after a single I16 is read from an
// unaligned position, which the memcpy there allows.
i16 OperandReader::I16() {
  if (!m_ok || m_size - m_pos < 2) {
    m_ok = false;
    return 0;
  }
  i16 v;
  std::memcpy(&v, m_data + m_pos, 2);
  m_pos += 2;
  return v;
}

// Needs one remaining byte; at the end of the data area it fails like the wider reads and leaves
// m_pos where it was.
u8 OperandReader::U8() {
  if (!m_ok || m_size - m_pos < 1) {
    m_ok = false;
    return 0;
  }
  return m_data[m_pos++];
}

const char* ScriptCommandName(u32 opcode) { return opcode < kScriptOpcodeCount ? kNames[opcode] : "?"; }

// The range check guards the array access, since the opcode comes straight from the scenario file.
// 180 is the last valid index; 181 and above get the failing handler.
TaskProc ScriptGetCommandHandler(u32 opcode) {
  return opcode < kScriptOpcodeCount ? g_table.entries[opcode] : ScriptInvalidCommand;
}

// Must run after the cursor has moved, otherwise the stored offset and source line are those of
// the command just left.
void ScriptRecordPosition() {
  const ScenarioCursor& cursor = GetStoryCursor();
  SetScriptOffset(static_cast<i32>(cursor.GetCurrentOffset()));
  SetScriptSourceLine(static_cast<i32>(cursor.GetSourceLine()));
}

// Also covers a cursor that ran past its last command: the task then gets the failing handler,
// which traces that there is nothing to run.
static TaskProc CurrentHandler() {
  const ScenarioCursor& cursor = GetStoryCursor();
  return cursor.HasCommand() ? ScriptGetCommandHandler(cursor.GetCurrentOpcode()) : ScriptInvalidCommand;
}

// Leaves the task alone, so a handler can step the cursor first and choose its own action.
// FadeToColorCommand does this to wait for a fade while holding on to the next handler; during
// that wait the recorded position is already that of the next command.
TaskProc ScriptAdvanceAndGetHandler() {
  GetStoryCursor().Next();
  ScriptRecordPosition();
  return CurrentHandler();
}

// The cursor moves even when task is null; only the action is left out then. Calling it twice for
// one command would skip a command.
void ScriptNextCommand(GameTask* task) {
  const TaskProc handler = ScriptAdvanceAndGetHandler();
  if (task) task->SetAction(handler, 0);
}

// For callers that have already put the cursor on the target. ScriptNextCommand in its place would
// step past the first command of the label.
void ScriptRunCurrentCommand(GameTask* task) {
  // After a jump or a call the position that saves keep and the scenario
  // mode resumes from is the command landed on: left at the jump, a screen
  // command there (the ending, say) would resume at the jump, or at an
  // offset of the file the call left.
  ScriptRecordPosition();
  if (task) task->SetAction(CurrentHandler(), 0);
}
