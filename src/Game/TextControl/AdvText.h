// The text of one message area: a text field that pages of counted lines
// are appended to, and a task that types it out at the given speed and
// draws the typed part into the frame, invalidating only what changed.
#pragma once
#include <vector>

#include "Game/TextControl/GlyphStyle.h"
#include "Game/TextControl/TextField.h"
#include "Game/TextControl/TextStyles.h"
#include "LibApp/Types.h"
#include "LibGame/PekBinaryTextScript.h"
#include "LibGame/RootObject.h"

class CDDS;
class GameTask;
class TextFont;
class TextRuby;
class TextIndent;
class TextCharDefColor;
class UIFItem;

using AdvTextStyleCallback = bool (*)(TextFontBase* base, TextRunStyle* run, void* context);
using AdvTextDecorationCallback = bool (*)(GlyphStyle* out, const TextFontBase* base, const TextRunStyle* run,
                                           void* context);

class AdvText : public TaskWork {
 public:
  AdvText() = default;
  ~AdvText() override;
  AdvText(const AdvText&) = delete;
  AdvText& operator=(const AdvText&) = delete;

  bool Create(u32 maxLines, u32 priority, u32 drawPriority, AdvTextStyleCallback style,
              AdvTextDecorationCallback decoration, TextColourCallback colour, void* context, const char* name);
  // With the field's input item under inputParent (the item id is 16 bits).
  bool Create(u32 maxLines, u32 priority, u32 drawPriority, UIFItem* inputParent, u16 itemId,
              AdvTextStyleCallback style, AdvTextDecorationCallback decoration, TextColourCallback colour,
              void* context, const char* name);
  // Enables or disables the field's input item.
  void EnableLinks(bool on);
  void Destroy();
  bool SetMessage(u32 key, u32 lineCount, const PekTextRecord* lines, u32 startLine, u32 startByte, u32 msPerChar,
                  const TextFont* fonts, const TextRuby* ruby, const TextIndent* indents,
                  const TextCharDefColor* colours);
  bool Clear();
  bool Relayout();
  bool FinishTyping();
  bool IsTyping() const;
  bool SetTypingMode(u8 mode);
  u8 GetTypingMode() const { return m_typingMode; }
  bool SetCharAlign(u32 value);
  void SetPosition(i32 x, i32 y) {
    m_x = x;
    m_y = y;
  }
  bool SetSize(i32 w, i32 h) { return m_field.SetSize(w, h); }
  void SetVisible(bool visible);
  bool GetTextRect(Rect* out);
  bool GetTaskRect(Rect* out) const;
  bool HasSelectedLink() const { return m_field.HasSelectedLink(); }
  void SetLineCounter(u32 v) { m_lineCounter = v; }
  u32 GetLineCounter() const { return m_lineCounter; }
  TextField& GetTextField() { return m_field; }
  const std::vector<std::unique_ptr<TextChar>>& GetTextFieldChars() const { return m_field.GetChars(); }
  GameTask* GetTask() const { return m_task; }

  // Typing progress, for the owner's waits and for tests.
  u32 GetTypedLine() const { return m_typedLine; }
  u32 GetTypedChars() const { return m_typedChars; }
  const std::vector<u32>& GetLineLengths() const { return m_lineLengths; }
  // Characters shown so far over every laid-out line.
  u32 CountTypedChars() const;

  // One typing step with the frame's elapsed milliseconds.
  bool Advance(u32 elapsedMs);
  bool DrawTyped(const AreaList* areas);

 private:
  static i32 TypingAction(GameTask* task);
  static i32 IdleAction(GameTask* task);
  static i32 DrawAction(GameTask* task);
  static i32 ReleaseWork(GameTask* task);
  bool AddLines(const TextFontBase& base, const TextRunStyle& style, u32 lineCount, const PekTextRecord* lines,
                u32 startLine, u32 startByte, const TextFont* fonts, const TextRuby* ruby,
                const TextIndent* indents, const TextCharDefColor* colours);
  void Finish();
  void InvalidateTyped(u32 fromLine, u32 fromChars);
  void Invalidate(const Rect* rect);

  GameTask* m_task = nullptr;
  CDDS* m_drawTarget = nullptr;
  i32 m_x = 0;
  i32 m_y = 0;
  // Sized from the layout at every message, so long pages never overflow it.
  std::vector<u32> m_lineLengths;
  u32 m_lineCount = 0;
  u32 m_typedLine = 0;
  u32 m_typedChars = 0;
  u32 m_carryMs = 0;
  u32 m_msPerChar = 0;
  u32 m_startDelay = 0;
  u8 m_typingMode = 0;
  u8 m_charAlign = kCharAlignStart;
  TextField m_field;
  AdvTextStyleCallback m_styleCallback = nullptr;
  AdvTextDecorationCallback m_decorationCallback = nullptr;
  void* m_context = nullptr;
  u32 m_lineCounter = 0;
};
