/*
 * Looks up the texts of one input command in a fixed table. Both text getters go through the same
 * search, and the table getter hands out the rows themselves, so all returned pointers refer to
 * static data that the caller must not free.
 */
#include "Game/InputCommandNames.h"

namespace {

// The rows follow display order rather than bit order, so a row's index cannot be worked out from
// its bit.
const InputCommandInfo kCommands[] = {
    {0x1, "左クリック", ""},
    {0x2, "右クリック", ""},
    {0x4, "中クリック", ""},
    {0x8, "選択 ↑", "選択カーソルを上方向に移動/上の項目を選択します。"},
    {0x10, "選択 ↓", "選択カーソルを下方向に移動/下の項目を選択します。"},
    {0x20, "選択 ←", "選択カーソルを左方向に移動/左の項目を選択します。"},
    {0x40, "選択 →", "選択カーソルを右方向に移動/右の項目を選択します。"},
    {0x2000, "メニュー", "メニューを表示します。"},
    {0x80, "決定", "決定します。"},
    {0x100, "キャンセル", "キャンセルします。"},
    {0x200, "早送り", "押している間、テキストを早送りします。"},
    {0x400, "スキップモード", "スキップモードの ON/OFF をします。"},
    {0x800, "オートモード", "オートモードの ON/OFF をします。"},
    {0x1000, "履歴", "履歴を表示します。"},
    {0x20000, "環境設定", "設定ダイアログを表示します。"},
    {0x40000, "セーブ", "セーブ画面を表示します。"},
    {0x80000, "ロード", "ロード画面を表示します。"},
    {0x100000, "クイックセーブ", "クリックセーブを行います。"},
    {0x200000, "クイックロード", "クイックロードを行います。"},
    {0x4000, "ウインドウの表示/消去", "ウインドウ類の表示/消去を行います。"},
    {0x400000, "blog の戻る", ""},
    {0x800000, "blog の進む", ""},
    {0x1000000, "チャプタ履歴", "チャプタ履歴を表示します。"},
    {0x8000, "次のグループに切り替え", "選択肢やアイコンのフォーカスを次のグループに移動します。"},
    {0x10000, "前のグループに切り替え", "選択肢やアイコンのフォーカスを前のグループに移動します。"},
    {0x2000000, "選択肢１", "１番目の選択肢を選び、決定します。"},
    {0x4000000, "選択肢２", "２番目の選択肢を選び、決定します。"},
    {0x8000000, "選択肢３", "３番目の選択肢を選び、決定します。"},
    {0x10000000, "選択肢４", "４番目の選択肢を選び、決定します。"},
    {0x20000000, "選択肢５", "５番目の選択肢を選び、決定します。"},
    {0x40000000, "終了", "ゲームを終了します。"},
    {0x80000000, "オプション画面", "オプション画面を表示します。"},
    {0xFFFFFFFF, "なし", ""},
};
constexpr u32 kCommandCount = sizeof kCommands / sizeof kCommands[0];
// Stops the build when a row is added or lost without this number being changed too.
static_assert(kCommandCount == 33);

// Compares whole values instead of testing bits: 0x3 finds nothing although 0x1 and 0x2 have rows,
// and 0xFFFFFFFF finds only the last row.
const InputCommandInfo* Find(u32 bit) {
  for (const InputCommandInfo& c : kCommands)
    if (c.bit == bit) return &c;
  return nullptr;
}

}  // namespace

const InputCommandInfo* GetInputCommandTable(u32* count) {
  // The count may be null when the caller needs only the rows.
  if (count) *count = kCommandCount;
  return kCommands;
}

const char* GetInputCommandName(u32 bit) {
  const InputCommandInfo* c = Find(bit);
  return c ? c->name : "unknown";
}

const char* GetInputCommandDescription(u32 bit) {
  const InputCommandInfo* c = Find(bit);
  // A known command without a description gives an empty string, so "unknown" appears only when no
  // row matches.
  return c ? c->description : "unknown";
}
