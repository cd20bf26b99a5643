// A page of rendered characters: runs of Shift-JIS text become character
// images once, and the layout only moves them: lines broken at the width,
// aligned, ruby placed over its base, restyled spans, and drawing (all of
// it, or the typed part of one line) limited to the frame's update list.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "Game/TextControl/GlyphStyle.h"
#include "Game/TextControl/TextCharaImage.h"
#include "Game/TextControl/TextCharaSheet.h"
#include "Game/TextControl/TextStyles.h"
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"
#include "LibGame/RootObject.h"

class CDDS;
class UIFItem;

struct TextRun {
  const char* text = nullptr;
  u32 faceId = 0;
  u16 height = 0;
  u16 weight = 0;
  GlyphStyle style;
  u32 runFlags = 0;
};

// Run flags: bit 4 sets the horizontal alignment (bits 0-1), bit 5 the
// alignment inside the line (bits 2-3).
enum : u32 {
  kRunAlignStart = 0,
  kRunAlignCentre = 1,
  kRunAlignEnd = 2,
  kRunAlignDistribute = 3,
  kRunSetsAlign = 0x10,
  kRunSetsLineAlign = 0x20,
};
constexpr u32 kCharAlignStart = 56;

struct RubyRun {
  u16 line = 0;
  u16 column = 0;
  u16 baseCount = 0;
  u16 flags = 0;  // bits 0-1 placement; bit 4 ruby takes its base's style
  const char* text = nullptr;
  u32 faceId = 0;
  u16 height = 0;
  u16 weight = 0;
  GlyphStyle style;
};
constexpr u16 kRubyBaseStyle = 0x10;

class TextChar : public TextCharaImage {
 public:
  u32 faceId = 0;
  u16 fontHeight = 0;
  u16 weight = 0;
  u32 ownColour = 0;
  i32 colourIndex = -1;
  u32 runFlags = 0;
  u32 glyphCode = 0;     // what the font was asked for (private glyphs differ from the code)
  bool privateGlyph = false;
  i32 x = 0;
  i32 y = 0;
  i32 laidAdvance = 0;
  i64 rubyCentre = 0;    // 24.8, relative to the ruby group's start
  bool typed = false;
  // Ruby characters only.
  TextChar* base = nullptr;
  i32 group = -1;
};

struct RubyGroup {
  RubyRun run;  // text pointer cleared
  i32 firstBase = -1;
  i32 firstRuby = -1;
  i32 rubyCount = 0;
  i32 totalWidth = 0;
  i32 totalHeight = 0;
};

struct LineBox {
  i32 first = 0;
  i32 count = 0;
  i32 extent = 0;
  i32 height = 0;
};

struct SourceLine {
  i32 first = 0;
  i32 count = 0;
};

struct TextIndentRecord {
  u16 line = 0;
  u16 count = 0;
};

// Maps a colour index to a COLORREF, or 0xFFFFFFFF for none.
using TextColourCallback = u32 (*)(i32 index, void* context);

class TextField : public TaskWork, public TextRestyleTarget {
 public:
  TextField();
  ~TextField() override;
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;

  bool AddText(const TextRun* run);
  bool SetText(const TextRun* run);
  bool AddRuby(const RubyRun* run);
  // record: u16 line in the low half, u16 indent count in the high half.
  bool SetIndent(const u32* record);
  bool Restyle(const TextRestyle* restyle) override;
  void Clear();
  bool Update();
  bool Draw(CDDS* surface, u8* destAlpha, i32 alphaPitch, i32 opacity, u32 mode, const AreaList* areas);
  bool DrawLine(CDDS* surface, u8* destAlpha, i32 alphaPitch, u32 line, u32 count, i32 opacity, u32 mode,
                const AreaList* areas);
  bool SetSize(i32 w, i32 h);
  void SetPosition(i32 x, i32 y);
  void SetLineSpace(i32 v) { m_lineSpace = v; }
  void SetCharSpace(i32 v) { m_charSpace = v; }
  void SetTextFlags(u32 v) { m_textFlags = v; }
  void SetDefaultAlign(u32 v) { m_defaultAlign = v; }
  void SetColourCallback(TextColourCallback fn, void* context);
  // The field's own input item: class "Item" under parent, covering the field.
  bool AttachItem(UIFItem* parent, u32 id);
  void DetachItem();
  UIFItem* GetInputItem() const { return m_item; }
  void SetCurrentLinkId(i32 id) { m_linkId = id; }
  bool GetLastCharRect(Rect* out);
  bool HasSelectedLink() const { return false; }
  // The bounds of everything drawn, relative to the field's position (after Update).
  bool GetBounds(Rect* out);
  bool WantsRedraw() const { return (m_dirty & kDirtyRedraw) != 0; }
  void ClearRedraw() { m_dirty &= ~kDirtyRedraw; }

  i32 GetX() const { return m_x; }
  i32 GetY() const { return m_y; }
  i32 GetLineSpace() const { return m_lineSpace; }
  i32 GetCharSpace() const { return m_charSpace; }
  const std::vector<std::unique_ptr<TextChar>>& GetChars() const { return m_chars; }
  const std::vector<std::unique_ptr<TextChar>>& GetRubyChars() const { return m_ruby; }
  const std::vector<SourceLine>& GetSourceLines() const { return m_sourceLines; }
  // After Update.
  const std::vector<LineBox>& GetLineBoxes() const { return m_boxes; }

 private:
  enum : u32 { kDirtyLayout = 1, kDirtyItems = 2, kDirtyBounds = 8, kDirtyRedraw = 16 };
  struct Line {
    i32 first = 0;
    i32 end = 0;
    i32 extent = 0;
    i32 height = 0;
    u32 align = 0;
    i32 count = 0;
    i32 sourceLine = 0;
    i32 startX = 0;
  };
  bool Layout();
  void PlaceLine(const Line& line);
  bool PlaceRuby();
  void ComputeBounds();
  bool DrawChar(TextChar& c, CDDS* surface, u8* destAlpha, i32 alphaPitch, i32 opacity, u32 mode,
                const AreaList* areas);
  u32 DrawnColour(const TextChar& c) const;
  // Fonts already made for this field: runs and ruby groups of one style share one.
  plat::Font* FontFor(u32 faceId, u16 height, u16 weight);
  struct HeldFont {
    u32 faceId;
    u16 height;
    u16 weight;
    std::unique_ptr<plat::Font> font;
  };
  std::vector<HeldFont> m_fonts;

  TextCharaSheets m_sheets;  // the character images' surfaces
  std::vector<std::unique_ptr<TextChar>> m_chars;
  std::vector<SourceLine> m_sourceLines;
  void StoreCurrentLine();
  bool m_lineOpen = false;       // a source line has begun
  bool m_currentStored = false;  // and has its entry in the table
  SourceLine m_current;
  std::vector<std::unique_ptr<TextChar>> m_ruby;
  std::vector<RubyGroup> m_groups;
  std::map<u16, TextIndentRecord> m_indents;
  std::vector<LineBox> m_boxes;
  u32 m_dirty = kDirtyLayout;
  u32 m_textFlags = 0;
  i32 m_lineSpace = 0;
  i32 m_charSpace = 0;
  i32 m_width = 0;
  i32 m_height = 0;
  i32 m_x = 0;
  i32 m_y = 0;
  u32 m_defaultAlign = kCharAlignStart;
  i32 m_linkId = -1;
  UIFItem* m_item = nullptr;
  Rect m_bounds{0, 0, 0, 0};
  TextColourCallback m_colourFn;
  void* m_colourContext = nullptr;
};
