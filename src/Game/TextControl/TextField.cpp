/*
 * Renders runs of text into character images once, then lays them out, places ruby and draws from
 * those images. Adding text, restyling, resizing or indenting marks the layout dirty; Update does
 * the pending work, and the bounds queries and both drawing calls run it first. Layout breaks
 * source lines at the width, aligns and stacks the pieces, and places ruby last because it needs
 * the final base positions. Source lines and line boxes hold indices into m_chars, where line
 * feeds also take a place. Positions are relative to the field; its origin is added when drawing.
 */
#include "Game/TextControl/TextField.h"

#include <algorithm>
#include <cstring>

#include "Game/TextControl/FontTable.h"
#include "Game/TextControl/GlyphDraw.h"
#include "Game/UserInterface/UIFControl.h"
#include "LibApp/Trace.h"
#include "LibDx/DDS.h"

namespace {

u32 NoColour(i32, void*) { return 0xFFFFFFFFu; }

// These eight codes come from a separate font: AddText subtracts 0xEFFF, so 0xF040 asks for glyph
// 0x41 and 0xF047 for 0x48.
bool IsPrivateGlyph(u32 code) { return code >= 0xF040 && code <= 0xF047; }

// Compares what Redecorate can change. Quality, cell size and the low 16 flag bits are left out,
// since a difference there would not go away by redecorating.
bool SameDecoration(const GlyphStyle& a, const GlyphStyle& b) {
  return a.colour == b.colour && (a.flags & ~0xFFFFu) == (b.flags & ~0xFFFFu) && a.shadowDx == b.shadowDx &&
         a.shadowDy == b.shadowDy && a.shadowColour == b.shadowColour && a.shadowOpacity == b.shadowOpacity &&
         a.outlineDx == b.outlineDx && a.outlineDy == b.outlineDy && a.outlineColour == b.outlineColour &&
         a.outlineOpacity == b.outlineOpacity;
}

// Empty rectangles are skipped, so a blank character does not stretch the result. The any flag
// lets the first real rectangle replace the zero start value, which would otherwise pull the
// origin into the union.
void Unite(Rect* into, const Rect& r, bool* any) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!*any) {
    *into = r;
    *any = true;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

}  // namespace

TextField::TextField() : m_colourFn(NoColour) {}

TextField::~TextField() { DetachItem(); }

// The old text and item go before the parent is checked, so a failed call leaves the field empty
// and without an item. Item coordinates are relative to the parent: a field at x 100 under a
// parent at 30 gives 70.
bool TextField::AttachItem(UIFItem* parent, u32 id) {
  Clear();
  DetachItem();
  if (!parent || !parent->GetControl()) {
    TRACE_ERROR();
    return false;
  }
  UIFItemDesc desc;
  desc.id = id;
  desc.x = m_x - parent->GetAbsX();
  desc.y = m_y - parent->GetAbsY();
  desc.width = m_width;
  desc.height = m_height;
  UIFItem* item = parent->GetControl()->CreateItem(parent, "Item", &desc, nullptr);
  if (!item) {
    TRACE_ERROR();
    return false;
  }
  item->SetLayer(0);
  m_item = item;
  return true;
}

// Also clears the text, but only when there is an item. m_item is set to null before DestroyItem,
// so a call that comes back here during destruction returns at once.
void TextField::DetachItem() {
  if (!m_item) return;
  Clear();
  UIFItem* item = m_item;
  m_item = nullptr;
  if (UIFControl* control = item->GetControl()) control->DestroyItem(item);
}

// Characters and ruby go together because ruby holds plain pointers to its bases. Size, position,
// spacing and the colour callback stay for the next text.
void TextField::Clear() {
  m_chars.clear();
  m_sheets.Reset();
  m_ruby.clear();
  m_fonts.clear();
  m_groups.clear();
  m_indents.clear();
  m_sourceLines.clear();
  m_boxes.clear();
  m_lineOpen = false;
  m_currentStored = false;
  m_current = SourceLine{};
  m_dirty |= kDirtyLayout;
}

