// Until the logo screen exists: a still stage of display objects (a
// background plane, two figures and a panel) in place of the logo.
#pragma once

// False when there is no live display-object manager or the stage cannot be made.
bool ShowLogoStage();
