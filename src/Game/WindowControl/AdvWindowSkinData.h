// The window skins of "skin.dta": named wait-icon definitions and named
// skins (window art, margins, fonts, spacing, the face window's place and the
// seven wait icons), read once through the definition-file reader. The
// pictures a skin names are entries of "wnd.arc".
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"

class CDDS;
class Picture004;

// Wait-icon types; 8 stands for no icon.
enum : u32 {
  kWaitIconPush = 0,
  kWaitIconBreak = 1,
  kWaitIconPageEnd = 2,
  kWaitIconAuto = 3,
  kWaitIconSkip = 4,
  kWaitIconFast = 5,
  kWaitIconVoice = 6,
  kWaitIconTypes = 7,
  kWaitIconNone = 8,
};

// Origin codes: low four bits what the point is relative to, bits 4..7 the
// vertical part, bits 8..11 the horizontal part.
enum : u32 {
  kOriginScreen = 0,
  kOriginWindow = 1,
  kOriginTextEnd = 2,
  kOriginVTop = 0,
  kOriginVCenter = 16,
  kOriginVBottom = 32,
  kOriginHLeft = 0,
  kOriginHCenter = 256,
  kOriginHRight = 512,
};
constexpr u32 kDefaultWaitIconOrigin = kOriginWindow | kOriginVBottom | kOriginHRight;  // 545

// Skin options.
enum : u32 { kSkinNameExist = 1, kSkinFaceExist = 2 };

struct WaitIconDef {
  char name[260] = {};
  u32 origin = kDefaultWaitIconOrigin;
  u16 image = 0;  // index into the image-name table
  i16 offsetX = 0;
  i16 offsetY = 0;
  u16 width = 0;  // one animation cell
  u16 height = 0;
  u16 cells = 0;  // laid out left to right in the image
  u16 time = 0;   // ms per cell
};

struct SkinMargins {
  i32 left = 0, top = 0, right = 0, bottom = 0;
};

struct SkinRecord {
  char name[260] = {};
  u32 option = 0;
  u32 imageSet = 0;  // index into the image-name table of the window picture
  SkinMargins textFrameMargin;
  SkinMargins textMargin;
  i16 nameOffsetX = 0, nameOffsetY = 0;
  SkinMargins nameFrameMargin;
  SkinMargins nameTextMargin;
  i32 fontFace = 0;  // -1 for a face name the font table did not know
  u16 textFontSize = 24;
  u16 textFontWeight = 600;
  u16 rubyFontSize = 10;
  u16 rubyFontWeight = 600;
  i16 lineSpace = 12;
  i16 charSpace = 0;
  u16 charAlign = 16;
  u32 nameFontFace = 0;
  u16 nameFontSize = 24;
  u16 nameFontWeight = 600;
  i16 nameLineSpace = 0;
  i16 nameCharSpace = 0;
  u16 nameCharAlign = 16;
  i16 faceOffsetX = 0, faceOffsetY = 0;
  i16 faceImageOriginX = 0, faceImageOriginY = 0;
  SkinMargins faceImageArea;  // left, top, right, bottom
  WaitIconDef waitIcons[kWaitIconTypes];
};

class AdvWindowSkinData {
 public:
  AdvWindowSkinData() = default;
  virtual ~AdvWindowSkinData() = default;
  AdvWindowSkinData(const AdvWindowSkinData&) = delete;
  AdvWindowSkinData& operator=(const AdvWindowSkinData&) = delete;

  // Reads and checks folder + "skin.dta" once; later calls succeed at once.
  bool Load(const char* folder);
  bool IsLoaded() const { return m_loaded; }
  void Reset();

  const SkinRecord* GetSkin(u32 number) const;
  i32 FindSkin(const char* name) const;
  u32 GetSkinCount() const { return static_cast<u32>(m_skins.size()); }
  i32 FindWaitIcon(const char* name, const WaitIconDef** out) const;
  i32 FindImageName(const char* name) const;
  i32 AddImageName(const char* name);
  const char* GetImageName(u32 index) const;
  u32 GetImageNameCount() const { return static_cast<u32>(m_imageNames.size()); }
  // folder + "wnd.arc", the entry the image-name table names.
  bool LoadImageSet(const char* folder, u32 image, Picture004* out) const;
  bool LoadIconImage(const char* folder, u32 image, CDDS* out) const;
  // The seven defaults copied when the file was read.
  const WaitIconDef* GetDefaultWaitIcons() const { return m_defaultTable; }

  // Statement handlers' side (the reading state).
  bool AddWaitIcon(const char* name, u32* index);
  bool AddSkin(const char* name, u32* index);
  bool Check();
  WaitIconDef* CurrentWaitIcon() { return m_currentIcon < 0 ? nullptr : &m_icons[m_currentIcon]; }
  SkinRecord* CurrentSkin() { return m_currentSkin < 0 ? nullptr : &m_skins[m_currentSkin]; }
  struct PendingOverride {
    std::string baseName;
    bool hasBase = false;
    i32 origin = -1;
    i16 offsetX = 0, offsetY = 0;
    u32 type = kWaitIconNone;
  };
  PendingOverride& Pending() { return m_pending; }
  bool SetDefault(u32 type, u32 iconIndex);
  bool HasDefault(u32 type) const { return m_defaults[type] >= 0; }
  const WaitIconDef* GetDefault(u32 type) const;

 private:
  std::vector<WaitIconDef> m_icons;
  std::vector<SkinRecord> m_skins;
  std::vector<std::string> m_imageNames;
  i32 m_defaults[kWaitIconTypes] = {-1, -1, -1, -1, -1, -1, -1};
  i32 m_currentIcon = -1;
  i32 m_currentSkin = -1;
  PendingOverride m_pending;
  WaitIconDef m_defaultTable[kWaitIconTypes];
  bool m_loaded = false;
};

// The program's skin data (the engine context's).
AdvWindowSkinData& GetSkinData();
bool SkinDataLoad(const char* folder);
// Null with a trace when the number is not below the skin count.
const SkinRecord* SkinDataGetSkin(u32 number);
// -1 with a trace when absent.
i32 SkinDataFindSkin(const char* name);
bool SkinDataLoadImageSet(const char* folder, u32 image, Picture004* out);
bool SkinDataLoadIconImage(const char* folder, u32 image, CDDS* out);
// The program-wide table of seven defaults, for windows without a skin.
const WaitIconDef* SkinDataGetDefaultWaitIcons();