// The first call for a source line appends its entry and later calls overwrite it: a run "AB"
// stores {0, 2}, and a following run "C" turns that into {0, 3}.
void TextField::StoreCurrentLine() {
  // A source line can run on over several runs: its entry is kept up to date.
  if (m_currentStored) {
    m_sourceLines.back() = m_current;
  } else {
    m_sourceLines.push_back(m_current);
    m_currentStored = true;
  }
}

// Null when the font cannot be made; the failure is not remembered, so the next call tries again.
// Growth of m_fonts moves the owning pointers and not the fonts, so earlier results stay good
// until Clear.
plat::Font* TextField::FontFor(u32 faceId, u16 height, u16 weight) {
  for (HeldFont& h : m_fonts)
    if (h.faceId == faceId && h.height == height && h.weight == weight) return h.font.get();
  std::unique_ptr<plat::Font> font = FontTableCreateFont(faceId, height, false, weight);
  if (!font) return nullptr;
  // Held until the page is cleared: a page has only a few styles, and a
  // pointer handed out stays valid while its run is added.
  m_fonts.push_back(HeldFont{faceId, height, weight, std::move(font)});
  return m_fonts.back().font.get();
}

bool TextField::SetText(const TextRun* run) {
  Clear();
  return AddText(run);
}

// Appends to the page: without a line feed at the end of the previous run, the new characters
// continue its source line.
bool TextField::AddText(const TextRun* run) {
  if (!run || !run->text) {
    TRACE_ERROR();
    return false;
  }
  plat::Font* font = FontFor(run->faceId, run->height, run->weight);
  if (!font) {
    TRACE_ERROR();
    return false;
  }
  plat::TextMetrics tm;
  font->GetTextMetrics(&tm);
  const char* text = run->text;
  const i32 length = static_cast<i32>(std::strlen(text));
  for (i32 i = 0; i < length;) {
    i32 bytes = 1;
    const u32 code = TextCodeAt(text, length, i, &bytes);
    i += bytes;
    if (!m_lineOpen) {
      m_current = SourceLine{static_cast<i32>(m_chars.size()), 0};
      m_lineOpen = true;
    }
    auto c = std::make_unique<TextChar>();
    c->m_code = code;
    c->faceId = run->faceId;
    c->fontHeight = run->height;
    c->weight = run->weight;
    c->runFlags = run->runFlags;
    c->ownColour = run->style.colour;
    c->colourIndex = -1;
    c->m_style = run->style;
    // A feed is kept in m_chars without being rendered and is not counted in its line. "A", feed,
    // "B" gives three characters and the source lines {0, 1} and {2, 1}.
    if (code == 0x0A) {
      m_chars.push_back(std::move(c));
      StoreCurrentLine();
      m_currentStored = false;
      m_current = SourceLine{static_cast<i32>(m_chars.size()), 0};
      continue;
    }
    bool ok;
    if (IsPrivateGlyph(code)) {
      plat::Font* glyphFont = FontFor(kPrivateFontFaceId, run->height, run->weight);
      c->glyphCode = code - 0xEFFF;
      c->privateGlyph = true;
      // The glyph comes from the private font, but the metrics are those of the run's font, the
      // same as for the text around it.
      ok = glyphFont && c->Render(c->glyphCode, glyphFont, &tm, run->style, &m_sheets);
    } else {
      c->glyphCode = code;
      ok = c->Render(code, font, &tm, run->style, &m_sheets);
    }
    if (!ok) {
      TRACE_ERROR();
      // Characters added before the failure stay.
      m_dirty |= kDirtyLayout;
      return false;
    }
    // Render was asked for the glyph code, so the text's own code is put back; Layout and Restyle
    // look for line feeds in it.
    c->m_code = code;
    m_chars.push_back(std::move(c));
    ++m_current.count;
  }
  // Text that ends in a line feed leaves a count of 0 here, so the empty line after it gets no
  // entry until characters arrive.
  if (m_lineOpen && m_current.count > 0) StoreCurrentLine();
  m_dirty |= kDirtyLayout;
  return true;
}

