/*
 * Puts a script message on screen and holds the story until the player moves on. ScriptShowMessage
 * queues the voice, WaitVoiceFade waits for the old one, and ShowMessageText appends the decoded
 * records to the current text pack and gives it to the window. Text waits then pass through
 * WaitMessageTyping to a line wait or a page wait, which marks the text read and advances the
 * script. The pack carries the state between these actions, so it must exist throughout, and the
 * command is decoded afresh wherever it is needed.
 */
#include "Game/Scenario/StoryMessage.h"

#include <cstring>
#include <memory>

#include "Game/AppMode.h"
#include "Game/BackLogControl/TextHistory.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "Game/SpeakerCategory.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvText.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/TextControl/TextField.h"
#include "Game/TextControl/TextRuby.h"
#include "Game/TextControl/TextUtility.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WaitIcon.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "LibGame/SkipText.h"
#include "LibGame/WheelAccumulator.h"

namespace {

StoryPeers& Peers() { return GetScenarioState().peers; }
AdvTextInfoPack* CurrentPack() { return TextScene().GetTextPack(0); }

// Records follow each other with no padding, so a length can sit at an odd address; the copy
// avoids an unaligned read.
u32 U32At(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

TextWindow* Window() { return GetTextWindowWork(GetTextWindowTask()); }

// Without a window this is 0, so an overflow test built on it counts the new lines alone.
u32 FieldLines() {
  TextWindow* w = Window();
  return w ? static_cast<u32>(w->GetText().GetTextField().GetLineBoxes().size()) : 0;
}

// The skip-unread option makes every text count as read here, so callers need no separate test for
// it.
bool IsRead(u32 key) {
  return ReadTextFlags().IsRead(static_cast<u32>(GetScenarioFile()), key) || GetSystemInf().IsSkipUnread();
}

void StopSkipAutoOnLink() {
  if (GetSystemInf().IsLinkStopsSkip()) SetSkipMode(false);
  if (GetSystemInf().IsLinkStopsAuto()) SetAutoMode(false);
}

}  // namespace

// The pack's text handed to the window from the given start.
bool ShowTextPack(AdvTextInfoPack* pack, u32 startLine, u32 startByte, bool name, const TextRuby* ruby, bool tables) {
  std::vector<PekTextRecord> lines;
  const u32 count = pack->text.GetCount();
  for (u32 i = 0; i < count; ++i) {
    // A record is a 4-byte length followed by its text. The list built here points into the pack
    // and copies no text, so the pack must not change before the window call returns.
    const u8* r = pack->text.GetRecord(i);
    if (!r) return false;
    lines.push_back({U32At(r), reinterpret_cast<const char*>(r + 4)});
  }
  return TextWindowSetMessage(GetTextWindowTask(), pack->messageKey, startLine, startByte, name ? 1 : 0, count,
                              lines.empty() ? nullptr : lines.data(), tables ? &pack->fonts : nullptr, ruby,
                              tables ? &pack->indents : nullptr, tables ? &pack->colours : nullptr, pack->typingMode);
}

namespace {

// ShowMessageText calls this after the window has been created, because the icon definitions come
// from that window; without one the icon is created with null definitions.
bool OpenTrayAndIcon() {
  if (!Peers().tray->Open(1)) return false;
  Peers().tray->SetButtons(3);
  TextWindow* w = Window();
  if (!WaitIconCreate(0, 0, w ? w->GetWaitIconDefs() : nullptr)) return false;
  return true;
}

// Called by both click waits on every frame. It stops the transition before warning, so the
// warning is not repeated on the next frame unless another transition has started.
void StopTransitionWithWarning() {
  if (!IsTransitionRunning()) return;
  StopTransition();
  SrcPos pos = SRCPOS;
  TraceMessageBox(&pos, nullptr, 0, "デバッグ時の警告", "%s",
                  "ユーザーが入力できる状態でトランジションは使用しないようにしてください。\n"
                  "トランジションを強制終了します。");
}

// Leaves the voice running over the page change when the player has chosen to keep it; otherwise
// it is stopped with the same 400 that ScriptShowMessage uses.
void FadeVoiceAtPage() {
  if (IsVoicePlaying(0) && !GetSystemInf().GetVoiceKeepOnPage()) StopOtherVoices(0, 400);
}

i32 ShowMessageText(GameTask* task, const MessageCommandInfo& info);

// Runs once per frame between ScriptShowMessage and ShowMessageText. Returning 0 keeps the task in
// this action, and a message without a voice does not wait for the old voice to end.
i32 WaitVoiceFade(GameTask* task) {
  if (IsWaitSkipInput()) SetEffectSkipRequested(true);
  ScriptCommand c;
  MessageCommandInfo info;
  if (!GetCurrentScriptCommand(&c) || !DecodeMessageCommand(c, &info)) return TaskActionFailed(SRCPOS);
  if (info.voiceId && IsVoicePlaying(0)) {
    // A skip request does not wait for the old voice to end: command 0 is sent and the message
    // goes on in the same frame.
    if (!IsEffectSkipRequested()) return 0;
    VoiceCommand(0, 0, 0, false, 0);
  }
  // With both fade options on, the text is also held back while the fade state is 2. A skip
  // request or skip mode passes this at once.
  if (GetSystemInf().IsVoiceBgmFade() && GetSystemInf().IsVoiceWaitFade() && GetVoicePlaybackFadeState() == 2 &&
      !IsEffectSkipRequested() && !IsSkipMode())
    return 0;
  return ShowMessageText(task, info);
}

i32 ShowMessageText(GameTask* task, const MessageCommandInfo& info) {
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) return TaskActionFailed(SRCPOS);
  // Page overflow: the new lines would not fit under what the window holds.
  if (Window() && info.recordCount + FieldLines() > kMaxWindowLines) {
    // The slot index can be negative, in which case slot 0 is cleared. For example, 12 lines on
    // screen and a 3-line message make 15, more than the 14 allowed, so the old lines go first.
    TextWindowRequestClearAt(static_cast<u32>(TextScene().GetTextWindowIndex() < 0 ? 0 : TextScene().GetTextWindowIndex()));
    TextScene().ClearTextHistoryEntries();
    Window()->GetText().Clear();
  }
  u16 flags = info.flags;
  // A name is accepted only as the first record of an empty pack; later in the page the flag is
  // dropped from the local copy and the message is still shown.
  if ((flags & 1) && pack->IsShowName() && pack->text.GetCount() > 0) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "", "テキストクリア直後でなければネームを表示することはできません。\nネームを強制解除します。\nfile=%u, line=%u",
                    static_cast<u32>(GetScenarioFile()), static_cast<u32>(GetScriptSourceLine()));
    flags = static_cast<u16>(flags & ~1u);
  }
  pack->voiceId = info.voiceId;
  pack->scenarioFile = static_cast<u32>(GetScenarioFile());
  pack->messageKey = info.messageKey;
  pack->showing |= 1;
  u8* buffer = GetScenarioState().messageText;
  // From here on the lengths and text are read from this shared buffer, not from info.records,
  // which still holds the scrambled form.
  if (!UnscrambleTextRecords(buffer, kMessageTextBufferSize, info.records, info.recordBytes, info.recordCount, false))
    return TaskActionFailed(SRCPOS);
  // Character colour at the end of the text so far.
  TextCharDefColorEntry colour;
  colour.line = pack->recordIndex;
  colour.column = pack->recordDisplayLength;
  // A colour already set on the pack wins over the one the command would choose; -1 means neither
  // applies and no entry is added.
  const i32 index = pack->colourIndex != -1 ? pack->colourIndex : GetMessageColorIndex(flags, info, buffer);
  if (index != -1) {
    colour.category = static_cast<u32>(index);
    if (!pack->colours.Add(&colour)) return TaskActionFailed(SRCPOS);
  }
  auto ruby = std::make_unique<TextRuby>();
  if (info.rubyCount) {
    u32 used = 0;
    if (!TextRubyParse(info.ruby, info.rubyBytes, info.rubyCount, ruby.get(), &used)) return TaskActionFailed(SRCPOS);
  }
  // The command counts its ruby positions from its own start, so they are shifted to the point in
  // the pack where the new text begins.
  ruby->Offset(pack->recordIndex, pack->recordDisplayLength);
  // The order matters: the accumulated table takes this message's ruby before the standing ruby is
  // mixed in, so the standing entries are not accumulated again with each message.
  if (!pack->accumulatedRuby.Merge(ruby.get(), 0, 0) || !ruby->Merge(&pack->standingRuby, 0, 0)) return TaskActionFailed(SRCPOS);
  // The records as one block: their sizes for the backlog.
  u32 size = 0;
  // Each record takes 4 bytes more than its text. Two records of 10 and 6 bytes give 14 and then
  // 24, and the running sum also serves as the offset of the next length.
  for (u32 i = 0; i < info.recordCount; ++i) size += 4 + U32At(buffer + size);
  BackLogAddMessage(buffer, size, info.recordCount, info.voiceId, (flags & 1) != 0, ruby.get(), pack->recordIndex,
                    pack->recordDisplayLength);
  if (info.flags & 1) ruby->Offset(1, 0);
  Peers().scene->MarkVoiceCharacter(GetVoiceCharacter(info.voiceId));
  // Taken before SetFlag below marks this message as read; asked later, a first showing would
  // already look read to the skip button.
  const bool read = IsRead(info.messageKey);
  u32 voice = info.voiceId;
  if (IsSkipMode()) {
    // Skip mode goes on silently over read text. Unread text or a skip input ends it, and the
    // voice is then kept.
    if (read && !IsWaitSkipInput()) {
      voice = 0;
    } else {
      SetSkipMode(false);
      if (GetSystemInf().IsConfirm(0) && !read)
        Peers().screens->MessageDialogOpen(0, "未読テキストをスキップすることはできません。");
      Peers().tray->Invalidate();
    }
  } else if ((g_InputPlus().GetHeld() & kButtonFastForward) || IsEffectSkipRequested()) {
    voice = 0;
  }
  // Whether the page starts with a name is decided by its first message alone; later messages on
  // the page leave the flag as it is.
  if (pack->text.GetCount() == 0) pack->recordFlags = (flags & 1) ? 1 : 0;
  // The start is the pack's position before the append. The window receives the whole pack but is
  // told where the new part begins.
  const u32 startLine = pack->recordIndex, startByte = pack->recordByteLength;
  std::vector<PekTextRecord> records;
  for (u32 i = 0, at = 0; i < info.recordCount; ++i) {
    const u32 len = U32At(buffer + at);
    records.push_back({len, reinterpret_cast<const char*>(buffer + at + 4)});
    at += 4 + len;
  }
  if (!pack->text.AppendRecords(info.recordCount, records.data())) return TaskActionFailed(SRCPOS);
  if (!TextWindowCreateCurrent(GetTextWindowSlot())) return TaskActionFailed(SRCPOS);
  if (!ShowTextPack(pack, startLine, startByte, pack->recordFlags & 1, ruby.get(), true)) return TaskActionFailed(SRCPOS);
  pack->ReadHeader();
  if (!OpenTrayAndIcon()) return TaskActionFailed(SRCPOS);
  Peers().gui->RemoveAll();
  if (!Peers().screens->FaceOpen()) return TaskActionFailed(SRCPOS);
  // The face's actions run while the message is on screen (FaceOpen has
  // already started them at once when skipping).
  if (!Peers().screens->FaceSetHidden(0, 0)) return TaskActionFailed(SRCPOS);
  i32 result;
  // With automatic page feed the script stays at this command, and the page wait later marks it
  // read and advances. Otherwise no wait belongs to the message, so it is marked read here and the
  // script moves on at once.
  if (pack->IsAutoPageFeed()) {
    pack->FixEntries();
    task->SetAction(WaitMessageTyping, TaskArg(EnterPageWait));
    result = 0;
  } else {
    ReadTextFlags().SetFlag(static_cast<u32>(GetScenarioFile()), info.messageKey);
    pack->FixEntries();
    ScriptNextCommand(task);
    result = 2;
  }
  TextWindowSetWaitState(GetTextWindowTask(), 1);
  Peers().tray->EnableSkipButton(read);
  if (TextWindowHasSelectedLink(GetTextWindowTask())) StopSkipAutoOnLink();
  if (voice) {
    const u32 character = GetVoiceCharacter(voice);
    Peers().scene->MarkVoiceCharacter(character);
    if (GetSystemInf().IsCharaVoiceOn(character))
      VoiceCommand(1, static_cast<i32>(GetVoiceNumber(voice)), character, false, 0);
    SetVoicePlaybackState(voice, 2);
  } else if (info.voiceId) {
    RemoveVoicePlayback(info.voiceId);
  }
  return result;
}

