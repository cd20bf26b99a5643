/*
 * Holds the fixed table of gallery CGs and answers from the GlobalSave flags which of them are
 * opened or new. One matching image is enough to make a whole entry opened or new. A CG is new
 * while it is opened and not yet viewed, and SetImageViewed ends that.
 */
#include "Game/Game/CgMode/CGModeResources.h"

#include "Game/SaveControl/GlobalSave.h"
#include "LibApp/Trace.h"

namespace {

constexpr CgEntry kEntries[3] = {{0, -1, {137}}, {11, -1, {137}}, {29, 30, {137}}};
constexpr CgCategory kCategories[3] = {{1, &kEntries[0]}, {1, &kEntries[1]}, {1, &kEntries[2]}};
// The last two characters have a null category list, so an index must be checked against
// categoryCount before the list is read.
constexpr CgCharacter kCharacters[CGModeResources::kCharacterCount] = {
    {1, &kCategories[0]}, {1, &kCategories[1]}, {1, &kCategories[2]}, {0, nullptr}, {0, nullptr}};

}  // namespace

const CgCharacter* CGModeResources::GetCharaCgs(u32 character) {
  return character < kCharacterCount ? &kCharacters[character] : nullptr;
}

u32 CGModeResources::GetImageCount(const CgEntry* entry) {
  if (!entry) {
    TRACE_ERROR();
    return 0;
  }
  // Places not listed are zero, so {137} counts 1; the bound lets a full list do without a closing
  // 0.
  u32 n = 0;
  while (n < kMaxImages && entry->cgs[n] != 0) ++n;
  return n;
}

bool CGModeResources::IsEntryOpened(const CgEntry* entry) {
  const u32 count = GetImageCount(entry);
  for (u32 i = 0; i < count; ++i)
    if (GlobalSave::IsCgOpened(entry->cgs[i])) return true;
  return false;
}

bool CGModeResources::IsEntryNew(const CgEntry* entry) {
  const u32 count = GetImageCount(entry);
  for (u32 i = 0; i < count; ++i)
    if (GlobalSave::IsCgOpened(entry->cgs[i]) && !GlobalSave::IsCgViewed(entry->cgs[i])) return true;
  return false;
}

bool CGModeResources::IsImageNew(const CgEntry* entry, u32 image) {
  // A null entry counts 0 images and so fails here, before it is read.
  if (image >= GetImageCount(entry)) {
    TRACE_ERROR();
    return false;
  }
  return GlobalSave::IsCgOpened(entry->cgs[image]) && !GlobalSave::IsCgViewed(entry->cgs[image]);
}

bool CGModeResources::SetImageViewed(const CgEntry* entry, u32 image) {
  if (image >= GetImageCount(entry) || !GlobalSave::IsCgOpened(entry->cgs[image])) {
    TRACE_ERROR();
    return false;
  }
  GlobalSave::SetCgViewed(entry->cgs[image]);
  return true;
}
