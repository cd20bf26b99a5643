/*
 * A list ordered by use owns the glyphs, a hash map holds each key's list position, and m_bytes is
 * the sum of the listed entries' charges. Pointers handed out point into list nodes, so they last
 * until that entry is replaced, evicted or cleared.
 */
#include "Platform/Fonts/GlyphCache.h"

namespace plat {

size_t GlyphCache::KeyHash::operator()(const GlyphKey& k) const {
  uint64_t h = k.face;
  h = h * 0x9E3779B97F4A7C15ull + k.ppem;
  h = h * 0x9E3779B97F4A7C15ull + k.code;
  h = h * 0x9E3779B97F4A7C15ull + (static_cast<uint32_t>(k.format) << 8 | k.flags);
  return static_cast<size_t>(h ^ (h >> 29));
}

const CachedGlyph* GlyphCache::Find(const GlyphKey& key) {
  auto it = m_entries.find(key);
  if (it == m_entries.end()) return nullptr;
  // Splicing relinks the node without copying it, so the iterator in the map and earlier pointers
  // stay valid.
  if (it->second != m_order.begin()) m_order.splice(m_order.begin(), m_order, it->second);
  return &it->second->glyph;
}

const CachedGlyph* GlyphCache::Insert(const GlyphKey& key, CachedGlyph&& glyph) {
  // One look-up: a key already held has its entry replaced in place.
  auto [it, fresh] = m_entries.try_emplace(key);
  if (!fresh) {
    m_bytes -= Charge(it->second->glyph);
    m_order.erase(it->second);
  }
  m_order.push_front(Entry{key, std::move(glyph)});
  it->second = m_order.begin();
  m_bytes += Charge(m_order.front().glyph);
  Evict();
  return &m_order.front().glyph;
}

void GlyphCache::Evict() {
  while (m_bytes > m_maxBytes && m_order.size() > 1) {
    Entry& last = m_order.back();
    m_bytes -= Charge(last.glyph);
    // The key is read from the list node, so this must precede pop_back.
    m_entries.erase(last.key);
    m_order.pop_back();
  }
}

void GlyphCache::Clear() {
  m_entries.clear();
  m_order.clear();
  m_bytes = 0;
}

void GlyphCache::SetMaxBytes(size_t maxBytes) {
  m_maxBytes = maxBytes;
  Evict();
}

}  // namespace plat