// The common start of br, brn and p.
i32 BeginTextClickWait(GameTask* task, const char* name, TaskProc next) {
  SetEffectSkipRequested(false);
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) return TaskActionFailed(SRCPOS);
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  // The operand of a text wait is a read key of its own, looked up in the same per-file flags as a
  // message's key.
  const bool read = IsRead(c.operand);
  if (pack->IsAutoPageFeed()) {
    SrcPos pos = SRCPOS;
    char caption[32];
    std::snprintf(caption, sizeof caption, "script %s", name);
    TraceMessageBox(&pos, nullptr, 0, caption, "%s",
                    "自動改行が有効になっているので何もせず通過します。\n"
                    "※自動改行が有効になっている時は使用しないようにしてください。");
    ScriptNextCommand(task);
    return 2;
  }
  if (!GetTextWindowTask()) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, name, "%s", "テキストウインドが表示されていません。");
  }
  // Replaces the message's key with the wait's own, so the click that ends the wait marks this key
  // as read.
  pack->messageKey = c.operand;
  pack->scenarioFile = static_cast<u32>(GetScenarioFile());
  if (!Peers().tray->Open(1)) return TaskActionFailed(SRCPOS);
  Peers().tray->SetButtons(3);
  if (GameTask* icon = GetWaitIconTask()) SetTaskVisible(icon, true);
  Peers().gui->RemoveAll();
  if (c.small > 1) return TaskActionFailed(SRCPOS);
  pack->showing |= 1;
  // Skip mode does not run past unread text: it ends here, and the wait then needs the player.
  if (IsSkipMode() && (IsWaitSkipInput() || !read)) {
    SetSkipMode(false);
    Peers().tray->Invalidate();
  }
  // The typing wait comes first even if the text is already complete; the line or page wait
  // travels along as the task's argument.
  task->SetAction(WaitMessageTyping, TaskArg(next));
  return 0;
}

}  // namespace

