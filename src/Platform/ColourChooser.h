// Asking the player for a colour: the desktop shows the toolkit's colour
// chooser over the dialog; headless runs take their answers from
// KELMAR_COLOUR_ANSWERS (a '|' list of RRGGBB hex colours used in order,
// "!cancel" for a cancelled chooser; once it runs out, or for an entry that
// is no colour, the chooser is cancelled) and append a line per chooser to
// KELMAR_DIALOG_LOG: "colour RRGGBB -> RRGGBB" or "colour RRGGBB -> cancel".
// Colours are COLORREFs (0x00BBGGRR).
#pragma once
#include <cstdint>
#include <string>

#include "Platform/Handles.h"

namespace plat {

constexpr int kCustomColourCount = 16;

// Starts at initial with the custom colours offered; true with the chosen
// colour, false when the player cancelled (chosen is left alone).
bool ChooseColour(WindowHandle owner, uint32_t initial, const uint32_t (&custom)[kCustomColourCount],
                  uint32_t* chosen);

// The desktop backend's chooser, installed when the toolkit starts.
using ColourChooserFn = bool (*)(WindowHandle owner, uint32_t initial, const uint32_t* custom, int customCount,
                                 uint32_t* chosen);
void InstallColourChooser(ColourChooserFn chooser);

// ------------------------------------------------------------------ tests
// Headless: the answers (as KELMAR_COLOUR_ANSWERS), used from the first
// again; they replace the environment's.
void SetColourAnswers(const char* answers);
// How many choosers were shown.
int GetColourChooserCount();

}  // namespace plat
