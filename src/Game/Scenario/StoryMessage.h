// The message command (64, 65) and the text waits br, brn and p (83-85)
// with the chain of actions they install.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

struct ScriptCommand;
class AdvTextInfoPack;
class TextRuby;

struct MessageCommandInfo {
  u16 flags = 0;
  u32 voiceId = 0;
  u32 extraOffset = 0;
  const u8* body = nullptr;
  u32 messageKey = 0;
  u32 recordCount = 0;
  const u8* records = nullptr;
  u32 recordBytes = 0;  // bytes from the first record to the end of the data
  u32 extraSize = 0;
  const u8* extra = nullptr;
  u32 rubyCount = 0;
  const u8* ruby = nullptr;
  u32 rubyBytes = 0;
};

// Lines a window's text field holds before a new message or page clears it.
inline constexpr u32 kMaxWindowLines = 14;
inline constexpr u32 kMessageTextBufferSize = 2048;

bool DecodeMessageCommand(const ScriptCommand& command, MessageCommandInfo* out);
bool IsMessageTyped();
i32 GetMessageColorIndex(u16 flags, const MessageCommandInfo& info, const u8* buffer);
bool ClearMessageShown();
// Hands the pack's records to the text window from the given start, with
// its tables when asked.
bool ShowTextPack(AdvTextInfoPack* pack, u32 startLine, u32 startByte, bool name, const TextRuby* ruby, bool tables);

// When the scenario mode starts again over a restored page that already
// holds the message at the story's position (it was waiting for its own
// click when the scene was saved), takes that wait up again instead of
// showing the message a second time. False when the position is elsewhere.
bool ResumeShownMessageWait(GameTask* task);

i32 ScriptShowMessage(GameTask* task);
i32 ScriptBr(GameTask* task);
i32 ScriptBrn(GameTask* task);
i32 ScriptP(GameTask* task);
i32 WaitMessageTyping(GameTask* task);
i32 EnterLineWait(GameTask* task);
i32 EnterPageWait(GameTask* task);
i32 WaitLineClick(GameTask* task);
i32 WaitMessageClick(GameTask* task);
