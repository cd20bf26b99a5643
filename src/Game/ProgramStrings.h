// The program's constant table of 74 strings, addressed by number.
#pragma once
#include "LibApp/Types.h"

// The count is part of the array's type, so the table's definition must supply the same 74.
constexpr u32 kProgramStringCount = 74;
// A number is used as a plain subscript with no range check, so it must stay below 74.
extern const char* const ProgramStrings[kProgramStringCount];

// Entries used by number across the program.
enum ProgramString : u32 {
  // Each value is a position in the table: moving a string means changing its number here too.
  // Entries without a name are also read by bare number, as GlobalSave does with 68.
  PS_GameTitle = 0,
  PS_ShortName = 1,
  PS_LogFileName = 2,
  PS_MultiUserSaveSub = 19,
  PS_SingleUserSaveSub = 20,
  PS_SystemFile = 21,
  PS_GlobalSaveFile = 22,
  PS_SlotSaveFile = 23,
  PS_HeroFamilyName = 25,
  PS_HeroGivenName = 26,
  PS_ExePathTooLong = 28,
  PS_InstallPathTooLongInstall = 29,
  PS_InstallPathTooLongCd = 30,
  PS_InstallPathTooLongHd = 31,
  PS_SavePathTooLong = 32,
  PS_InstallFolderMissing = 33,
  PS_SaveFolderIsFile = 34,
  PS_SaveFolderCreateFailed = 35,
  PS_FolderCreateFailed = 38,
  PS_FolderIsFile = 39,
  PS_SettingsNew = 40,
  PS_RegistryKey = 53,
  PS_RegInstall = 54,
  PS_RegHd = 55,
  PS_RegCd = 56,
  PS_RegMultiUser = 57,
  PS_RegOpenFailed = 58,
  PS_RegInstallBroken = 59,
  PS_RegHdBroken = 60,
  PS_RegCdBroken = 61,
  PS_SingleUserDefault = 71,
};
