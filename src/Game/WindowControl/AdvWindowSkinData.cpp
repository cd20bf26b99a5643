/*
 * Reads the message window skins and wait icons from a definition file and loads their pictures
 * from an archive beside it. Load runs the reader over nested keyword tables; a block's opening
 * handler creates or selects a record, and the handlers inside fill whichever record is current.
 * Pictures are kept as indices into one shared name list, which the two picture loaders turn back
 * into archive entries. Wait icons and their defaults must come before the skins, because a new
 * skin copies the defaults. A load that fails after the file has opened leaves the object empty.
 */
#include "Game/WindowControl/AdvWindowSkinData.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game/WindowControl/WindowState.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/ErrorReport.h"
#include "LibCompile/DefFileFormA.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/Picture004.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcArchive.h"
#include "Platform/Text.h"

namespace {

// One character of a name folded for the comparison without regard to case:
// ASCII and full-width Latin letters.
u32 FoldedChar(const char*& p) {
  // Taken as unsigned so that bytes from 0x80 up compare and shift correctly.
  const auto c = static_cast<u8>(*p);
  // A lead byte right before the terminator counts as a single character; otherwise the pointer
  // would step past the end of the string.
  if (plat::IsLeadByte(c) && p[1] != 0) {
    u32 code = (static_cast<u32>(c) << 8) | static_cast<u8>(p[1]);
    p += 2;
    // For example 0x8281 becomes 0x8260 and 0x829A becomes 0x8279.
    if (code >= 0x8281 && code <= 0x829A) code -= 0x21;  // full-width a-z to A-Z
    return code;
  }
  ++p;
  return (c >= 'a' && c <= 'z') ? static_cast<u32>(c - 'a' + 'A') : c;
}

// FoldedChar advances both pointers by whole characters. Both names must end together, so "wnd"
// does not match "wnd2".
bool SameNameIgnoringCase(const char* a, const char* b) {
  while (*a && *b)
    if (FoldedChar(a) != FoldedChar(b)) return false;
  return *a == 0 && *b == 0;
}

void CopyName(char (&dst)[260], const char* src) {
  // Cut at a character boundary, never inside a double-byte character.
  size_t n = 0;
  const char* p = src;
  while (*p) {
    const char* next = plat::CharNext(p);
    const size_t len = static_cast<size_t>(next - p);
    // One byte is kept for the terminator, so at most 259 bytes are copied. With 258 bytes used, a
    // double-byte character would need 260 and is dropped whole.
    if (n + len > sizeof dst - 1) break;
    std::memcpy(dst + n, p, len);
    n += len;
    p = next;
  }
  dst[n] = 0;
}

// Load passes its own object to the reader as the context, which is what makes this cast valid for
// the handlers.
AdvWindowSkinData* Data(void* context) { return static_cast<AdvWindowSkinData*>(context); }

void Complain(const SrcPos& pos, const char* format, const char* a = nullptr, const char* b = nullptr) {
  // A local copy, because the message box call takes a pointer that is not const. The second
  // argument stays null for messages with one placeholder.
  SrcPos p = pos;
  TraceMessageBox(&p, nullptr, 0, "Error", format, a, b);
}

struct Named {
  const char* name;
  u32 value;
};

// Three groups share one number: the reference in the low values, the vertical place in 16 and 32,
// the horizontal place in 256 and 512. "Window VCenter HRight" gives 1 + 16 + 512 = 529. A name
// with value 0 only spells out what leaving it out means.
constexpr Named kOrigins[] = {{"Screen", 0},   {"Window", 1},    {"TextEnd", 2},   {"VTop", 0},    {"VCenter", 16},
                              {"VBottom", 32}, {"HLeft", 0},     {"HCenter", 256}, {"HRight", 512}};
constexpr Named kOptions[] = {{"NameExist", kSkinNameExist}, {"FaceExist", kSkinFaceExist}};
constexpr Named kFaces[] = {{"Default", 0}};
// "Default" is the same weight as "SemiBold", not as "Normal".
constexpr Named kWeights[] = {{"Default", 600},   {"DontCare", 0},  {"Thin", 100},      {"ExtraLight", 200},
                              {"Light", 300},     {"Normal", 400},  {"Medium", 500},    {"SemiBold", 600},
                              {"Bold", 700},      {"ExtraBold", 800}, {"Heavy", 900}};
constexpr Named kAligns[] = {{"Start", 56}, {"Center", 57}, {"End", 58}, {"Distribute", 59}};
// These values index the default icons and each skin's waitIcons, so they must stay below
// kWaitIconTypes.
constexpr Named kTypes[] = {{"Push", 0}, {"Break", 1}, {"PageEnd", 2}, {"Auto", 3},
                            {"Skip", 4}, {"Fast", 5},  {"Voice", 6}};

// The comparison is exact, including case. On a miss the output is left alone, so callers must
// test the result before using it.
template <size_t N>
bool Look(const Named (&table)[N], const char* name, u32* out) {
  for (const Named& n : table) {
    if (std::strcmp(n.name, name) == 0) {
      *out = n.value;
      return true;
    }
  }
  return false;
}

// The OR of the named flags of every argument.
template <size_t N>
bool Flags(const std::vector<DefToken>& t, const Named (&table)[N], u32* out) {
  // A keyword with no arguments gives 0. The result is written only once every name is known, so a
  // bad flag leaves the field unchanged.
  u32 v = 0;
  // Token 0 is the keyword itself, which the messages print.
  for (size_t i = 1; i < t.size(); ++i) {
    u32 f;
    if (!Look(table, t[i].text, &f)) {
      Complain(SRCPOS, "%s : %s は無効なフラグです。", t[0].text, t[i].text);
      return false;
    }
    v |= f;
  }
  *out = v;
  return true;
}

// Passing through i32 turns a result of 0xFFFFFFFF into -1, so the range checks see negative
// numbers as such.
i64 Number(const DefToken& t) { return static_cast<i64>(static_cast<i32>(ParseDefNumber(t.text))); }

// Both values checked and both reported.
bool XY(const std::vector<DefToken>& t, i16* x, i16* y) {
  const i64 a = Number(t[1]), b = Number(t[2]);
  bool ok = true;
  if (a < -32768 || a > 32767) {
    Complain(SRCPOS, "%s : X が範囲外です。", t[0].text);
    ok = false;
  }
  if (b < -32768 || b > 32767) {
    Complain(SRCPOS, "%s : Y が範囲外です。", t[0].text);
    ok = false;
  }
  if (!ok) return false;
  *x = static_cast<i16>(a);
  *y = static_cast<i16>(b);
  return true;
}

// The order is left, top, right, bottom. All four are checked before anything is stored, so one
// line with several negative values reports each of them.
bool Margins(const std::vector<DefToken>& t, SkinMargins* out) {
  static const char* const kMessages[4] = {"%s : left が範囲外です。", "%s : top が範囲外です。",
                                           "%s : right が範囲外です。", "%s : bottom が範囲外です。"};
  i64 v[4];
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    v[i] = Number(t[1 + i]);
    if (v[i] < 0) {
      Complain(SRCPOS, kMessages[i], t[0].text);
      ok = false;
    }
  }
  if (!ok) return false;
  *out = SkinMargins{static_cast<i32>(v[0]), static_cast<i32>(v[1]), static_cast<i32>(v[2]), static_cast<i32>(v[3])};
  return true;
}

