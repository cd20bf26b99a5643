// The log file is written, never read, by the program: its only reader is the
// tests' LogReader, fuzzed here.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "support/LogReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  testsupport::LogContents log;
  std::string error;
  if (testsupport::ParseLog(bytes, log, &error)) {
    size_t total = 0;
    for (const auto& r : log.records) total += r.message.size() + r.data.size() + r.path.size();
    (void)testsupport::FindMessage(log, "error.");
    if (total > size) __builtin_trap();  // nothing may come from outside the file
  }
  return 0;
}