// Splits the command into two leading numbers (voice and extra offset) and a body holding the key,
// the record count and the records. The pointers in out refer to the command's own data, so they
// are valid only as long as that data is.
bool DecodeMessageCommand(const ScriptCommand& command, MessageCommandInfo* out) {
  *out = MessageCommandInfo{};
  out->flags = command.small;
  OperandReader r;
  if (!r.Open(command)) return false;
  out->voiceId = r.U32();
  out->extraOffset = r.U32();
  u32 available = 0;
  const u8* body = r.Rest(&available);
  if (!r.Ok() || available < 8) {
    TRACE_ERROR();
    return false;
  }
  out->body = body;
  out->messageKey = U32At(body);
  out->recordCount = U32At(body + 4);
  out->records = body + 8;
  out->recordBytes = available - 8;
  if (command.small & 2) {
    // The offset is checked against the size before the subtraction, since an unsigned difference
    // would wrap. The 8 bytes are the block's size and its ruby count.
    if (out->extraOffset > available || available - out->extraOffset < 8) {
      TRACE_ERROR();
      return false;
    }
    out->extraSize = U32At(body + out->extraOffset);
    out->extra = body + out->extraOffset + 4;
    out->rubyCount = U32At(out->extra);
    // The size must cover more than the 4-byte count when any ruby is announced.
    if (out->extraSize <= 4 && out->rubyCount > 0) {
      TRACE_ERROR();
      return false;
    }
    out->ruby = out->extra + 4;
    out->rubyBytes = available - out->extraOffset - 8;
    // The records end where the extra block begins. With 100 bytes available and an offset of 40,
    // recordBytes falls from 92 to 32 and rubyBytes is 52. An offset below 8 wraps to a huge
    // value, so the smaller, earlier size stays.
    out->recordBytes = out->extraOffset - 8 < out->recordBytes ? out->extraOffset - 8 : out->recordBytes;
  }
  return true;
}