// Takes either a number from 1 to 65535 or the word Default. Its table pattern "?" leaves the
// token type open, so the type is tested here. The default comes from the caller: 24 for body and
// name text, 10 for ruby.
bool FontSize(const std::vector<DefToken>& t, u16 defaultSize, u16* out) {
  const DefToken& a = t[1];
  if (a.type == kDefTokenNumber) {
    const i64 v = Number(a);
    if (v < 1 || v > 65535) {
      Complain(SRCPOS, "%s : 無効なサイズです。", t[0].text);
      return false;
    }
    *out = static_cast<u16>(v);
    return true;
  }
  if (a.type == kDefTokenIdentifier && std::strcmp(a.text, "Default") == 0) {
    *out = defaultSize;
    return true;
  }
  Complain(SRCPOS, "%s : 無効なサイズ指定です。", t[0].text);
  return false;
}

bool Weight(const std::vector<DefToken>& t, u16* out) {
  u32 v;
  if (!Look(kWeights, t[1].text, &v)) {
    Complain(SRCPOS, "%s : %s は無効なウェイト名です。", t[0].text, t[1].text);
    return false;
  }
  *out = static_cast<u16>(v);
  return true;
}

bool Space(const std::vector<DefToken>& t, i16* out) {
  // Read as a decimal integer: a non-number reads as 0.
  const long v = std::strtol(t[1].text, nullptr, 10);
  // Negative spacing is allowed. A number too large for strtol comes back as its limit and is
  // caught here as well; text after the digits is ignored, so "12abc" gives 12.
  if (v < -32768 || v > 32767) {
    Complain(SRCPOS, "%s : 無効な値です。", t[0].text);
    return false;
  }
  *out = static_cast<i16>(v);
  return true;
}

