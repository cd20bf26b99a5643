// The seven speaker categories by which the settings keep a voice switch, a
// voice volume and a text colour: 0 female, 1 male, 2 anyone else, 3 to 5
// the heroines, 6 the protagonist.
#pragma once
#include "LibApp/Types.h"

constexpr u32 kSpeakerCategoryCount = 7;

// The category's name as the scenario writes speakers ("【...】"), or "unknown".
const char* GetSpeakerCategoryName(u32 index);
// -1 for null; a category's own name gives that category; a listed minor
// speaker gives 0 or 1; any other name 2.
i32 GetSpeakerCategory(const char* speaker);
