// One run of the settings dialog: the working values, the sound page's mixer
// snapshot, the character page's selection and the tool-tip window of the
// page shown. Every callback and every page gets it.
#pragma once
#include "Game/SystemOption/SettingCharaPage.h"
#include "Game/SystemOption/SettingKeyPage.h"
#include "Game/SystemOption/SettingSoundPage.h"
#include "Game/SystemOption/SettingTextPage.h"
#include "Game/SystemOption/SettingWork.h"
#include "Platform/Handles.h"

struct SettingDialogState {
  SettingWork work;
  SettingMixerSnapshot mixer;
  TextPreview textPreview;
  CharaPageState chara;
  KeyPageState keyPage;
  plat::WindowHandle toolTip = nullptr;
  // The music and sound-effect switches as the dialog opened: their previews
  // reach the live record too, so cancel puts them back with the volumes.
  bool openingBgmOn = false, openingSeOn = false;
};