bool Align(const std::vector<DefToken>& t, u16* out) {
  u32 v;
  if (!Look(kAligns, t[1].text, &v)) {
    Complain(SRCPOS, "%s : \"%s\" は無効な文字揃え指定です。", t[0].text, t[1].text);
    return false;
  }
  *out = static_cast<u16>(v);
  return true;
}

// Handlers reach the record being filled; none is a reading fault.
WaitIconDef* Icon(void* c) {
  WaitIconDef* d = Data(c)->CurrentWaitIcon();
  if (!d) TRACE_ERROR();
  return d;
}
SkinRecord* Skin(void* c) {
  SkinRecord* s = Data(c)->CurrentSkin();
  if (!s) TRACE_ERROR();
  return s;
}

// Top level.
bool TopWaitIcon(const std::vector<DefToken>& t, u32, void* c) {
  u32 index;
  // Tested here although AddWaitIcon tests it too, because only this place shows the user which
  // name is defined twice.
  if (Data(c)->FindWaitIcon(t[1].text, nullptr) >= 0) {
    Complain(SRCPOS, "%s : %s 既に定義されています。", t[0].text, t[1].text);
    return false;
  }
  // The new icon becomes the current one, which the handlers of the block then fill.
  return Data(c)->AddWaitIcon(t[1].text, &index);
}
bool TopSkin(const std::vector<DefToken>& t, u32, void* c) {
  u32 index;
  if (Data(c)->FindSkin(t[1].text) >= 0) {
    Complain(SRCPOS, "%s : %s 既に定義されています。", t[0].text, t[1].text);
    return false;
  }
  // Apart from a duplicate name, this also fails while some icon type has no default. The file
  // must therefore set all the defaults before its first Skin block.
  if (!Data(c)->AddSkin(t[1].text, &index)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Inside a top-level WaitIcon.
bool IconOrigin(const std::vector<DefToken>& t, u32, void* c) {
  WaitIconDef* d = Icon(c);
  // Replaces the default origin that AddWaitIcon stored.
  return d && Flags(t, kOrigins, &d->origin);
}
bool IconImage(const std::vector<DefToken>& t, u32, void* c) {
  WaitIconDef* d = Icon(c);
  if (!d) return false;
  const i32 i = Data(c)->AddImageName(t[1].text);
  // The icon's image field has 16 bits, so an index above 0xFFFF would be cut to another picture's
  // number.
  if (i < 0 || i > 0xFFFF) {
    TRACE_ERROR();
    return false;
  }
  d->image = static_cast<u16>(i);
  return true;
}
bool IconSize(const std::vector<DefToken>& t, u32, void* c) {
  WaitIconDef* d = Icon(c);
  if (!d) return false;
  // Both values are read and checked before either is stored, so a bad size leaves the record
  // unchanged.
  const i64 w = Number(t[1]), h = Number(t[2]);
  if (w < 0 || w > 32767) {
    Complain(SRCPOS, "%s : 幅が範囲外です。", t[0].text);
    return false;
  }
  if (h < 0 || h > 32767) {
    Complain(SRCPOS, "%s : 高さが範囲外です。", t[0].text);
    return false;
  }
  d->width = static_cast<u16>(w);
  d->height = static_cast<u16>(h);
  return true;
}
bool IconOffset(const std::vector<DefToken>& t, u32, void* c) {
  WaitIconDef* d = Icon(c);
  return d && XY(t, &d->offsetX, &d->offsetY);
}
bool IconAnimation(const std::vector<DefToken>& t, u32, void* c) {
  WaitIconDef* d = Icon(c);
  if (!d) return false;
  const i64 cells = Number(t[1]), time = Number(t[2]);
  // An animation has at least one cell, while a time of 0 is accepted.
  if (cells < 1 || cells > 65535) {
    Complain(SRCPOS, "%s : セル数が範囲外です。", t[0].text);
    return false;
  }
  if (time < 0 || time > 65535) {
    Complain(SRCPOS, "%s : 表示時間が範囲外です。", t[0].text);
    return false;
  }
  d->cells = static_cast<u16>(cells);
  d->time = static_cast<u16>(time);
  return true;
}
// Makes the icon of this block the default for one type. An icon may serve several types through
// repeated lines, and a later line for the same type replaces the earlier one.
bool IconDefault(const std::vector<DefToken>& t, u32, void* c) {
  u32 type;
  if (!Look(kTypes, t[1].text, &type)) {
    Complain(SRCPOS, "%s : %s は無効なアイコンタイプです。", t[0].text, t[1].text);
    return false;
  }
  const WaitIconDef* d = Icon(c);
  if (!d) return false;
  // Only the index is recorded, so lines that follow Default in the same block still count for the
  // default icon.
  const i32 index = Data(c)->FindWaitIcon(d->name, nullptr);
  return index >= 0 && Data(c)->SetDefault(type, static_cast<u32>(index));
}

// Inside a Skin.
bool SkinOption(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Flags(t, kOptions, &s->option);
}
bool SkinImageSet(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  if (!s) return false;
  // Goes through the same name list as the icons, so a picture named by both gets one index.
  const i32 i = Data(c)->AddImageName(t[1].text);
  if (i < 0) {
    TRACE_ERROR();
    return false;
  }
  s->imageSet = static_cast<u32>(i);
  return true;
}
// Opens a window block inside a skin. It stores nothing and only makes sure a skin is current; the
// nested table's handlers write into that skin.
bool SkinBlock(const std::vector<DefToken>&, u32, void* c) { return Skin(c) != nullptr; }

bool TextFrameMargin(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Margins(t, &s->textFrameMargin);
}
bool TextTextMargin(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Margins(t, &s->textMargin);
}
bool TextFontFace(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  if (!s) return false;
  u32 v;
  if (!Look(kFaces, t[1].text, &v)) {
    // Reported, and the file still loads.
    Complain(SRCPOS, "%s : %s は無効なフォント名です。", t[0].text, t[1].text);
    // The field is signed so that -1 can stand for a face name that was not recognised.
    s->fontFace = -1;
    return true;
  }
  s->fontFace = static_cast<i32>(v);
  return true;
}
bool TextFontSize(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  // The default of 24 applies only where the file says Default; without a TextFontSize line the
  // record keeps its initial value.
  return s && FontSize(t, 24, &s->textFontSize);
}
bool TextFontWeight(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Weight(t, &s->textFontWeight);
}
bool RubyFontSize(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  // Ruby is the small text set beside the characters, hence the smaller default.
  return s && FontSize(t, 10, &s->rubyFontSize);
}
bool RubyFontWeight(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Weight(t, &s->rubyFontWeight);
}
bool TextLineSpace(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Space(t, &s->lineSpace);
}
bool TextCharSpace(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Space(t, &s->charSpace);
}
bool TextCharAlign(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Align(t, &s->charAlign);
}

bool NameOffset(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && XY(t, &s->nameOffsetX, &s->nameOffsetY);
}
bool NameFrameMargin(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Margins(t, &s->nameFrameMargin);
}
bool NameTextMargin(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Margins(t, &s->nameTextMargin);
}
// Stricter than TextFontFace: an unknown face name returns false here and the field is not
// written.
bool NameFontFaceId(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  if (!s) return false;
  u32 v;
  if (!Look(kFaces, t[1].text, &v)) {
    Complain(SRCPOS, "%s : %s は無効なフォント名です。", t[0].text, t[1].text);
    return false;
  }
  s->nameFontFace = v;
  return true;
}
bool NameFontSize(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && FontSize(t, 24, &s->nameFontSize);
}
bool NameFontWeight(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Weight(t, &s->nameFontWeight);
}
bool NameLineSpace(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Space(t, &s->nameLineSpace);
}
bool NameCharSpace(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Space(t, &s->nameCharSpace);
}
bool NameCharAlign(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && Align(t, &s->nameCharAlign);
}

bool FaceOffset(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && XY(t, &s->faceOffsetX, &s->faceOffsetY);
}
bool FaceImageOrigin(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  return s && XY(t, &s->faceImageOriginX, &s->faceImageOriginY);
}
// Holds the edges of a rectangle, not margins, although it uses the same struct. Edges 10, 20,
// 106, 116 describe an area 96 wide and 96 high. Negative edges and an empty area are accepted;
// only a right edge before the left or a bottom above the top is refused, and both faults are
// reported.
bool FaceImageArea(const std::vector<DefToken>& t, u32, void* c) {
  SkinRecord* s = Skin(c);
  if (!s) return false;
  const i64 l = Number(t[1]), tp = Number(t[2]), r = Number(t[3]), b = Number(t[4]);
  bool ok = true;
  if (r < l) {
    Complain(SRCPOS, "%s : ゼロ未満の幅は指定できません。", t[0].text);
    ok = false;
  }
  if (b < tp) {
    Complain(SRCPOS, "%s : ゼロ未満の高さは指定できません。", t[0].text);
    ok = false;
  }
  if (!ok) return false;
  s->faceImageArea = SkinMargins{static_cast<i32>(l), static_cast<i32>(tp), static_cast<i32>(r), static_cast<i32>(b)};
  return true;
}

// A skin's WaitIcon block: the override of one type.
bool SkinWaitIcon(const std::vector<DefToken>& t, u32, void* c) {
  if (!Skin(c)) return false;
  u32 type;
  if (!Look(kTypes, t[1].text, &type)) {
    Complain(SRCPOS, "%s : %s は無効なアイコンタイプです。", t[0].text, t[1].text);
    return false;
  }
  AdvWindowSkinData::PendingOverride& p = Data(c)->Pending();
  // Cleared first, so that a base, origin or offset from the previous override block cannot carry
  // over into this one.
  p = AdvWindowSkinData::PendingOverride{};
  p.type = type;
  return true;
}
bool OverrideBase(const std::vector<DefToken>& t, u32, void* c) {
  // Looked up now only to report an unknown name with its keyword. The name is kept and
  // OverrideEnd looks the icon up again.
  if (Data(c)->FindWaitIcon(t[1].text, nullptr) < 0) {
    Complain(SRCPOS, "%s : ウェイトアイコン %s は定義されていません。", t[0].text, t[1].text);
    return false;
  }
  AdvWindowSkinData::PendingOverride& p = Data(c)->Pending();
  p.baseName = t[1].text;
  p.hasBase = true;
  return true;
}
bool OverrideOrigin(const std::vector<DefToken>& t, u32, void* c) {
  u32 v;
  if (!Flags(t, kOrigins, &v)) return false;
  // Stored signed, as OverrideEnd takes a negative origin as not given. An explicit "Screen VTop
  // HLeft" gives 0 and so still replaces the base icon's origin.
  Data(c)->Pending().origin = static_cast<i32>(v);
  return true;
}
// The pair is a shift added to the base icon's offset, not a new offset.
bool OverrideOffset(const std::vector<DefToken>& t, u32, void* c) {
  AdvWindowSkinData::PendingOverride& p = Data(c)->Pending();
  return XY(t, &p.offsetX, &p.offsetY);
}
// Runs at the end of the block, since BaseIcon, Origin and Offset may come in any order and the
// result needs all of them together.
bool OverrideEnd(const std::vector<DefToken>&, u32, void* c) {
  AdvWindowSkinData* data = Data(c);
  AdvWindowSkinData::PendingOverride& p = data->Pending();
  SkinRecord* s = Skin(c);
  // The type is used as an array index below, so it is checked before that.
  if (!s || p.type >= kWaitIconTypes) {
    TRACE_ERROR();
    return false;
  }
  const WaitIconDef* base = nullptr;
  if (p.hasBase) {
    if (data->FindWaitIcon(p.baseName.c_str(), &base) < 0) base = nullptr;
  } else {
    // Without a BaseIcon line the override starts from the default icon of its own type.
    base = data->GetDefault(p.type);
  }
  if (!base) {
    TRACE_ERROR();
    return false;
  }
  WaitIconDef& target = s->waitIcons[p.type];
  // The whole base is copied before the changes are applied; the other way round the copy would
  // wipe them. The skin gets its own record, so the base icon stays as it was.
  target = *base;
  if (p.origin >= 0) target.origin = static_cast<u32>(p.origin);
  // A base offset of -4 with an override of 10 gives 6.
  target.offsetX = static_cast<i16>(target.offsetX + p.offsetX);
  target.offsetY = static_cast<i16>(target.offsetY + p.offsetY);
  p.type = kWaitIconNone;
  return true;
}

// Each entry holds the keyword, its argument pattern, the handler and the table of a nested block.
// Handlers read t[1] and onward without checking the token count, so a pattern must ask for at
// least as many arguments as its handler uses. The null entry ends the table.
constexpr DefKeyword kIconTable[] = {
    {"Origin", "*", IconOrigin, nullptr},       {"Image", "s", IconImage, nullptr},
    {"Size", "nn", IconSize, nullptr},          {"Offset", "nn", IconOffset, nullptr},
    {"Animation", "nn", IconAnimation, nullptr}, {"Default", "i", IconDefault, nullptr},
    {"$EndBlock", "", nullptr, nullptr},        {nullptr, nullptr, nullptr, nullptr}};

constexpr DefKeyword kTextWindowTable[] = {
    {"FrameMargin", "nnnn", TextFrameMargin, nullptr}, {"TextMargin", "nnnn", TextTextMargin, nullptr},
    {"FontFace", "i", TextFontFace, nullptr},          {"TextFontSize", "?", TextFontSize, nullptr},
    {"TextFontWeight", "i", TextFontWeight, nullptr},  {"RubyFontSize", "?", RubyFontSize, nullptr},
    {"RubyFontWeight", "i", RubyFontWeight, nullptr},  {"LineSpace", "?", TextLineSpace, nullptr},
    {"CharSpace", "?", TextCharSpace, nullptr},        {"CharAlign", "i", TextCharAlign, nullptr},
    {"$EndBlock", "", nullptr, nullptr},               {nullptr, nullptr, nullptr, nullptr}};

// Some keywords repeat those of the text window but have handlers of their own, which write the
// name fields of the same skin. The face keyword is spelled differently here.
constexpr DefKeyword kNameWindowTable[] = {
    {"Offset", "nn", NameOffset, nullptr},            {"FrameMargin", "nnnn", NameFrameMargin, nullptr},
    {"TextMargin", "nnnn", NameTextMargin, nullptr},  {"FontFaceID", "i", NameFontFaceId, nullptr},
    {"TextFontSize", "?", NameFontSize, nullptr},     {"TextFontWeight", "i", NameFontWeight, nullptr},
    {"LineSpace", "?", NameLineSpace, nullptr},       {"CharSpace", "?", NameCharSpace, nullptr},
    {"CharAlign", "i", NameCharAlign, nullptr},       {"$EndBlock", "", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

constexpr DefKeyword kFaceWindowTable[] = {{"Offset", "nn", FaceOffset, nullptr},
                                           {"ImageOrigin", "nn", FaceImageOrigin, nullptr},
                                           {"ImageArea", "nnnn", FaceImageArea, nullptr},
                                           {"$EndBlock", "", nullptr, nullptr},
                                           {nullptr, nullptr, nullptr, nullptr}};

// The only table whose $EndBlock has a handler, because an override takes effect when its block
// closes.
constexpr DefKeyword kOverrideTable[] = {{"BaseIcon", "s", OverrideBase, nullptr},
                                         {"Origin", "*", OverrideOrigin, nullptr},
                                         {"Offset", "nn", OverrideOffset, nullptr},
                                         {"$EndBlock", "", OverrideEnd, nullptr},
                                         {nullptr, nullptr, nullptr, nullptr}};

// The three window blocks share one opening handler, while WaitIcon needs its own to note the
// type. This WaitIcon changes an icon for the skin; the one at top level defines a new icon.
constexpr DefKeyword kSkinTable[] = {{"Option", "*", SkinOption, nullptr},
                                     {"ImageSet", "s", SkinImageSet, nullptr},
                                     {"TextWindow", "", SkinBlock, kTextWindowTable},
                                     {"NameWindow", "", SkinBlock, kNameWindowTable},
                                     {"FaceWindow", "", SkinBlock, kFaceWindowTable},
                                     {"WaitIcon", "i", SkinWaitIcon, kOverrideTable},
                                     {"$EndBlock", "", nullptr, nullptr},
                                     {nullptr, nullptr, nullptr, nullptr}};

// The top level is not a block, so it has no $EndBlock entry.
constexpr DefKeyword kTopTable[] = {{"WaitIcon", "s", TopWaitIcon, kIconTable},
                                    {"Skin", "s", TopSkin, kSkinTable},
                                    {nullptr, nullptr, nullptr, nullptr}};

// The folder is put straight before the file name and must bring its own separator: "data/" gives
// "data/wnd.arc". The archive path is handed back so that the callers can build the cache name
// from it.
bool OpenArchiveEntry(BoundedFile* file, const char* folder, const char* entry, std::string* archive) {
  *archive = std::string(folder ? folder : "") + "wnd.arc";
  if (VarcOpenEntry(file, archive->c_str(), entry, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error. (%s in %s)", entry, archive->c_str());
    return false;
  }
  return true;
}

}  // namespace

// Load calls this before reading and again on each failure after that, so a half-read file leaves
// no records behind. The index -1 means no default, or no current record.
void AdvWindowSkinData::Reset() {
  m_icons.clear();
  m_skins.clear();
  m_imageNames.clear();
  for (i32& d : m_defaults) d = -1;
  m_currentIcon = m_currentSkin = -1;
  m_pending = PendingOverride{};
  m_loaded = false;
}

bool AdvWindowSkinData::Load(const char* folder) {
  // Once loaded, later calls succeed at once, whatever folder they name.
  if (m_loaded) return true;
  const std::string path = std::string(folder ? folder : "") + "skin.dta";
  BoundedFile file;
  // Cleared so that the report below cannot carry an error left by an earlier call.
  errno = 0;
  if (!file.Open(path.c_str(), plat::OpenMode::Read)) {
    ReportBrokenData(0, 0, static_cast<u32>(errno), path.c_str());
    return false;
  }
  Reset();
  const i64 size = file.Size();
  // An empty file is refused, and the upper limit makes the cast of the size to u32 exact.
  const bool ok = size > 0 && size <= 0x7FFFFFFF &&
                  ReadDefinitionFile(&file, static_cast<u32>(size), true, kTopTable, nullptr, this);
  file.Close();
  if (!ok) {
    Reset();
    ReportBrokenData(0, 0, 0, path.c_str());
    return false;
  }
  if (!Check()) {
    Reset();
    TRACE_ERROR();
    return false;
  }
  // Every picture the skins name must be in the archive now, not fail later
  // when a window first needs it.
  const std::string archive = std::string(folder ? folder : "") + "wnd.arc";
  for (const std::string& name : m_imageNames) {
    BoundedFile entry;
    if (VarcOpenEntry(&entry, archive.c_str(), name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
      // The text is built before Reset, because name refers to an element of the list that Reset
      // clears.
      const std::string what = archive + " : " + name;
      Reset();
      ReportBrokenData(0, 0, 0, what.c_str());
      return false;
    }
  }
  // Set only after all checks have passed, so a failed load is tried again on the next call.
  m_loaded = true;
  return true;
}

// A file without any skin can also lack defaults, which AddSkin would not have noticed, so the
// check is made again for the whole file.
bool AdvWindowSkinData::Check() {
  for (u32 t = 0; t < kWaitIconTypes; ++t) {
    if (m_defaults[t] < 0) {
      TRACE_ERROR();
      return false;
    }
  }
  // Copied only after the whole file is read, so the table holds the icons in their final form and
  // the last default set for each type.
  for (u32 t = 0; t < kWaitIconTypes; ++t) m_defaultTable[t] = m_icons[static_cast<size_t>(m_defaults[t])];
  return true;
}

// Refuses a null or already used name, so a lookup by name has one answer. The new record becomes
// the current icon.
bool AdvWindowSkinData::AddWaitIcon(const char* name, u32* index) {
  if (!name || !index || FindWaitIcon(name, nullptr) >= 0) {
    TRACE_ERROR();
    return false;
  }
  WaitIconDef d;
  d = WaitIconDef{};
  CopyName(d.name, name);
  d.origin = kDefaultWaitIconOrigin;
  m_icons.push_back(d);
  m_currentIcon = static_cast<i32>(m_icons.size() - 1);
  *index = static_cast<u32>(m_currentIcon);
  return true;
}

bool AdvWindowSkinData::AddSkin(const char* name, u32* index) {
  if (!name || !index || FindSkin(name) >= 0) {
    TRACE_ERROR();
    return false;
  }
  // Checked before the copy below, which would otherwise index the icon list with -1.
  for (u32 t = 0; t < kWaitIconTypes; ++t) {
    if (m_defaults[t] < 0) {
      TRACE_ERROR();
      return false;
    }
  }
  SkinRecord s;
  CopyName(s.name, name);
  // The skin takes the defaults as they stand at this moment. A Default line later in the file
  // does not reach skins that already exist; override blocks change only this skin's copies.
  for (u32 t = 0; t < kWaitIconTypes; ++t) s.waitIcons[t] = m_icons[static_cast<size_t>(m_defaults[t])];
  m_skins.push_back(s);
  m_currentSkin = static_cast<i32>(m_skins.size() - 1);
  *index = static_cast<u32>(m_currentSkin);
  return true;
}

// Both the type and the icon must exist already, so a default other than -1 can be used as an
// index without another check.
bool AdvWindowSkinData::SetDefault(u32 type, u32 iconIndex) {
  if (type >= kWaitIconTypes || iconIndex >= m_icons.size()) {
    TRACE_ERROR();
    return false;
  }
  m_defaults[type] = static_cast<i32>(iconIndex);
  return true;
}

// A missing default or a type out of range gives null without a trace; OverrideEnd traces it
// itself.
const WaitIconDef* AdvWindowSkinData::GetDefault(u32 type) const {
  if (type >= kWaitIconTypes || m_defaults[type] < 0) return nullptr;
  return &m_icons[static_cast<size_t>(m_defaults[type])];
}

// The pointer leads into the skin list and must not be kept across Reset.
const SkinRecord* AdvWindowSkinData::GetSkin(u32 number) const {
  if (number >= m_skins.size()) {
    TRACE_ERROR();
    return nullptr;
  }
  return &m_skins[number];
}

// A miss is not traced, because TopSkin uses it to make sure that a name is still free.
i32 AdvWindowSkinData::FindSkin(const char* name) const {
  if (name) {
    // Byte-wise: the names are compared exactly.
    for (size_t i = 0; i < m_skins.size(); ++i)
      if (std::strcmp(m_skins[i].name, name) == 0) return static_cast<i32>(i);
  }
  return -1;
}

// The output is set only on a match and may be null when just the index or the existence matters.
// Case counts in the name.
i32 AdvWindowSkinData::FindWaitIcon(const char* name, const WaitIconDef** out) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_icons.size(); ++i) {
    if (std::strcmp(m_icons[i].name, name) == 0) {
      if (out) *out = &m_icons[i];
      return static_cast<i32>(i);
    }
  }
  return -1;
}

// Picture names, unlike skin and icon names, are compared without regard to case.
i32 AdvWindowSkinData::FindImageName(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_imageNames.size(); ++i)
    if (SameNameIgnoringCase(m_imageNames[i].c_str(), name)) return static_cast<i32>(i);
  return -1;
}

// Returns the existing index for a known picture, so "Wnd.bmp" and "WND.BMP" share one entry,
// which keeps the spelling that came first. Indices stay valid because the list only grows until
// Reset.
i32 AdvWindowSkinData::AddImageName(const char* name) {
  if (!name) {
    TRACE_ERROR();
    return -1;
  }
  const i32 found = FindImageName(name);
  if (found >= 0) return found;
  m_imageNames.emplace_back(name);
  return static_cast<i32>(m_imageNames.size() - 1);
}

const char* AdvWindowSkinData::GetImageName(u32 index) const {
  if (index >= m_imageNames.size()) {
    TRACE_ERROR();
    return nullptr;
  }
  return m_imageNames[index].c_str();
}

// Goes from index to entry name, opens that entry and loads the picture from it. If the entry
// cannot be opened, the caller's picture is left as it was; if the loading fails, it is left
// released.
bool AdvWindowSkinData::LoadImageSet(const char* folder, u32 image, Picture004* out) const {
  const char* entry = GetImageName(image);
  if (!entry || !out) {
    TRACE_ERROR();
    return false;
  }
  BoundedFile file;
  std::string archive;
  if (!OpenArchiveEntry(&file, folder, entry, &archive)) return false;
  // The archive path is part of the cache name, so equal entry names in different folders stay
  // apart: "data/" and "a.bmp" give "data/wnd.arc?a.bmp".
  const std::string cacheName = archive + "?" + entry;
  u8 key[320];
  // The key is made from the entry name alone, without the archive path.
  const u32 keyLength = MakePictureKeyFromPath(entry, key);
  out->Release();
  if (!out->LoadFromHandle(&file, cacheName.c_str(), key, keyLength, DDSCAPS_SYSTEMMEMORY, kNoColorKey, true)) {
    // Frees whatever a failed load may have left, so the caller does not get half a picture.
    out->Release();
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Takes the same route as LoadImageSet but loads a single frame into a surface rather than a whole
// picture set.
bool AdvWindowSkinData::LoadIconImage(const char* folder, u32 image, CDDS* out) const {
  const char* entry = GetImageName(image);
  if (!entry || !out) {
    TRACE_ERROR();
    return false;
  }
  BoundedFile file;
  std::string archive;
  if (!OpenArchiveEntry(&file, folder, entry, &archive)) return false;
  const std::string cacheName = archive + "?" + entry;
  u8 key[320];
  const u32 keyLength = MakePictureKeyFromPath(entry, key);
  out->Release();
  if (!LoadPictureFrame(out, &file, 0, cacheName.c_str(), key, keyLength, DDSCAPS_SYSTEMMEMORY, kNoColorKey, true)) {
    out->Release();
    TRACE_ERROR();
    return false;
  }
  return true;
}

// The functions below all work on this one object, which belongs to the window state.
AdvWindowSkinData& GetSkinData() { return GetWindowState().skins; }

bool SkinDataLoad(const char* folder) { return GetSkinData().Load(folder); }

const SkinRecord* SkinDataGetSkin(u32 number) { return GetSkinData().GetSkin(number); }

// Traces a miss, unlike the method it calls: a caller from outside expects the skin to exist. The
// result is still -1.
i32 SkinDataFindSkin(const char* name) {
  const i32 found = GetSkinData().FindSkin(name);
  if (found < 0) TRACE_ERROR();
  return found;
}

bool SkinDataLoadImageSet(const char* folder, u32 image, Picture004* out) {
  return GetSkinData().LoadImageSet(folder, image, out);
}

bool SkinDataLoadIconImage(const char* folder, u32 image, CDDS* out) {
  return GetSkinData().LoadIconImage(folder, image, out);
}

const WaitIconDef* SkinDataGetDefaultWaitIcons() { return GetSkinData().GetDefaultWaitIcons(); }
