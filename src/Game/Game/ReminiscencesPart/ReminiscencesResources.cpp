/*
 * Keeps the replayable scenes as constant tables and hands out one character's record by index;
 * the pointers stay valid for the whole run.
 */
#include "Game/Game/ReminiscencesPart/ReminiscencesResources.h"

#include "LibApp/Trace.h"

namespace {

constexpr const char* kFile = "!回想.pek";

// The first number is a bit in the save, so renumbering a scene would give it another bit's
// progress.
constexpr SceneEntry kScenes0[] = {
    {1, 0, kFile, "rm101"}, {2, 0, kFile, "rm102"}, {3, 0, kFile, "rm103"}, {4, 0, kFile, "rm104"}, {5, 0, kFile, "rm105"}};
constexpr SceneEntry kScenes1[] = {{21, 0, kFile, "rm201"}, {22, 0, kFile, "rm202"}, {23, 0, kFile, "rm203"},
                                   {24, 0, kFile, "rm204"}, {25, 0, kFile, "rm205"}, {26, 0, kFile, "rm206"}};
constexpr SceneEntry kScenes2[] = {
    {41, 0, kFile, "rm301"}, {42, 0, kFile, "rm302"}, {43, 0, kFile, "rm303"}, {44, 0, kFile, "rm304"}};

// The counts are written by hand and must match the scene arrays.
constexpr SceneCategory kCategories0[] = {{5, kScenes0}};
constexpr SceneCategory kCategories1[] = {{6, kScenes1}};
constexpr SceneCategory kCategories2[] = {{4, kScenes2}};

// Characters 3 and 4 have no categories; their count of 0 keeps the null pointer from being
// followed.
constexpr SceneCharacter kCharacters[ReminiscencesResources::kCharacterCount] = {
    {1, kCategories0}, {1, kCategories1}, {1, kCategories2}, {0, nullptr}, {0, nullptr}};

}  // namespace

const SceneCharacter* ReminiscencesResources::GetCharaScenes(u32 character) {
  if (character >= kCharacterCount) {
    TRACE_ERROR();
    return nullptr;
  }
  return &kCharacters[character];
}
