#include "Game/Game/ScreenButtons.h"

#include "Game/SoundControl/Utility_Sound.h"
#include "Game/UserInterface/UIFWidgets.h"

bool ApplyButtonCode(u32* pictureState, u32 code) {
  switch (code) {
    case kUIFCodeFocusGot:
      *pictureState = 1;
      RequestSystemSe(0);
      return false;
    case kUIFButtonPressed:
      *pictureState = 2;
      return false;
    case kUIFButtonLeft:
    case kUIFCodeFocusLost:
      *pictureState = 0;
      return false;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      *pictureState = 2;
      return true;
    default:
      return false;
  }
}
