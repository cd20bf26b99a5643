/*
 * Packs rectangles left to right in shelves on one current surface, and drops its own reference
 * when a new surface replaces it.
 */
#include "Game/TextControl/TextCharaSheet.h"

#include <algorithm>
#include <cstring>

#include "LibDx/DDS.h"

bool TextCharaSheets::Take(i32 width, i32 height, std::shared_ptr<CDDS>* sheet, Rect* slot) {
  if (width <= 0 || height <= 0 || width > kWidth || height > kHeight) return false;
  // With m_x 240, a slot 20 wide passes 256 and opens a shelf at m_y + m_shelf, below the tallest
  // slot of the last one.
  if (m_sheet && m_x + width > kWidth) {
    m_y += m_shelf;
    m_x = 0;
    m_shelf = 0;
  }
  if (!m_sheet || m_y + height > kHeight) {
    auto fresh = std::make_shared<CDDS>();
    if (!fresh->CreateSurface(kWidth, kHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey) || !fresh->CreateAlpha(4)) {
      m_sheet.reset();
      return false;
    }
    std::memset(fresh->GetAlpha(), 0, static_cast<size_t>(fresh->GetAlphaPitch()) * kHeight);
    m_sheet = std::move(fresh);
    m_x = m_y = m_shelf = 0;
  }
  *sheet = m_sheet;
  *slot = Rect{m_x, m_y, m_x + width, m_y + height};
  m_x += width;
  m_shelf = std::max(m_shelf, height);
  return true;
}

void TextCharaSheets::Reset() {
  m_sheet.reset();
  m_x = m_y = m_shelf = 0;
}
