// Shared by the fuzz targets: the headless platform and a scratch file on
// tmpfs, one per process, that the readers open like any game file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Headless platform, quiet message boxes; call from LLVMFuzzerInitialize.
void Init();
// Replaces the scratch file's content; returns its path.
const char* WriteScratch(const uint8_t* data, size_t size, const char* name = "input.bin");

}  // namespace fuzz
