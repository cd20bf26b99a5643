// The story's message window: one task whose work owns the message text and
// the speaker-name text, draws the frame cut from the current skin's art,
// follows the wait state the text commands set and chooses which wait icon
// is shown and where. There is one text window, in a slot of the engine
// context that the scenario commands and the face window reach.
#pragma once
#include "Game/TextControl/AdvText.h"
#include "Game/WindowControl/AdvWindowSkinData.h"
#include "Game/WindowControl/DDSWindowB.h"
#include "LibApp/Types.h"

class AdvTextInfoPack;
class GameTask;
class UIFControl;
class TextFont;
class TextRuby;
class TextIndent;
class TextCharDefColor;

// The window's wait states, set by the text commands.
enum : u32 {
  kTextWaitNone = 0,
  kTextWaitIdle = 1,
  kTextWaitClick = 2,
  kTextWaitPage = 3,
  kTextWaitVoice = 4,
};

// Item ids of the window's texts on the widget root.
constexpr u32 kTextWindowMessageItem = 200;
constexpr u32 kTextWindowNameItem = 202;

// Frames of the window picture by role.
enum : u32 {
  kWindowArtTextBack = 0,
  kWindowArtTextBorder = 1,
  kWindowArtNameBack = 2,
  kWindowArtNameBorder = 3,
  kWindowArtFaceBack = 4,
  kWindowArtFaceBorder = 5,
};

// One frame surface's pieces as the skin art gives them: background (drawn
// with the window opacity) then border (opaque).
struct WindowPieceSet {
  DDSWindowPiece pieces[2];
  u32 count = 0;
  i32 margins[4] = {0, 0, 0, 0};
  i32 width = 0;
  i32 height = 0;
};

// What the text window needs of the live scene state: the windows' text packs
// and the scene's text settings. The live scene state provides it; where none
// is installed, a default that keeps one pack stands in.
class TextWindowScene {
 public:
  virtual ~TextWindowScene() = default;
  // Null without a scene state; only window 0 exists.
  virtual AdvTextInfoPack* GetTextPack(u32 index) = 0;
  // The current window index (0), -1 without a scene state.
  virtual i32 GetTextWindowIndex() = 0;
  virtual u32 GetTextScale() = 0;     // percent, 10..1000
  virtual u32 GetTextParamA() = 0;    // text colour
  virtual u32 GetTextParamB() = 0;    // decoration colour
  virtual void ClearTextHistoryEntries() = 0;
};

class TextWindow : public TaskWork {
 public:
  TextWindow() = default;
  ~TextWindow() override;
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  bool Init(GameTask* task, i32 x, i32 y, i32 width, i32 height, u32 ignored, u32 skinNumber,
            const SkinRecord* skin, UIFControl* control, u32 messageItem, u32 nameItem);
  bool SetupFrames();
  // With a position: moves there; null: re-places at the current position.
  bool Move(const Point* position);
  bool SetWaitState(u32 state);
  // Re-chooses the icon type from the wait state, the buttons and the modes.
  bool ChooseWaitIcon();
  bool SetWaitIconType(u32 type);
  void RefreshWaitIcon();
  bool TakeWaitIconState(u32* type, bool* changed);
  bool GetWaitIconPos(Point* out);
  const WaitIconDef* GetWaitIconDefs() const { return m_skin.waitIcons; }

  GameTask* GetTask() const { return m_task; }
  AdvText& GetText() { return m_text; }
  AdvText& GetName() { return m_name; }
  const SkinRecord& GetSkin() const { return m_skin; }
  u32 GetSkinNumber() const { return m_skinNumber; }
  u32 GetWaitState() const { return m_waitState; }
  u32 GetWaitIconType() const { return m_iconType; }
  bool HasNameWindow() const { return (m_skin.option & kSkinNameExist) != 0; }
  i32 GetX() const { return m_x; }
  i32 GetY() const { return m_y; }
  i32 GetNameX() const { return m_nameX; }
  i32 GetNameY() const { return m_nameY; }
  bool IsClearRequested() const { return m_clearRequest; }
  void SetClearRequest(bool on) { m_clearRequest = on; }
  DDSWindowB* GetTextFrame() const { return m_textFrame; }
  DDSWindowB* GetNameFrame() const { return m_nameFrame; }
  bool Draw(const AreaList* areas);
  // The speaker's name in the name window (shown whole).
  bool SetName(const PekTextRecord& record);
  bool HasNameShown() const;
  bool IsNameDrawn() const { return m_nameDrawn; }

