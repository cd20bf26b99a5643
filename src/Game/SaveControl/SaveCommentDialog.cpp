// The comment asked for when saving: a modal one-line entry over the game's
// window, captioned with the slot and the scene's title.
#include <cstdio>
#include <cstring>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/SaveMode.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibDx/DD.h"
#include "Platform/MessageBox.h"

bool SaveMode::RunCommentDialog(CommentRequest* request) {
  if (!request) return false;
  if (!GetSystemInf().IsWindowMode()) CDD::FlipGDI();
  char title[35] = {};
  GetSceneTitle(title);
  SetSaveTitle(title, static_cast<u32>(std::strlen(title)));
  char caption[64];
  std::snprintf(caption, sizeof caption, "No.%02u - %s", request->slot, title);
  plat::TextRequest ask;
  ask.caption = caption;
  ask.prompt = "セーブデータのコメントを入力して下さい（全角文字で３２文字まで）";
  ask.okLabel = "決定";
  ask.cancelLabel = "取り消し";
  ask.maxBytes = kSaveCommentSize - 1;
  std::string text(request->comment, strnlen(request->comment, kSaveCommentSize - 1));
  if (!plat::AskText(MainWindow(), ask, &text)) return false;
  // The field holds 64 bytes; a double-byte character is never split.
  CopyTextField(request->comment, kSaveCommentSize - 1, text.c_str(), static_cast<u32>(text.size()));
  return true;
}
