/*
 * Sorts a speaker name into a category by exact comparison, brackets included: first against the
 * category names, then against two lists of minor speakers. A name that matches nothing falls into
 * category 2.
 */
#include "Game/SpeakerCategory.h"

#include <cstring>

namespace {

// The index is the category number that GetSpeakerCategory returns, so the order must not change.
const char* const kCategoryNames[kSpeakerCategoryCount] = {
    "【女性】", "【男性】", "【その他】", "【澪】", "【紗月】", "【柚葉】", "【湊】",
};

// Minor speakers that count as female and as male; each list ends with null.
const char* const kFemaleSpeakers[] = {
    "【母】",       "【姉】",       "【祖母】",     "【店員】",     "【看護師】",   "【女子生徒】",
    "【女子生徒Ａ】", "【女子生徒Ｂ】", "【女教師】",   "【保健医】",   "【受付】",     "【巫女】",
    "【少女】",     "【女の子】",   "【おばさん】", "【お婆さん】", "【司書】",     "【委員長】",
    "【アナウンス】", nullptr,
};
// 19 names and the closing null. A comma left out between two names would join them into one, and
// this count would catch it.
static_assert(sizeof kFemaleSpeakers / sizeof kFemaleSpeakers[0] == 20);

const char* const kMaleSpeakers[] = {
    "【父】",       "【兄】",       "【祖父】",     "【男子生徒】", "【男子生徒Ａ】", "【男子生徒Ｂ】",
    "【先生】",     "【担任】",     "【校長】",     "【医者】",     "【店長】",       "【警官】",
    "【少年】",     "【男の子】",   "【おじさん】", "【運転手】",   nullptr,
};
// 16 names and the closing null.
static_assert(sizeof kMaleSpeakers / sizeof kMaleSpeakers[0] == 17);

bool InList(const char* const* list, const char* name) {
  // Only the null entry ends the loop.
  for (; *list; ++list)
    if (std::strcmp(*list, name) == 0) return true;
  return false;
}

}  // namespace

const char* GetSpeakerCategoryName(u32 index) {
  return index < kSpeakerCategoryCount ? kCategoryNames[index] : "unknown";
}

i32 GetSpeakerCategory(const char* speaker) {
  if (!speaker) return -1;
  for (u32 i = 0; i < kSpeakerCategoryCount; ++i)
    if (std::strcmp(kCategoryNames[i], speaker) == 0) return static_cast<i32>(i);
  if (InList(kFemaleSpeakers, speaker)) return 0;
  if (InList(kMaleSpeakers, speaker)) return 1;
  return 2;
}
