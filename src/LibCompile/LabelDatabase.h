// The label database ("0.cd"): for each scenario file (a group) an ordered
// map from label name to its record. Loaded once; records point into the
// kept file image.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "LibApp/Types.h"

struct LabelRecord {
  u32 labelId;
  u32 secondKey;
  u32 flagIndex;  // passed-label table index, 0xFFFFFFFF none
  u32 file;       // scenario file number (the group)
  u32 offset;     // command offset in that file's code area
  const char* scenarioName;
  const char* labelName;
};

// Names compare as multibyte strings: a double-byte character counts as one
// character of value lead * 256 + trail, so half-width kana sort before it.
struct MultiByteLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

using LabelMessageCallback = u32 (*)(u32 level, const char* text, uintptr_t user);
// kind 0: start (value = group count); 1: record added (value = LabelRecord*);
// 2: the load failed. Non-zero answers to kinds 0 and 1 abort the load.
using LabelNotifyCallback = u32 (*)(u32 kind, uintptr_t value, uintptr_t user);

class LabelDatabaseBase {
 public:
  virtual ~LabelDatabaseBase() = default;
  virtual void SetMessageCallback(LabelMessageCallback callback, uintptr_t user) = 0;
  virtual void SetNotify(LabelNotifyCallback callback, uintptr_t user) = 0;
  virtual u32 LoadFile(const char* fileName) = 0;
  virtual void Free() = 0;
  virtual const LabelRecord* FindByName(u32 group, const char* name) const = 0;
  virtual const LabelRecord* FindBySecondKey(u32 group, u32 key) const = 0;
  virtual const LabelRecord* FindById(u32 group, u32 labelId) const = 0;
};

class LabelDatabase : public LabelDatabaseBase {
 public:
  LabelDatabase();
  ~LabelDatabase() override { Free(); }

  void SetMessageCallback(LabelMessageCallback callback, uintptr_t user) override;
  void SetNotify(LabelNotifyCallback callback, uintptr_t user) override;
  u32 LoadFile(const char* fileName) override;
  void Free() override;
  const LabelRecord* FindByName(u32 group, const char* name) const override;
  const LabelRecord* FindBySecondKey(u32 group, u32 key) const override;
  const LabelRecord* FindById(u32 group, u32 labelId) const override;

  // The file's bytes in memory (still scrambled), copied; the codes of LoadFile.
  u32 LoadFromMemory(const u8* data, size_t size, const char* fileName);
  // Parses an unscrambled image (taken over); the parser's code, 0 on success.
  u32 ParseImage(std::vector<u8> image);
  u32 GetGroupCount() const { return static_cast<u32>(m_groups.size()); }
  // The first record of a group in name order, or null.
  const LabelRecord* FirstOfGroup(u32 group) const;

 private:
  using Group = std::map<std::string, LabelRecord, MultiByteLess>;
  u32 ParseGroup(u32 index, u32 start, u32 end);
  u32 AllocateImage(std::vector<u8>& image, size_t size);
  // Unscrambles and parses a whole file image: 0, or 11 when it is broken.
  u32 LoadImage(std::vector<u8>&& image, const char* name);
  // Reports a failed load and drops every group; returns result.
  u32 Failed(u32 result);
  void Message(u32 level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

  std::vector<Group> m_groups;
  std::vector<u8> m_image;
  LabelMessageCallback m_message;
  uintptr_t m_messageUser = 0;
  LabelNotifyCallback m_notify;
  uintptr_t m_notifyUser = 0;
};

// The live database (held by the format context, LibCompile/FormatContext.h).
LabelDatabase& GetLabelDatabase();

// Copy the found record; not found: ids -1, texts "???", trace, false.
bool GetLabelByName(LabelRecord* out, u32 group, const char* name);
bool GetLabelBySecondKey(LabelRecord* out, u32 group, u32 key);
bool GetLabelById(LabelRecord* out, u32 group, u32 labelId);
// The first group whose scenario name equals name, ignoring letter case
// (ASCII and full-width); -1 when none.
i32 FindScenarioIndexByName(const char* name);
