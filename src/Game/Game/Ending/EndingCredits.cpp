/*
 * Builds the staff roll as a flat list of records that the ending task plays one at a time, and
 * holds the picture numbers for the three endings. A table of groups is expanded once, on first
 * use, and every caller shares that one list. Its show-picture records leave here with picture 0;
 * the ending task fills them in on its own copy, in order, from the row that EndingPictureIds
 * returns.
 */
#include "Game/Game/Ending/EndingCredits.h"

namespace {

struct CreditGroup {
  const char* heading;  // null: the names stand alone
  std::vector<const char*> names;
  // Each entry becomes a timed wait of its own, in milliseconds, so {4000, 4000} adds 8 seconds.
  // The last group's entries are not read.
  std::vector<u32> waits;
};

// Seventeen groups, each over a picture of its own; the last one ends the roll.
const std::vector<CreditGroup>& Groups() {
  static const std::vector<CreditGroup> groups = {
      {"■　企画　■", {"森川　灯", "七瀬　悠"}, {4000}},
      {"■　シナリオ　■", {"七瀬　悠", "白石　かなえ", "葉山　直"}, {4000}},
      {"■　原画　■", {"桐島　ちひろ", "高梨　遼"}, {4000}},
      {"■　背景美術　■", {"野々村　澄", "有馬　透"}, {2000}},
      {nullptr, {"川端　みのり", "小野寺　航", "宮坂　凛"}, {4000}},
      {"■　音楽　■", {"朝霧　奏", "篠原　響", "水無瀬　詩織"}, {2000}},
      {nullptr, {"ボーカル　朝霧　奏", "編曲　篠原　響"}, {4000}},
      {"■　効果音　■", {"藤代　鳴海", "久遠　周"}, {4000}},
      {"■　プログラム　■", {"鳥居　誠", "早乙女　圭", "真壁　一樹", "椎名　律"}, {4000}},
      {"■　ムービー　■", {"瀬名　ひかり", "片桐　光"}, {4000}},
      {"■　キャスト　■", {"春：　　日向　こはる", "蒼：　　氷室　あおい"}, {4000}},
      {"■　スクリプト　■", {"結城　千尋", "三上　瞬", "御子柴　楓"}, {4000}},
      {"■　彩色　■", {"青柳　薫", "橘　沙耶", "東雲　萌", "神崎　陸", "如月　葵"}, {4000}},
      {"■　デバッグ　■", {"小早川　翼", "柊　真琴", "八神　亮", "雨宮　静"}, {4000}},
      {"■　スペシャルサンクス　■",
       {"星野　すばる", "月島　ほのか", "花村　陽介", "霧谷　志乃", "天城　湊", "蓮見　拓海", "芹沢　梢",
        "そして遊んでくれたあなたへ"},
       {4000}},
      {"■　ディレクター　■", {"森川　灯"}, {4000, 4000}},
      {"■　制作　■", {"「鍵と鳥」制作委員会"}, {}},
  };
  return groups;
}

std::vector<CreditRecord> Build() {
  std::vector<CreditRecord> roll;
  const auto add = [&](u32 kind, u32 value = 0, const char* text = nullptr) {
    CreditRecord r;
    r.kind = kind;
    r.value = value;
    r.text = text;
    roll.push_back(r);
  };
  const std::vector<CreditGroup>& groups = Groups();
  for (size_t g = 0; g < groups.size(); ++g) {
    const CreditGroup& group = groups[g];
    add(kCreditShowPicture);
    if (group.heading) add(kCreditHeading, 0, group.heading);
    for (const char* name : group.names) add(kCreditName, 0, name);
    // The picture must finish fading in before the timed waits start. The same wait after the hide
    // keeps the next group from overwriting the one surface that the ending draws its pictures
    // from.
    add(kCreditWaitPictures);
    if (g + 1 == groups.size()) {
      // The last picture stays until the roll is over.
      add(kCreditWaitLines);
      add(kCreditWaitTime, 1000);
      add(kCreditEnd);
      break;
    }
    for (u32 ms : group.waits) add(kCreditWaitTime, ms);
    add(kCreditHidePicture);
    add(kCreditWaitPictures);
  }
  return roll;
}

// One column for each group in Groups, so a group added there needs a column here and a larger
// kEndingPictures.
constexpr u32 kPictureIds[kEndingCount][kEndingPictures] = {
    {66, 39, 138, 109, 141, 105, 143, 103, 144, 98, 148, 89, 170, 85, 125, 129, 36},
    {66, 39, 205, 109, 215, 105, 219, 103, 227, 98, 231, 89, 237, 85, 125, 129, 36},
    {66, 39, 300, 109, 304, 105, 312, 103, 313, 98, 352, 89, 320, 85, 125, 129, 36},
};

}  // namespace

const std::vector<CreditRecord>& BuiltInCredits() {
  static const std::vector<CreditRecord> roll = Build();
  return roll;
}

const u32* EndingPictureIds(u32 ending) { return kPictureIds[ending < kEndingCount ? ending : 0]; }
