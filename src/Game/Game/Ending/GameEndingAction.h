// The ending: the ending song, the staff roll's lines rising up the right of
// a black screen beside a frame on the left where the ending's pictures fade
// in and out, then two fades to the empty background and back to the story.
#pragma once
#include <memory>
#include <vector>

#include "Game/Game/Ending/EndingCredits.h"
#include "LibDx/DDS.h"
#include "LibGame/TaskAction.h"

class GameEndingAction : public TaskAction {
 public:
  enum DisplayType : u32 { kTextLine = 0, kPictureItem = 1 };
  enum DisplayKind : u32 { kScrolling = 1, kStill = 2, kFadingIn = 3, kFadingOut = 4, kShown = 5, kFinished = 6 };

  struct DisplayItem {
    std::unique_ptr<CDDS> surface;  // a text line's; none for a picture item
    i32 x = 0, y = 0;
    u32 start = 0;
    u32 duration = 0;
    u32 type = kTextLine;
    u32 kind = kScrolling;
  };

  static constexpr u32 kLineMs = 16000;
  static constexpr u32 kPictureFadeMs = 2000;

  GameEndingAction();
  ~GameEndingAction() override;
  const char* GetRuntimeClassName() const override { return "GameEndingAction"; }

  i32 Execute(GameTask* task) override;
  i32 Draw(GameTask* task) override;

  // 0 to 2; another number shows ending 0's pictures.
  void SetEndingNumber(u32 number) { m_endingNumber = number < kEndingCount ? number : 0; }
  // What the task does once the closing fades are over.
  void SetContinuation(TaskProc next) { m_continuation = next; }

  u32 GetEndingNumber() const { return m_endingNumber; }
  u32 GetStep() const { return m_step; }
  const CreditRecord& GetCurrentRecord() const { return m_current; }
  u32 GetNextRecord() const { return m_nextRecord; }
  const std::vector<CreditRecord>& GetCredits() const { return m_credits; }
  const std::vector<DisplayItem>& GetDisplayItems() const { return m_items; }
  size_t GetPictureCount() const { return m_pictures.size(); }

  // A credit line as the roll draws it: a surface with an alpha plane, the
  // text in the colour with a black outline. False when it cannot be made.
  static bool RenderLine(CDDS* surface, const char* text, i32 size, u32 colour);
  // Where a line of that many bytes starts so that it ends at x 760.
  static i32 LineX(u32 bytes, i32 size) { return 760 - static_cast<i32>(bytes) * size / 2; }

 private:
  i32 Start();
  i32 LoadPictures();
  void Roll();
  void Advance();
  bool StartLine(const CreditRecord& record);
  bool IsTextBelow(i32 y) const;
  bool HasText() const;
  bool IsPictureFading() const;
  // The fade to background 0; true once it is over.
  bool ClosingFade();
  void DrawPicture(CDDS* target, DisplayItem& item, u32 now);

  std::vector<CreditRecord> m_credits;
  std::vector<DisplayItem> m_items;
  std::vector<std::unique_ptr<CDDS>> m_pictures;
  CreditRecord m_current;
  u32 m_nextRecord = 0;
  u32 m_nextPicture = 0;
  CDDS m_pictureSurface;
  u32 m_step = 0;
  u32 m_endingNumber = 0;
  bool m_canCutShort = true;
  TaskProc m_continuation = nullptr;
};