// Needs the pack's showing bit as well as complete text, so after ClearMessageShown it is false
// even while finished text is still in the window.
bool IsMessageTyped() {
  AdvTextInfoPack* pack = CurrentPack();
  return pack && (pack->showing & 1) && TextWindowIsTextComplete(GetTextWindowTask());
}

i32 GetMessageColorIndex(u16 flags, const MessageCommandInfo& info, const u8* buffer) {
  // With both bits set the first record is the speaker's name and picks the colour. The buffer
  // must already be unscrambled; the copy stops at 1024 bytes, which leaves the last byte as
  // terminator.
  if ((flags & 16) && (flags & 1)) {
    char name[1025] = {};
    const u32 len = U32At(buffer);
    std::memcpy(name, buffer + 4, len < 1024 ? len : 1024);
    return GetSpeakerCategory(name);
  }
  // The colour follows the character the voice belongs to; an unvoiced message gets none.
  if (flags & 32) return info.voiceId ? static_cast<i32>(GetVoiceCharacter(info.voiceId)) : -1;
  return -1;
}

bool ClearMessageShown() {
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) {
    TRACE_ERROR();
    return false;
  }
  pack->showing &= ~1u;
  return true;
}

bool ResumeShownMessageWait(GameTask* task) {
  AdvTextInfoPack* pack = CurrentPack();
  ScriptCommand c;
  MessageCommandInfo info;
  // Only a message with AutoPageFeed waits at its own command; without it the
  // position has moved past the message before any wait.
  if (!pack || !pack->IsAutoPageFeed() || pack->text.GetCount() == 0 || !GetTextWindowTask()) return false;
  if (!GetCurrentScriptCommand(&c) || (c.opcode != 64 && c.opcode != 65) || !DecodeMessageCommand(c, &info)) return false;
  // Keys are paired with the file number in the read flags, so both must match before the restored
  // page counts as this message.
  if (info.messageKey != pack->messageKey || pack->scenarioFile != static_cast<u32>(GetScenarioFile())) return false;
  pack->showing |= 1;
  if (!Peers().screens->FaceOpen() || !Peers().screens->FaceSetHidden(0, 0)) TRACE_ERROR();
  TextWindowSetWaitState(GetTextWindowTask(), 1);
  Peers().tray->EnableSkipButton(IsRead(info.messageKey));
  // The text is complete: the typing wait hands over to the page wait.
  task->SetAction(WaitMessageTyping, TaskArg(EnterPageWait));
  return true;
}

