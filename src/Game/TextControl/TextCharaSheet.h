// The character images of a page share a few surfaces: each character takes
// a slot of the sheet being filled, shelf by shelf, instead of a surface and
// an alpha plane of its own. A sheet lives while any character holds it.
#pragma once
#include <memory>

#include "LibApp/Types.h"

class CDDS;

class TextCharaSheets {
 public:
  static constexpr i32 kWidth = 256;
  static constexpr i32 kHeight = 96;

  // A slot of width x height whose pixels and alpha are 0; false when the
  // size does not fit a sheet or no sheet can be made.
  bool Take(i32 width, i32 height, std::shared_ptr<CDDS>* sheet, Rect* slot);
  // The next slot starts a sheet of its own.
  void Reset();

 private:
  std::shared_ptr<CDDS> m_sheet;
  i32 m_x = 0;
  i32 m_y = 0;
  i32 m_shelf = 0;  // the height of the shelf being filled
};
