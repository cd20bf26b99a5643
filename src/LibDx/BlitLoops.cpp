/*
 * Holds the row loops behind the blit and the masked fill, and the tables that select them by mode
 * id and bytes per pixel. A kernel first sorts its call by which alpha planes are present and
 * whether opacity is 256, then hands whole rows to a vector row kernel if GetBlendRow has one,
 * else runs PixelOp pixel by pixel. Both routes have to give the same pixels, so a change to one
 * must be matched in the other. The blit tables come in a plain and a fast set behind one shared
 * pointer, while fills have a single table.
 */
#include "LibDx/BlitLoops.h"

#include <cstring>
#include <utility>
#include <vector>

#include "LibDx/BlendPrefetch.h"
#include "LibDx/BlendRows.h"
#include "LibDx/PixelOp.h"
#include "LibDx/RectHelpers.h"

// Each mask is cut to 16 bits before it is measured. For a 5-6-5 format, red 0xF800 starts at bit
// 11 with 5 bits, giving top 16; green 0x07E0 gives 5 + 6 = 11 and blue 0x001F gives 0 + 5 = 5.
Channels16 MakeChannels16(u32 redMask, u32 greenMask, u32 blueMask) {
  Channels16 ch{};
  const u32 masks[3] = {redMask, greenMask, blueMask};
  for (int c = 0; c < 3; ++c) {
    ch.mask[c] = masks[c] & 0xFFFF;
    u8 shift = 0, count = 0;
    if (ch.mask[c] != 0) GetMaskShifts(ch.mask[c], 2, nullptr, &shift, &count);
    // An empty mask never happens for a display format; keep its shifts harmless.
    ch.top[c] = ch.mask[c] ? static_cast<u32>(shift) + count : 1;
  }
  return ch;
}