// The group is stored before its font and characters are made. If one of these fails, rubyCount
// stays 0 and PlaceRuby passes the group over; characters already added get no base and are
// therefore not drawn.
bool TextField::AddRuby(const RubyRun* run) {
  if (!run || !run->text) {
    TRACE_ERROR();
    return false;
  }
  RubyGroup group;
  group.run = *run;
  // The stored copy must not keep the caller's string, which is needed only during this call.
  group.run.text = nullptr;
  m_groups.push_back(group);
  const i32 groupIndex = static_cast<i32>(m_groups.size()) - 1;
  plat::Font* font = FontFor(run->faceId, run->height, run->weight);
  if (!font) {
    TRACE_ERROR();
    return false;
  }
  plat::TextMetrics tm;
  font->GetTextMetrics(&tm);
  const char* text = run->text;
  const i32 length = static_cast<i32>(std::strlen(text));
  i32 count = 0, incX = 0, incY = 0, lastW = 0, lastH = 0;
  for (i32 i = 0; i < length;) {
    i32 bytes = 1;
    const u32 code = TextCodeAt(text, length, i, &bytes);
    i += bytes;
    auto c = std::make_unique<TextChar>();
    c->faceId = run->faceId;
    c->fontHeight = run->height;
    c->weight = run->weight;
    c->ownColour = run->style.colour;
    c->glyphCode = code;
    c->group = groupIndex;
    if (!c->Render(code, font, &tm, run->style, &m_sheets)) {
      TRACE_ERROR();
      return false;
    }
    if (count == 0) m_groups[groupIndex].firstRuby = static_cast<i32>(m_ruby.size());
    // The width is the increments of all earlier characters plus the full cell of the last. Three
    // characters with increment 10 and cell width 12 give 10 + 10 + 12 = 32.
    if (count > 0) {
      incX += lastW;
      incY += lastH;
    }
    lastW = c->m_cellIncX;
    lastH = c->m_cellIncY;
    RubyGroup& g = m_groups[groupIndex];
    g.totalWidth = incX + c->m_cellWidth;
    g.totalHeight = incY + c->m_cellHeight;
    m_ruby.push_back(std::move(c));
    ++count;
  }
  m_groups[groupIndex].rubyCount = count;
  m_dirty |= kDirtyLayout;
  return true;
}

bool TextField::SetIndent(const u32* record) {
  if (!record) {
    TRACE_ERROR();
    return false;
  }
  const TextIndentRecord r{static_cast<u16>(*record & 0xFFFF), static_cast<u16>(*record >> 16)};
  m_indents[r.line] = r;
  m_dirty |= kDirtyLayout;
  return true;
}

// Null puts NoColour back, so m_colourFn can be called without a check. The callback is asked only
// during Restyle, so a new one does not recolour characters by itself.
void TextField::SetColourCallback(TextColourCallback fn, void* context) {
  m_colourFn = fn ? fn : NoColour;
  m_colourContext = context;
}

u32 TextField::DrawnColour(const TextChar& c) const {
  const u32 answer = m_colourFn(c.colourIndex, m_colourContext);
  return answer == 0xFFFFFFFFu ? c.ownColour : answer;
}

