/*
 * Loads the pictures that windows are drawn with, blits them to the current draw target and packs
 * them into dialog skins. Art is loaded at once with LoadWindowArt, or in two steps:
 * CheckWindowArt tests the archive entry and records it in a DeferredArt, and DecodeWindowArt
 * loads it when first needed. Skins and check box art hold borrowed frame pointers, so the picture
 * must outlive them.
 */
#include "Game/WindowControl/ScreenArt.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"
#include "Game/FrameSurfaces.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibGame/VarcLoader.h"

ScreenArtState& GetScreenArtState() { return *Engine().screens; }
ScreenHostHooks& GetScreenHostHooks() { return *Engine().screens->hooks; }

// openError becomes non-zero only if the entry could not be opened; a failed decode or an empty
// picture leaves it 0. The folder is joined to the archive name as it stands, so it must bring its
// own separator.
bool LoadWindowArt(Picture004* picture, const char* folder, const char* archive, const char* entry, i32* openError) {
  if (openError) *openError = 0;
  if (!picture) {
    TRACE_ERROR();
    return false;
  }
  picture->Release();
  const std::string path = std::string(folder ? folder : DataFolder()) + archive;
  VarcLoader loader;
  const int opened = loader.Open(path.c_str(), entry);
  if (opened != 0 && openError) *openError = opened;
  if (opened != 0 || loader.LoadPicture(picture) != 0 || picture->GetCount() == 0) {
    picture->Release();
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool CheckWindowArt(DeferredArt* art, const char* folder, const char* archive, const char* entry, u32 minFrames) {
  if (!art || !archive || !entry) {
    TRACE_ERROR();
    return false;
  }
  *art = DeferredArt{};
  const std::string path = std::string(folder ? folder : DataFolder()) + archive;
  VarcLoader loader;
  u32 count = 0;
  // The count is tested against 0 on its own because minFrames may be 0.
  if (loader.Open(path.c_str(), entry) != 0 || loader.CheckPicture(&count) != 0 || count == 0 || count < minFrames) {
    TRACE_ERROR();
    return false;
  }
  art->archive = path;
  art->entry = entry;
  art->minFrames = minFrames;
  art->pending = true;
  return true;
}

bool DecodeWindowArt(DeferredArt* art, Picture004* picture) {
  if (!art || !picture) {
    TRACE_ERROR();
    return false;
  }
  if (art->failed) {
    TRACE_ERROR();
    return false;
  }
  if (!art->pending) return true;
  // Cleared before the attempt, so the decode is tried once. A failure is kept in failed, and
  // later calls return false until the record is reset, as CheckWindowArt does.
  art->pending = false;
  if (!LoadWindowArt(picture, "", art->archive.c_str(), art->entry.c_str()) || picture->GetCount() < art->minFrames) {
    picture->Release();
    art->failed = true;
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool BlitArt(CDDS* frame, const Rect& src, i32 x, i32 y, i32 opacity, u32 mode) {
  CDDS* target = GetDrawTarget();
  if (!frame || !target) return false;
  return BlendBltList(target, target->GetAlpha(), static_cast<i32>(target->GetAlphaPitch()), nullptr, x, y, frame,
                      frame->GetAlpha(), static_cast<i32>(frame->GetAlphaPitch()), &src, opacity, mode, nullptr,
                      GetFrameUpdateList());
}

bool BlitArtFrame(CDDS* frame, i32 x, i32 y, i32 opacity) {
  if (!frame) return false;
  const Rect src{0, 0, frame->GetWidth(), frame->GetHeight()};
  return BlitArt(frame, src, x, y, opacity);
}

bool FillDialogSkin(DialogSkin* skin, CDDS* back, u32 backMode, CDDS* art, const i32* margins, i32 cellWidth,
                    i32 cellHeight) {
  *skin = DialogSkin{};
  // The skin has just been emptied, so a missing frame leaves it without pieces instead of with
  // old ones.
  if (!back || !art) return false;
  skin->pieces[0].frame = back;
  std::fill(std::begin(skin->pieces[0].blendMode), std::end(skin->pieces[0].blendMode), backMode);
  skin->pieces[0].secondOpacity = 1;
  skin->pieces[1].frame = art;
  skin->pieces[1].secondOpacity = 0;
  skin->pieceCount = 2;
  std::copy(margins, margins + 4, skin->margins);
  skin->cellWidth = cellWidth;
  skin->cellHeight = cellHeight;
  return true;
}

bool ApplyDialogSkin(DDSWindowB* window, const DialogSkin& skin, u32 flags) {
  if (!window->SetPieces(skin.pieces, skin.pieceCount, skin.cellWidth, skin.cellHeight, flags) ||
      !window->SetRect(skin.margins)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// A null picture is a success and means no check box; the sizes then keep their old values. If the
// cell size does not fit, no output is written.
bool TakeCheckBoxArt(CDDS* picture, i32 cellWidth, i32 cellHeight, CDDS** outPicture, i32* outWidth,
                     i32* outHeight) {
  if (!picture) {
    *outPicture = nullptr;
    return true;
  }
  if (cellWidth <= 0 || cellHeight <= 0 || picture->GetWidth() < cellWidth || picture->GetHeight() < cellHeight) {
    TRACE_ERROR();
    return false;
  }
  *outPicture = picture;
  *outWidth = cellWidth;
  *outHeight = cellHeight;
  return true;
}
