// The settings dialog's character page "キャラクター": for every speaker
// category, whether its text has a colour of its own and which, and whether
// its voice plays and how loud next to the voice volume. A list shows the
// categories with their colour and voice cells; the controls below edit the
// selected one. The values reach the settings only on OK.
#pragma once
#include "Game/SystemOption/SettingListProp.h"
#include "Platform/ColourChooser.h"

constexpr i32 kCharaPageId = 14;
constexpr u32 kCharaPageTemplate = 197;

// Controls of the character page.
constexpr i32 kCharaList = 1266, kCharaColourUsed = 1268, kCharaColourLabel = 1270, kCharaColourButton = 1267,
              kCharaVoiceOn = 1269, kCharaVolumeLabel = 1271, kCharaVolumeLow = 1272, kCharaVolumeHigh = 1273,
              kCharaVolumeSlider = 1028;
// Columns of the list.
constexpr i32 kCharaNameColumn = 0, kCharaColourColumn = 1, kCharaVoiceColumn = 2;

// What the page keeps while it is shown.
struct CharaPageState {
  plat::WindowHandle list = nullptr;
  i32 row = -1;       // the selected row, -1 for none
  i32 category = -1;  // the selected row's speaker category
};

// The rows' categories in list order: the heroines and the protagonist first.
extern const u32 kCharaRowCategories[7];
// Whether the category's speakers ever have a voice (not the protagonist).
bool CharaCanHaveVoice(u32 category);
// The row's name: a heroine only once the player knows her.
const char* CharaRowName(u32 category);

// The colour chooser's custom colours, kept for the whole run.
uint32_t (&CharaCustomColours())[plat::kCustomColourCount];

extern const SettingHelpRow kCharaPageHelp[];

bool CharaPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