namespace {

template <u32 Bpp>
void CopyRows(const BlendBltParams* p) {
  const u8* s = p->srcBits;
  u8* o = p->outBits;
  const size_t bytes = static_cast<size_t>(p->width) * Bpp;
  // With a pitch wider than the row, a single move would also overwrite the bytes between the
  // output's rows. A negative pitch becomes a huge size_t, fails the test and takes the loop
  // below.
  if (p->srcPitch == p->outPitch && static_cast<size_t>(p->outPitch) == bytes) {
    // Rows without gaps: one move for the whole area.
    std::memmove(o, s, bytes * static_cast<size_t>(p->height));
    return;
  }
  const i32 rowBytes = static_cast<i32>(bytes);
  for (i32 y = 0; y < p->height; ++y) {
    // As in the blends: the first row asks for every row up to the distance, each later one for the row at it.
    if (y == 0)
      for (i32 d = 1; d <= kPrefetchRowsAhead && d < p->height; ++d) {
        PrefetchRow(s + d * p->srcPitch, rowBytes);
        PrefetchRowForWrite(o + d * p->outPitch, rowBytes);
      }
    // With 20 rows, y = 0 asks for rows 1 to 8 and y = 1 for row 9; from y = 12 on nothing is left
    // to ask for.
    if (y + kPrefetchRowsAhead < p->height) {
      PrefetchRow(s + kPrefetchRowsAhead * p->srcPitch, rowBytes);
      PrefetchRowForWrite(o + kPrefetchRowsAhead * p->outPitch, rowBytes);
    }
    std::memmove(o, s, bytes);
    s += p->srcPitch;
    o += p->outPitch;
  }
}

// Opacity and backdrop play no part. The alpha plane is copied only when source and output both
// have one; otherwise the output's alpha stays as it was.
template <u32 Bpp>
void CopyKernel(const BlendBltParams* p) {
  CopyRows<Bpp>(p);
  if (p->srcAlpha && p->outAlpha) {
    CopyBytePlane(p->outAlpha, p->outAlphaPitch, p->srcAlpha, p->srcAlphaPitch, static_cast<u32>(p->width),
                  static_cast<u32>(p->height));
  }
}

// Fills the slots of pixel sizes a mode does not draw, so a caller can run the entry it fetched
// without testing for null.
void EmptyKernel(const BlendBltParams*) {}
void EmptyFill(const FillMaskParams*) {}

template <u32 Mode, u32 Bpp, bool Fast>
void BlendKernelImpl(const BlendBltParams* p) {
  using Op = PixelOp<Mode, Bpp, Fast>;
  if constexpr (Mode == kBlendNormal) {
    // At full weight without alpha, Normal is a plain copy: the backdrop is not read, and at 32
    // bits the source's fourth byte is copied as well.
    if (!p->srcAlpha && p->opacity == 256) {
      CopyRows<Bpp>(p);
      return;
    }
  }
  const Channels16 ch = Bpp == 2 ? MakeChannels16(p->redMask, p->greenMask, p->blueMask) : Channels16{};
  const i32 op = p->opacity;
  // The composite needs all three planes. With source alpha but no backdrop or output alpha, the
  // source-alpha case runs and the output alpha is not touched.
  const bool both = p->srcAlpha && p->backAlpha && p->outAlpha;
  // 256 is full opacity, so 255 already takes the opacity case. Source-alpha rows get the opacity
  // as an argument and need no kind of their own for it.
  const u32 kind = !p->srcAlpha ? (op != 256 ? kRowOpacity : kRowOpaque) : kRowSourceAlpha;
  // Normal's both-alpha composite writes the output alpha: it stays scalar, as
  // do weights outside 0..256, which the row kernels' lane widths do not cover.
  if (!(both && Mode == kBlendNormal) && op >= 0 && op <= 256) {
    if (BlendRowFn row = GetBlendRow(Fast, Mode, Bpp, kind)) {
      const u8* s = p->srcBits;
      const u8* b = p->backBits;
      const u8* sa = p->srcAlpha;
      u8* o = p->outBits;
      const i32 rowBytes = p->width * static_cast<i32>(Bpp);
      const bool inPlace = p->outBits == p->backBits && p->outPitch == p->backPitch;
      // Whole-pitch rows are one run the processor follows itself: they only
      // ask for the next row, where asking far ahead costs more than it gives.
      const bool oneRun = p->srcPitch == rowBytes && p->backPitch == rowBytes && p->outPitch == rowBytes;
      for (i32 y = 0; y < p->height; ++y) {
        if (oneRun) {
          if (y + 1 < p->height) {
            PrefetchRowNear(s + p->srcPitch, rowBytes);
            PrefetchRowNear(b + p->backPitch, rowBytes);
            if (sa) PrefetchRowNear(sa + p->srcAlphaPitch, p->width);
          }
        } else {
          // The first row asks for every row up to the distance, each later one for the row at it.
          // A blend in place asks for its row once, for writing.
          if (y == 0)
            for (i32 d = 1; d <= kPrefetchRowsAhead && d < p->height; ++d) {
              PrefetchRow(s + d * p->srcPitch, rowBytes);
              if (!inPlace) PrefetchRow(b + d * p->backPitch, rowBytes);
              PrefetchRowForWrite(o + d * p->outPitch, rowBytes);
              if (sa) PrefetchRow(sa + d * p->srcAlphaPitch, p->width);
            }
          if (y + kPrefetchRowsAhead < p->height) {
            PrefetchRow(s + kPrefetchRowsAhead * p->srcPitch, rowBytes);
            if (!inPlace) PrefetchRow(b + kPrefetchRowsAhead * p->backPitch, rowBytes);
            PrefetchRowForWrite(o + kPrefetchRowsAhead * p->outPitch, rowBytes);
            if (sa) PrefetchRow(sa + kPrefetchRowsAhead * p->srcAlphaPitch, p->width);
          }
        }
        row(o, s, b, sa, p->width, op, &ch);
        s += p->srcPitch;
        b += p->backPitch;
        o += p->outPitch;
        // Without source alpha the pointer has to stay null for every row, because the prefetch
        // tests it.
        if (sa) sa += p->srcAlphaPitch;
      }
      return;
    }
  }
  // Begin and End bracket the scalar loops only; the copy and vector routes return before Begin.
  // An early return added below here would have to call End.
  Op::Begin();
  // The plain 32-bit classes leave byte 3 alone; drawn into a surface other
  // than the backdrop it takes the backdrop's, as the row kernels give it.
  constexpr bool keepsTop = Bpp == 4 && !(Fast && HasFastClass(Mode));
  if constexpr (keepsTop) {
    if (p->outBits != p->backBits && !(both && Mode == kBlendNormal)) {
      for (i32 y = 0; y < p->height; ++y) {
        const u8* b = p->backBits + static_cast<i64>(y) * p->backPitch;
        u8* o = p->outBits + static_cast<i64>(y) * p->outPitch;
        for (i32 x = 0; x < p->width; ++x) o[x * 4 + 3] = b[x * 4 + 3];
      }
    }
  }
  for (i32 y = 0; y < p->height; ++y) {
    // Row offsets are computed in 64 bits: row 40000 at a pitch of 65536 is 2621440000 bytes in,
    // beyond the range of i32.
    const u8* s = p->srcBits + static_cast<i64>(y) * p->srcPitch;
    const u8* b = p->backBits + static_cast<i64>(y) * p->backPitch;
    u8* o = p->outBits + static_cast<i64>(y) * p->outPitch;
    if (!p->srcAlpha) {
      if (op != 256) {
        for (i32 x = 0; x < p->width; ++x, s += Bpp, b += Bpp, o += Bpp) Op::BlendWithOpacity(o, s, b, ch, op);
      } else {
        for (i32 x = 0; x < p->width; ++x, s += Bpp, b += Bpp, o += Bpp) Op::BlendOpaque(o, s, b, ch);
      }
      continue;
    }
    const u8* sa = p->srcAlpha + static_cast<i64>(y) * p->srcAlphaPitch;
    if (both) {
      const u8* ba = p->backAlpha + static_cast<i64>(y) * p->backAlphaPitch;
      u8* oa = p->outAlpha + static_cast<i64>(y) * p->outAlphaPitch;
      for (i32 x = 0; x < p->width; ++x, s += Bpp, b += Bpp, o += Bpp, ++sa, ++ba, ++oa)
        Op::BlendWithBothAlpha(o, oa, s, sa, b, ba, ch, op);
    } else {
      for (i32 x = 0; x < p->width; ++x, s += Bpp, b += Bpp, o += Bpp, ++sa)
        Op::BlendWithSourceAlpha(o, s, sa, b, ch, op);
    }
  }
  Op::End();
}

// The blit's case selection with the mask in the role of source alpha and one colour as every
// source pixel. It always asks for the plain set.
template <u32 Mode, u32 Bpp>
void FillKernelImpl(const FillMaskParams* p) {
  using Op = PixelOp<Mode, Bpp, false>;
  const Channels16 ch = Bpp == 2 ? MakeChannels16(p->redMask, p->greenMask, p->blueMask) : Channels16{};
  // The colour must already be a pixel value of the surface's format, since its bytes are used as
  // a source pixel, low byte first: 0x112233 becomes 33 22 11 00.
  u8 colour[4] = {static_cast<u8>(p->colour), static_cast<u8>(p->colour >> 8),
                  static_cast<u8>(Bpp == 2 ? 0 : p->colour >> 16), 0};
  const i32 op = p->opacity;
  const bool both = p->mask && p->backAlpha && p->outAlpha;
  const u32 kind = !p->mask ? (op != 256 ? kRowOpacity : kRowOpaque) : kRowSourceAlpha;
  if (!(both && Mode == kBlendNormal) && op >= 0 && op <= 256) {
    if (BlendRowFn row = GetBlendRow(false, Mode, Bpp, kind)) {
      // One row of the colour serves as the source of every row.
      std::vector<u8> line(static_cast<size_t>(p->width) * Bpp);
      for (i32 x = 0; x < p->width; ++x) std::memcpy(&line[static_cast<size_t>(x) * Bpp], colour, Bpp);
      const u8* b = p->backBits;
      const u8* m = p->mask;
      u8* o = p->outBits;
      for (i32 y = 0; y < p->height; ++y) {
        row(o, line.data(), b, m, p->width, op, &ch);
        b += p->backPitch;
        o += p->outPitch;
        if (m) m += p->maskPitch;
      }
      return;
    }
  }
  Op::Begin();
  for (i32 y = 0; y < p->height; ++y) {
    const u8* b = p->backBits + static_cast<i64>(y) * p->backPitch;
    u8* o = p->outBits + static_cast<i64>(y) * p->outPitch;
    if (!p->mask) {
      if (op != 256) {
        // Only the backdrop and output advance; colour stays put, so every pixel reads the same
        // bytes.
        for (i32 x = 0; x < p->width; ++x, b += Bpp, o += Bpp) Op::BlendWithOpacity(o, colour, b, ch, op);
      } else {
        for (i32 x = 0; x < p->width; ++x, b += Bpp, o += Bpp) Op::BlendOpaque(o, colour, b, ch);
      }
      continue;
    }
    const u8* m = p->mask + static_cast<i64>(y) * p->maskPitch;
    if (both) {
      const u8* ba = p->backAlpha + static_cast<i64>(y) * p->backAlphaPitch;
      u8* oa = p->outAlpha + static_cast<i64>(y) * p->outAlphaPitch;
      for (i32 x = 0; x < p->width; ++x, b += Bpp, o += Bpp, ++m, ++ba, ++oa)
        Op::BlendWithBothAlpha(o, oa, colour, m, b, ba, ch, op);
    } else {
      for (i32 x = 0; x < p->width; ++x, b += Bpp, o += Bpp, ++m) Op::BlendWithSourceAlpha(o, colour, m, b, ch, op);
    }
  }
  Op::End();
}

// The index into a row is the bytes per pixel. Substitution happens here at compile time, so a
// caller looks up the original id and never needs EffectiveMode.
template <u32 Id, bool Fast>
constexpr void FillBlendRow(BlendKernel (&row)[5]) {
  constexpr u32 mode = EffectiveMode(Id);
  // The ids drawn as Normal take the plain Normal kernels in both sets.
  constexpr bool fast = Fast && mode == Id;
  row[0] = EmptyKernel;
  row[1] = EmptyKernel;
  // Copy is tested by id, before any substitution, and is the one mode with a 1-byte kernel. Both
  // sets get the same copy kernels.
  if constexpr (Id == kBlendCopy) {
    row[1] = CopyKernel<1>;
    row[2] = CopyKernel<2>;
    row[3] = CopyKernel<3>;
    row[4] = CopyKernel<4>;
  } else {
    row[2] = BlendKernelImpl<mode, 2, fast>;
    row[3] = BlendKernelImpl<mode, 3, fast>;
    row[4] = BlendKernelImpl<mode, 4, fast>;
  }
}

template <u32 Id>
constexpr void FillFillRow(FillMaskKernel (&row)[5]) {
  // A fill in Copy mode is drawn as Normal, so mask and opacity still count, whereas the blit's
  // Copy ignores both.
  constexpr u32 mode = Id == kBlendCopy ? kBlendNormal : EffectiveMode(Id);
  row[0] = EmptyFill;
  row[1] = EmptyFill;
  row[2] = FillKernelImpl<mode, 2>;
  row[3] = FillKernelImpl<mode, 3>;
  row[4] = FillKernelImpl<mode, 4>;
}

template <bool Fast, u32... Ids>
struct BlendTableBuilder {
  BlendKernelTable table;
  BlendTableBuilder() { (FillBlendRow<Ids, Fast>(table[Ids]), ...); }
};
template <u32... Ids>
struct FillTableBuilder {
  FillMaskKernelTable table;
  FillTableBuilder() { (FillFillRow<Ids>(table[Ids]), ...); }
};

// Declared for decltype only and never called: the argument lets the compiler deduce the id list 0
// to 20 for the builder type.
template <bool Fast, u32... I>
BlendTableBuilder<Fast, I...> MakeBlendBuilder(std::integer_sequence<u32, I...>);
template <u32... I>
FillTableBuilder<I...> MakeFillBuilder(std::integer_sequence<u32, I...>);

using Ids = std::make_integer_sequence<u32, kBlendModeCount>;
// The builders' constructors fill these tables, possibly not before this file's static
// initialisation, so static initialisers elsewhere must not rely on the entries.
const decltype(MakeBlendBuilder<false>(Ids{})) g_plainTable;
const decltype(MakeBlendBuilder<true>(Ids{})) g_fastTable;
const decltype(MakeFillBuilder(Ids{})) g_fillTable;
const BlendKernelTable* g_activeTable = &g_plainTable.table;

}  // namespace

const BlendKernelTable& GetPlainBlendBltTable() { return g_plainTable.table; }
const BlendKernelTable& GetFastBlendBltTable() { return g_fastTable.table; }
const FillMaskKernelTable& GetFillMaskTable() { return g_fillTable.table; }
const BlendKernelTable& GetActiveBlendBltTable() { return *g_activeTable; }
// The switch is a plain pointer write without a lock, so it must not run while another thread
// fetches the active table. A reference fetched earlier keeps naming the old set.
void SelectBlendBltTable(bool fast) { g_activeTable = fast ? &g_fastTable.table : &g_plainTable.table; }
bool IsFastBlendBltTableActive() { return g_activeTable == &g_fastTable.table; }