 private:
  GameTask* m_task = nullptr;
  DDSWindowB* m_textFrame = nullptr;
  DDSWindowB* m_nameFrame = nullptr;
  CDDS* m_drawTarget = nullptr;
  i32 m_x = 0;
  i32 m_y = 0;
  i32 m_nameX = 0;
  i32 m_nameY = 0;
  AdvText m_text;
  AdvText m_name;
  bool m_clearRequest = false;
  u32 m_waitState = 0;
  u32 m_skinNumber = 0;
  SkinRecord m_skin{};
  u32 m_iconType = kWaitIconNone;
  bool m_iconChanged = false;
  u32 m_messageItem = 0;
  u32 m_nameItem = 0;
  bool m_nameDrawn = false;
};

// Shared window art.
bool TextWindowLoadSkin(const char* folder);
void TextWindowReleaseSkin();
// The face frame and its two pieces, for the face window.
void GetFaceFrame(DDSWindowB** frame, const WindowPieceSet** pieces);
// Window art frame of the current skin picture, or null.
CDDS* GetWindowArtFrame(u32 role);

// The text window task's slot.
GameTask* GetTextWindowTask();
GameTask** GetTextWindowSlot();
TextWindow* GetTextWindowWork(GameTask* task);

GameTask* TextWindowCreate(GameTask** slot, i32 x, i32 y, i32 width, i32 height, u32 ignored, u32 skinNumber,
                           const SkinRecord* skin);
GameTask* TextWindowCreateCurrent(GameTask** slot);

// nameBit 1: the page's first record is the speaker's name; with a name
// window it is shown there.
bool TextWindowSetMessage(GameTask* task, u32 key, u32 startLine, u32 startByte, u32 nameBit, u32 lineCount,
                          const PekTextRecord* lines, const TextFont* fonts, const TextRuby* ruby,
                          const TextIndent* indents, const TextCharDefColor* colours, u8 typingMode);
bool TextWindowClearText();
bool TextWindowRequestClear();
bool TextWindowRequestClearAt(u32 index);
bool TextWindowIsShown(GameTask* task);
bool TextWindowIsTextComplete(GameTask* task);
bool TextWindowFinishTyping(GameTask* task);
bool TextWindowHasSelectedLink(GameTask* task);
i32 TextWindowGetLinkResult(GameTask* task);
bool TextWindowRelayout();
bool TextWindowApplyOpacity();
bool TextWindowSetWaitState(GameTask* task, u32 state);
const WaitIconDef* TextWindowGetWaitIconDefs(GameTask* task);
bool TextWindowMove(GameTask* task, const Point* position, const Point* size);

// Callbacks of the two texts and of the task.
bool TextWindowTextFormat(TextFontBase* base, TextRunStyle* run, void* skin);
bool TextWindowNameFormat(TextFontBase* base, TextRunStyle* run, void* skin);
bool TextWindowGlyphStyle(GlyphStyle* out, const TextFontBase* base, const TextRunStyle* run, void* context);
u32 TextWindowCharColour(i32 index, void* context);
i32 TextWindowAction(GameTask* task);
i32 TextWindowDraw(GameTask* task);
void TextWindowOnAlive(GameTask* task, u32 alive);
void TextWindowOnVisible(GameTask* task, u32 visible);

// The scene link (the one-pack default when none is set).
TextWindowScene& TextScene();
