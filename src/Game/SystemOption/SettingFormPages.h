// The settings dialog's plain form pages over the working values: "マウス",
// "確認メッセージ", "画面", "その他" and "情報". Each ticks its boxes and radio
// buttons and sets its sliders from the working values on initialisation,
// stores what the player clicks or slides, and keeps its enabling rules.
#pragma once
#include <string>

#include "Game/SystemOption/SettingListProp.h"

constexpr i32 kMousePageId = 8, kConfirmPageId = 6, kScreenPageId = 13, kOtherPageId = 3, kInfoPageId = 11;
constexpr u32 kMousePageTemplate = 174, kConfirmPageTemplate = 172, kScreenPageTemplate = 198,
              kOtherPageTemplate = 199, kInfoPageTemplate = 176;

// Mouse page controls.
constexpr i32 kMouseCursorPicture0 = 1279;  // 1279..1282: the pictures of kinds 0..3
constexpr i32 kMouseCursorKind0 = 1276, kMousePopupPos0 = 1029, kMouseWheelNext = 1099, kMouseWheelUpLog = 1056,
              kMouseWheelDownClose = 1053, kMouseRightOption = 1001, kMouseRightMenu = 1002, kMouseRightHide = 1003,
              kMouseAutoHide = 1058, kMouseHideDelaySlider = 1093, kMouseHideDelayText = 1159,
              kMouseWheelSlider = 1091;
// Screen page controls.
// The hidden controls: the chapter-overwrite radio buttons (flag 1 and 0)
// and the effect-animation box.
constexpr i32 kConfirmOverwriteRadio = 1152, kConfirmChapterMoveRadio = 1153, kScreenEffectAnimation = 1094;
constexpr i32 kScreenFrameRate0 = 1117, kScreenEffect = 1044, kScreenAspectFix = 1125, kScreenGdi = 1123,
              kScreenFlip = 1124;
// Information page controls.
constexpr i32 kInfoText = 1174, kInfoOpenInstall = 1175, kInfoOpenSave = 1173;

// A confirmation check box and the bit it edits.
struct ConfirmBinding {
  i32 control;
  u32 bit;
};
extern const ConfirmBinding kConfirmBindings[13];

extern const SettingHelpRow kMousePageHelp[], kConfirmPageHelp[], kScreenPageHelp[], kOtherPageHelp[],
    kInfoPageHelp[];

// The information page's text (CP932) from its parts.
std::string FormatSettingInfo(const char* title, u32 version, bool multiUser, const char* exe, const char* install,
                              const char* disc, const char* data, const char* save);

bool MousePageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
bool ConfirmPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
bool ScreenPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
bool OtherPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
bool InfoPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