i32 ScriptShowMessage(GameTask* task) {
  SetEffectSkipRequested(false);
  if (!CurrentPack()) return TaskActionFailed(SRCPOS);
  ScriptCommand c;
  MessageCommandInfo info;
  if (!GetCurrentScriptCommand(&c) || !DecodeMessageCommand(c, &info)) return TaskActionFailed(SRCPOS);
  if (info.voiceId) {
    // The old voice is stopped here and its end is awaited in WaitVoiceFade, so a new voice does
    // not start over it.
    if (IsVoicePlaying(0)) StopOtherVoices(0, 400);
    if (!IsEffectSkipRequested() && !IsSkipMode()) AddVoicePlayback(info.voiceId);
  }
  TextWindowSetWaitState(GetTextWindowTask(), 1);
  task->SetAction(WaitVoiceFade, 0);
  return 0;
}

i32 ScriptBr(GameTask* task) { return BeginTextClickWait(task, "br", EnterLineWait); }
i32 ScriptBrn(GameTask* task) { return BeginTextClickWait(task, "brn", EnterLineWait); }
i32 ScriptP(GameTask* task) { return BeginTextClickWait(task, "p", EnterPageWait); }

i32 WaitMessageTyping(GameTask* task) {
  TrayPeer& tray = *Peers().tray;
  // Read once at the top so that a click meant for a tray button neither ends skip or auto mode
  // nor completes the text.
  const bool trayCommand = tray.HasCommand();
  if (!CurrentPack()) return TaskActionFailed(SRCPOS);
  const bool skipInput = IsWaitSkipInput();
  if (IsSkipMode()) {
    if (skipInput && GetSystemInf().IsClickStopsSkip() && !trayCommand) {
      SetSkipMode(false);
      tray.Invalidate();
    }
  } else if (IsAutoMode()) {
    if (skipInput && GetSystemInf().IsClickStopsAuto() && !trayCommand) {
      SetAutoMode(false);
      tray.Invalidate();
    }
  }
  const bool advance = IsAdvanceRequested() && !trayCommand;
  // Text speed 0 means no typing effect: the text is completed on the first frame.
  const bool finish = GetSystemInf().GetTextSpeed() == 0 || (skipInput && !trayCommand) || IsSkipMode();
  if ((g_InputPlus().GetHeld() & (kButtonRight | kButtonMenu)) || finish || advance)
    TextWindowFinishTyping(GetTextWindowTask());
  // Tested after the finish request, so text completed by it can move on in this same frame.
  if (!IsMessageTyped()) {
    TextWindowSetWaitState(GetTextWindowTask(), 1);
    return 0;
  }
  // The automatic delay is set once the text is complete, so typing time does not use it up.
  if (IsAutoMode()) tray.SetAutoWait(GetSystemInf().GetAutoWait());
  task->SetAction(nullptr, 0);
  return 0;
}

