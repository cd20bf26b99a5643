// "PBTS" text-record blocks: loaded into a message window's buffer, every
// record is then walked, measured and appended to.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/PekBinaryTextScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  PekBinaryTextScript script(256);
  if (!script.Load(file)) {
    if (script.GetCount() != 0 || script.GetUsedSize() != 0) __builtin_trap();
    return 0;
  }
  if (script.GetUsedSize() > script.GetCapacity()) __builtin_trap();
  for (u32 i = 0; i < script.GetCount(); ++i) {
    const u8* record = script.GetRecord(i);
    if (!record) __builtin_trap();
    PekRecordDisplayLength(record);
  }
  // Runs even when the load gave zero records, so PekRecordDisplayLength also meets what
  // GetLastRecord returns for an empty script.
  PekRecordDisplayLength(script.GetLastRecord());
  // The counts are bytes, not characters: \x82\xa0 is one Shift-JIS character in 2 bytes.
  const PekTextRecord more[2] = {{3, "abc"}, {2, "\x82\xa0"}};
  // The restore works on the mark the input carried; only after the append does SetMark replace
  // it.
  script.RestoreMark();
  script.AppendRecords(2, more);
  script.SetMark();
  script.NewRecord();
  PekBinaryTextScript copy(256);
  copy.Copy(&script);
  return 0;
}