bool TextField::Restyle(const TextRestyle* r) {
  if (!r) {
    TRACE_ERROR();
    return false;
  }
  m_dirty |= kDirtyLayout;
  if (r->count == 0 || r->line >= m_sourceLines.size()) return true;
  const SourceLine src = m_sourceLines[r->line];
  size_t index = static_cast<size_t>(src.first) + r->character;
  u32 left = r->count;
  std::unique_ptr<plat::Font> font;
  u32 fontFace = 0;
  u16 fontHeight = 0, fontWeight = 0;
  bool fontPrivate = false;
  const u32 m = r->mask;
  for (; index < m_chars.size() && left != 0; ++index) {
    TextChar& c = *m_chars[index];
    if (c.m_code == 0x0A) continue;
    if (left != 0xFFFFFFFFu) --left;
    u32 face = c.faceId;
    u16 height = c.fontHeight, weight = c.weight;
    GlyphStyle s = c.m_style;
    // Starts from the character's own colour, so that a colour once supplied by the callback does
    // not become its own when the mask leaves colour alone.
    s.colour = c.ownColour;
    if (m & 0x001) face = r->faceId;
    // The cell size belongs to the font height, so one mask bit changes both.
    if (m & 0x002) {
      height = r->height;
      s.cellSize = r->style.cellSize;
    }
    if (m & 0x004) weight = r->weight;
    if (m & 0x008) s.colour = r->style.colour;
    if (m & 0x010) s.shadowColour = r->style.shadowColour;
    if (m & 0x020) s.outlineColour = r->style.outlineColour;
    if (m & 0x040) s.flags = r->style.flags;
    if (m & 0x080) {
      s.shadowDx = r->style.shadowDx;
      s.shadowDy = r->style.shadowDy;
    }
    if (m & 0x100) {
      s.outlineDx = r->style.outlineDx;
      s.outlineDy = r->style.outlineDy;
    }
    if (m & 0x200) s.shadowOpacity = r->style.shadowOpacity;
    if (m & 0x400) s.outlineOpacity = r->style.outlineOpacity;
    if (m & 0x800) s.quality = r->style.quality;
    c.ownColour = s.colour;
    c.faceId = face;
    c.fontHeight = height;
    c.weight = weight;
    s.colour = DrawnColour(c);
    bool ok;
    // Face, height, weight and quality (bits 0x001, 0x002, 0x004 and 0x800) need the glyph
    // rasterised again. Other changes are composed from the coverage already held, which is much
    // less work.
    if (m & 0x807) {
      // The last font is reused while neighbouring characters need the same one. It belongs to
      // this call and is not added to m_fonts.
      if (!font || fontFace != face || fontHeight != height || fontWeight != weight ||
          fontPrivate != c.privateGlyph) {
        font = FontTableCreateFont(c.privateGlyph ? kPrivateFontFaceId : face, height, false, weight);
        fontFace = face;
        fontHeight = height;
        fontWeight = weight;
        fontPrivate = c.privateGlyph;
      }
      const u32 code = c.m_code;
      ok = font && c.Render(c.glyphCode, font.get(), nullptr, s, &m_sheets);
      c.m_code = code;
    } else {
      ok = c.Redecorate(s);
    }
    if (!ok) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// Only the layout is marked: the lines are broken again at the new width, but no character is
// rendered again.
bool TextField::SetSize(i32 w, i32 h) {
  if (w <= 0 || h <= 0) {
    TRACE_ERROR();
    return false;
  }
  m_width = w;
  m_height = h;
  if (m_item) m_item->SetSize(w, h);
  m_dirty |= kDirtyLayout;
  return true;
}

// Nothing is marked dirty, since layout and bounds do not depend on the origin. Only the input
// item has to be moved, in its parent's coordinates.
void TextField::SetPosition(i32 x, i32 y) {
  m_x = x;
  m_y = y;
  if (m_item) {
    const UIFItem* parent = m_item->GetParent();
    m_item->SetPosition(x - (parent ? parent->GetAbsX() : 0), y - (parent ? parent->GetAbsY() : 0));
  }
}

// The order matters: Layout sets the item and bounds bits that the later steps handle in the same
// call. If it fails, its own bit stays set and the next Update tries again. The redraw bit is left
// for the caller.
bool TextField::Update() {
  if ((m_dirty & kDirtyLayout) && !Layout()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error. (layout)");
    return false;
  }
  if (m_dirty & kDirtyItems) {
    // The field's own input items have no children in this system.
    m_dirty &= ~kDirtyItems;
    m_dirty |= kDirtyRedraw;
  }
  if (m_dirty & kDirtyBounds) {
    ComputeBounds();
    m_dirty &= ~kDirtyBounds;
  }
  return true;
}

// Needs the finished line, as alignment uses its extent and height. Without kRunSetsAlign the x
// positions from Layout stand.
void TextField::PlaceLine(const Line& line) {
  const u32 align = line.align;
  if (align & kRunSetsAlign) {
    const u32 h = align & 3;
    // Spare width is shared between the gaps in 1/1024 pixel, so rounding does not add up. Three
    // characters of advance 20 in width 65, with no character spacing, have 5 to spare: the step
    // is 2560, x becomes 0, 22 and 45, and the last ends at 65. A single character has no gap to
    // divide by and stays at startX.
    if (h == kRunAlignDistribute && line.count > 1) {
      const i64 step = static_cast<i64>(m_width - line.extent) * 1024 / (line.count - 1);
      i64 x = static_cast<i64>(line.startX) * 1024;
      for (i32 i = line.first; i < line.end; ++i) {
        TextChar& c = *m_chars[i];
        c.x = static_cast<i32>(x >> 10);
        x += static_cast<i64>(c.laidAdvance + m_charSpace) * 1024 + step;
      }
    } else {
      i32 x = line.startX;
      if (h == kRunAlignCentre) x = (m_width - line.extent) >> 1;
      if (h == kRunAlignEnd) x = m_width - line.extent;
      for (i32 i = line.first; i < line.end; ++i) {
        TextChar& c = *m_chars[i];
        c.x = x;
        x += c.laidAdvance + m_charSpace;
      }
    }
  }
  for (i32 i = line.first; i < line.end; ++i) {
    TextChar& c = *m_chars[i];
    // Characters without this flag keep y 0, the top of the line. With a line height of 30 and a
    // cell of 20, the placements give y 0 for the top, 10 for the bottom and 5 for the middle.
    if (!(c.runFlags & kRunSetsLineAlign)) continue;
    switch ((c.runFlags >> 2) & 3) {
      case 0:
        c.y = 0;
        break;
      case 2:
        c.y = line.height - c.m_cellHeight;
        break;
      default:
        c.y = (line.height - c.m_cellHeight) / 2;
        break;
    }
  }
}

// Recomputes the positions of all characters from their stored sizes. The layout bit is cleared
// only at the end, after ruby has been placed too.
bool TextField::Layout() {
  std::vector<Line> lines;
  lines.reserve(m_sourceLines.size() + 4);
  // Carried from line to line: an alignment set by one run holds until a later character sets
  // another. Within a line the last such character decides for the whole line.
  u32 align = m_defaultAlign;
  const i32 total = static_cast<i32>(m_chars.size());
  i32 index = 0;
  i32 sourceLine = 0;
  while (index < total) {
    // One source line: from index up to its line feed or the end of the text.
    auto it = m_indents.find(static_cast<u16>(sourceLine));
    const i32 indentCount = it == m_indents.end() ? 0 : it->second.count;
    i32 indent = 0;
    i32 inSource = 0;
    bool first = true;
    while (true) {
      Line line;
      line.first = index;
      line.sourceLine = sourceLine;
      line.startX = first ? 0 : indent;
      i32 x = line.startX;
      while (index < total) {
        TextChar& c = *m_chars[index];
        if (c.m_code == 0x0A) break;
        const i32 next = x + c.m_advance + m_charSpace;
        // The first character is taken even when it is wider than the field; otherwise the loop
        // would never advance. Spacing counts towards the fit: at width 100, advance 24 and
        // spacing 2, three characters reach 78 and the fourth would reach 104, so it wraps.
        if (next > m_width && line.count > 0) break;
        c.x = x;
        c.y = 0;
        c.laidAdvance = c.m_advance;
        x = next;
        line.height = std::max(line.height, c.m_cellHeight);
        if (c.runFlags & kRunSetsAlign) align = c.runFlags;
        ++line.count;
        ++index;
        // The end of the last counted character becomes the start of the continuation lines. With
        // count 2, advance 20 and no spacing, they start at x 40.
        if (inSource < indentCount) indent = x;
        ++inSource;
      }
      line.end = index;
      line.extent = x;
      line.align = align;
      const bool atFeed = index < total && m_chars[index]->m_code == 0x0A;
      const bool atEnd = index >= total;
      // An empty source line still gets a line, with count 0 and height 0, so it takes up only the
      // line spacing. Nothing is added after a feed that ends the text.
      if (line.count > 0 || atFeed) lines.push_back(line);
      first = false;
      if (atFeed) {
        ++index;
        break;
      }
      if (atEnd) break;
    }
    ++sourceLine;
  }
  // Must run before the stacking below: it sets y within the line, and the loop then adds the
  // line's top to it.
  for (const Line& line : lines) PlaceLine(line);
  i32 y = 0;
  m_boxes.clear();
  m_boxes.reserve(lines.size());
  for (const Line& line : lines) {
    for (i32 i = line.first; i < line.end; ++i) m_chars[i]->y += y;
    y += line.height + m_lineSpace;
    m_boxes.push_back(LineBox{line.first, line.count, line.extent, line.height});
  }
  if (!PlaceRuby()) return false;
  m_dirty &= ~kDirtyLayout;
  m_dirty |= kDirtyItems | kDirtyBounds | kDirtyRedraw;
  return true;
}

// Places ruby characters one by one, each tied to its nearest base, so a group whose bases wrap
// onto two lines is split with them. A group without bases or ruby is skipped and its characters
// keep a null base.
bool TextField::PlaceRuby() {
  const std::vector<SourceLine>& sources = m_sourceLines;
  for (auto& r : m_ruby) {
    r->base = nullptr;
    r->x = r->y = 0;
  }
  std::vector<TextChar*> bases;
  for (RubyGroup& g : m_groups) {
    g.firstBase = -1;
    if (g.run.line >= sources.size()) continue;
    const SourceLine& src = sources[g.run.line];
    i64 start;
    if (g.run.column < src.count) {
      start = src.first + g.run.column;
    } else if (static_cast<size_t>(g.run.line) + 1 < sources.size()) {
      start = sources[g.run.line + 1].first + g.run.column;
    } else {
      continue;
    }
    bases.clear();
    // Bases are measured on one straight strip that ignores line breaks, so their centres can be
    // compared even when they lie on different lines.
    i64 x = 0, baseWidth = 0;
    for (i64 i = start; i < static_cast<i64>(m_chars.size()) && bases.size() < g.run.baseCount; ++i) {
      TextChar& c = *m_chars[i];
      if (c.m_code == 0x0A) continue;
      if (bases.empty()) g.firstBase = static_cast<i32>(i);
      c.rubyCentre = (x + c.m_cellWidth / 2) * 256;
      baseWidth = x + c.m_cellWidth;
      x += c.laidAdvance + m_charSpace;
      bases.push_back(&c);
    }
    if (bases.empty()) continue;
    const i64 count = g.rubyCount;
    if (count == 0) continue;
    const i64 B = baseWidth, R = g.totalWidth;
    i64 p = 0, s = 0;  // 32.32
    switch (g.run.flags & 3) {
      case 0:
        break;
      case 1:
        p = ((B - R) << 32) / 2;
        break;
      case 2:
        p = (B - R) << 32;
        break;
      default:
        // The spare width is shared with half a gap at each end. For B 60 and two ruby characters
        // of 20, s is 10 and p is 5: they start at 5 and 35 and leave 5 at the end. Wider ruby is
        // centred instead: B 40 and R 60 start at -10.
        if (B >= R) {
          s = ((B - R) << 32) / count;
          p = s / 2;
        } else {
          p = ((B - R) << 32) / 2;
        }
        break;
    }
    for (i64 k = 0; k < count; ++k) {
      TextChar& r = *m_ruby[g.firstRuby + k];
      const i64 c = p + (static_cast<i64>(r.m_cellWidth) << 32) / 2;
      TextChar* best = nullptr;
      i64 bestDistance = 0;
      // The shift by 24 brings the 24.8 centre to 32.32. On equal distance the earlier base wins.
      for (TextChar* b : bases) {
        const i64 d = c - (b->rubyCentre << 24);
        const i64 distance = d < 0 ? -d : d;
        if (!best || distance < bestDistance) {
          best = b;
          bestDistance = distance;
        }
      }
      const i64 offset = (c - (best->rubyCentre << 24)) >> 32;
      // Moves from the strip to the page: a base at x 100 with cell 24, a ruby cell of 10 and
      // offset 3 give 100 + 7 + 3 = 110.
      r.x = static_cast<i32>(best->x + (best->m_cellWidth - r.m_cellWidth) / 2 + offset);
      // The ruby cell stands directly on top of the base cell. Layout reserves no height for it,
      // so over a base at y 0 it gets a negative y.
      r.y = best->y - r.m_cellHeight;
      r.base = best;
      if (g.run.flags & kRubyBaseStyle) {
        GlyphStyle style = best->m_style;
        // The comparison avoids composing the same ruby again at each layout. As Restyle marks the
        // layout, ruby with this flag also follows later changes to its base.
        if (!SameDecoration(style, r.m_style) && !r.Redecorate(style)) {
          TRACE_ERROR();
          return false;
        }
      }
      p += (static_cast<i64>(r.m_cellIncX) << 32) + s;
    }
  }
  return true;
}

// Uses image rectangles rather than cells, so shadows count. Ruby without a base is left out
// because it is not drawn; with nothing visible the result is all zeros.
void TextField::ComputeBounds() {
  Rect b{0, 0, 0, 0};
  bool any = false;
  auto add = [&](const TextChar& c) {
    Rect r;
    c.GetImageRect(&r);
    r.left += c.x;
    r.right += c.x;
    r.top += c.y;
    r.bottom += c.y;
    Unite(&b, r, &any);
  };
  for (const auto& c : m_chars) add(*c);
  for (const auto& r : m_ruby)
    if (r->base) add(*r);
  m_bounds = b;
}

bool TextField::GetBounds(Rect* out) {
  if (!out || !Update()) {
    TRACE_ERROR();
    return false;
  }
  *out = m_bounds;
  return true;
}

bool TextField::GetLastCharRect(Rect* out) {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  *out = Rect{0, 0, 0, 0};
  if (!Update()) {
    TRACE_ERROR();
    return false;
  }
  // A page that ends in an empty line has no last character there, so the result is false with a
  // zero rectangle.
  if (m_boxes.empty() || m_boxes.back().count == 0) return false;
  const TextChar& c = *m_chars[m_boxes.back().first + m_boxes.back().count - 1];
  *out = Rect{c.x, c.y, c.x + c.m_cellWidth, c.y + c.m_cellHeight};
  return true;
}

bool TextField::DrawChar(TextChar& c, CDDS* surface, u8* destAlpha, i32 alphaPitch, i32 opacity, u32 mode,
                         const AreaList* areas) {
  return c.Draw(surface, destAlpha, alphaPitch, m_x + c.x, m_y + c.y, opacity, mode, areas);
}

// Ruby is drawn after the whole text and so lies on top of it. The redraw bit stays set here,
// while DrawLine clears it.
bool TextField::Draw(CDDS* surface, u8* destAlpha, i32 alphaPitch, i32 opacity, u32 mode, const AreaList* areas) {
  if (!surface || !Update()) {
    TRACE_ERROR();
    return false;
  }
  for (auto& c : m_chars) {
    if (!DrawChar(*c, surface, destAlpha, alphaPitch, opacity, mode, areas)) {
      TRACE_ERROR();
      return false;
    }
  }
  for (auto& r : m_ruby) {
    if (r->base && !DrawChar(*r, surface, destAlpha, alphaPitch, opacity, mode, areas)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// The line is an index into the laid-out boxes, not a source line, and a count beyond the box is
// cut to its length.
bool TextField::DrawLine(CDDS* surface, u8* destAlpha, i32 alphaPitch, u32 line, u32 count, i32 opacity, u32 mode,
                         const AreaList* areas) {
  if (!surface || !Update()) {
    TRACE_ERROR();
    return false;
  }
  if (line >= m_boxes.size()) return false;
  // Marks from an earlier call are removed on all characters, since ruby below is drawn only when
  // its base was drawn in this call.
  for (auto& c : m_chars) c->typed = false;
  const LineBox& box = m_boxes[line];
  const i32 n = static_cast<i32>(std::min<u32>(count, static_cast<u32>(box.count)));
  for (i32 i = 0; i < n; ++i) {
    TextChar& c = *m_chars[box.first + i];
    if (!DrawChar(c, surface, destAlpha, alphaPitch, opacity, mode, areas)) {
      TRACE_ERROR();
      return false;
    }
    c.typed = true;
  }
  for (auto& r : m_ruby) {
    if (r->base && r->base->typed && !DrawChar(*r, surface, destAlpha, alphaPitch, opacity, mode, areas)) {
      TRACE_ERROR();
      return false;
    }
  }
  m_dirty &= ~kDirtyRedraw;
  return true;
}