// Also the resume point given to Story: coming back from a screen or the backlog enters the line
// wait afresh.
i32 EnterLineWait(GameTask* task) {
  task->SetAction(WaitLineClick, 0);
  return 0;
}

i32 EnterPageWait(GameTask* task) {
  task->SetAction(WaitMessageClick, 0);
  return 0;
}

i32 WaitLineClick(GameTask* task) {
  GameTask* window = GetTextWindowTask();
  TextWindowSetWaitState(window, 2);
  // All nine low button bits are on while the player can act; the mask returns to 3 as soon as the
  // wait is passed.
  Peers().tray->SetButtons(0x1FF);
  StopTransitionWithWarning();
  i32 result = 0;
  // System commands come first. When Story has handled the frame, its result is returned and the
  // input below is not looked at.
  if (Story(&result, false, task, EnterLineWait)) return result;
  if (IsFastForwardHeld(window)) return 0;
  const InputPlus& in = g_InputPlus();
  // Auto mode passes as soon as Story returns false; no delay is counted in this function.
  const bool go = (in.GetHeld() & kButtonFastForward) || (in.GetPressed() & (kButtonLeft | kButtonDecide)) ||
                  IsSkipMode() || IsAutoMode() ||
                  (GetSystemInf().IsWheelDownNext() && g_WheelAccumulator().GetWheelNotches() < 0);
  if (!go) return 0;
  // The save point is pushed before the pack, the read flags and the script position change, so it
  // is taken with the wait still in place.
  if (TextWindowHasSelectedLink(window)) Peers().scene->PushSavePoint(4);
  Peers().tray->SetButtons(3);
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) return TaskActionFailed(SRCPOS);
  pack->colourIndex = -1;
  pack->FixEntries();
  ScriptCommand c;
  // The script still stands at the wait's own command. 84 is brn, which opens a new record so that
  // the following text starts on a new line; the window is given the pack again at that point. The
  // other line wait leaves the record open.
  if (GetCurrentScriptCommand(&c) && c.opcode == 84) {
    TextWindowSetWaitState(window, 0);
    if (!pack->text.NewRecord()) return TaskActionFailed(SRCPOS);
    pack->FixEntries();
    Peers().gui->RemoveAll();
    if (!ShowTextPack(pack, pack->recordIndex, pack->recordByteLength, false, nullptr, false)) return TaskActionFailed(SRCPOS);
    pack->ReadHeader();
  }
  ReadTextFlags().SetFlag(static_cast<u32>(GetScenarioFile()), pack->messageKey);
  FadeVoiceAtPage();
  Peers().screens->FaceSetHidden(1, 0);
  ClearMessageShown();
  Peers().scene->CommitTextSavePoint();
  ScriptNextCommand(task);
  return 2;
}

