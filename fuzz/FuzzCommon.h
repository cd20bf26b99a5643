// Shared by the fuzz targets. The readers take each input from memory, so no
// target writes its inputs to disk.
#pragma once

namespace fuzz {

// Headless platform; call from LLVMFuzzerInitialize.
void Init();

}  // namespace fuzz
