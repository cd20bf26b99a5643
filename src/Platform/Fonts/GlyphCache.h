// The coverage store of the rasteriser: glyph bitmaps and ABC widths keyed by
// face, pixel size, weight form, level format, size form and code, so that a
// character is rasterised once per run. Bounded by bytes; the entry used
// longest ago goes first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "Platform/Fonts/Fonts.h"

namespace plat {

struct GlyphKey {
  uint32_t face = 0;  // the rasteriser's id of the face asked for
  uint32_t ppem = 0;
  uint32_t code = 0;
  uint8_t format = 0;  // GlyphFormat, or 0 for ABC widths only
  uint8_t flags = 0;   // kGlyphKeyBold | kGlyphKeyDouble
  bool operator==(const GlyphKey&) const = default;
};
inline constexpr uint8_t kGlyphKeyBold = 1;
inline constexpr uint8_t kGlyphKeyDouble = 2;

struct CachedGlyph {
  GlyphMetrics metrics;
  AbcWidths abc;
  uint32_t pitch = 0;
  std::vector<uint8_t> bits;
};

class GlyphCache {
 public:
  // The default bound: 16 MiB, bitmaps plus a fixed charge per entry.
  static constexpr size_t kDefaultMaxBytes = 16u << 20;
  static constexpr size_t kEntryOverhead = 96;

  explicit GlyphCache(size_t maxBytes = kDefaultMaxBytes) : m_maxBytes(maxBytes) {}

  // The entry, now the most recently used; null when absent.
  const CachedGlyph* Find(const GlyphKey& key);
  // Stores (or replaces) the entry and evicts the least recently used ones
  // until the bound holds; the new entry itself always stays.
  const CachedGlyph* Insert(const GlyphKey& key, CachedGlyph&& glyph);
  void Clear();
  void SetMaxBytes(size_t maxBytes);

  size_t GetBytes() const { return m_bytes; }
  size_t GetCount() const { return m_entries.size(); }
  size_t GetMaxBytes() const { return m_maxBytes; }

 private:
  struct KeyHash {
    size_t operator()(const GlyphKey& k) const;
  };
  struct Entry {
    GlyphKey key;
    CachedGlyph glyph;
  };
  static size_t Charge(const CachedGlyph& g) { return g.bits.size() + kEntryOverhead; }
  void Evict();

  size_t m_maxBytes;
  size_t m_bytes = 0;
  std::list<Entry> m_order;  // front: most recently used
  std::unordered_map<GlyphKey, std::list<Entry>::iterator, KeyHash> m_entries;
};

}  // namespace plat