i32 WaitMessageClick(GameTask* task) {
  GameTask* window = GetTextWindowTask();
  // The wait icon differs while a voice is still playing: 4 with voice, 3 without, chosen anew
  // each frame.
  TextWindowSetWaitState(window, IsVoicePlaying(0) ? 4 : 3);
  Peers().tray->SetButtons(0x1FF);
  StopTransitionWithWarning();
  i32 result = 0;
  if (Story(&result, false, task, EnterPageWait)) return result;
  if (IsFastForwardHeld(window)) return 0;
  if (!IsAdvanceRequested() && !IsAutoMode()) return 0;
  if (TextWindowHasSelectedLink(window)) Peers().scene->PushSavePoint(4);
  TextWindowSetWaitState(window, 0);
  Peers().tray->SetButtons(3);
  AdvTextInfoPack* pack = CurrentPack();
  if (!pack) return TaskActionFailed(SRCPOS);
  TextWindow* w = Window();
  // Without a window the task stays in this wait and tries again next frame; the page is not
  // passed.
  if (!w) {
    TRACE_ERROR();
    return 0;
  }
  TextField& field = w->GetText().GetTextField();
  // A field of 15 lines or more is cleared; one of up to 14 keeps its text and gets two line
  // breaks, which set the next page apart below it.
  if (field.GetLineBoxes().size() > kMaxWindowLines) {
    TextWindowRequestClearAt(0);
    TextScene().ClearTextHistoryEntries();
  } else {
    TextRun run;
    run.text = "\n\n";
    field.AddText(&run);
    field.Update();
  }
  pack->colourIndex = -1;
  FadeVoiceAtPage();
  // Uses the pack's key, so it has to come before the Reset below.
  ReadTextFlags().SetFlag(static_cast<u32>(GetScenarioFile()), pack->messageKey);
  Peers().screens->FaceSetHidden(1, 0);
  ClearMessageShown();
  Peers().gui->RemoveAll();
  // The history takes the finished page before Reset empties the pack, and the save point is
  // committed after both, so it holds the page as history and an empty pack.
  Peers().scene->AddTextHistoryEntry(pack);
  pack->Reset();
  Peers().scene->CommitTextSavePoint();
  // Advances the script and installs the next command's handler directly, so the return value is 0
  // here, unlike the line wait, which calls ScriptNextCommand and returns 2.
  task->AssignAction(ScriptAdvanceAndGetHandler(), 0);
  return 0;
}
