// defcompile: turns a definition file of the text form into "DTFA".
//   defcompile INPUT OUTPUT
#include <cstdio>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileCompiler.h"
#include "Platform/File.h"
#include "Platform/Text.h"

namespace {

// The context is the input path that main passes along; the source position is not printed.
void PrintMessage(const SrcPos*, const char* message, void* context) {
  std::fprintf(stderr, "%s: %s\n", static_cast<const char*>(context), plat::Cp932ToUtf8(message).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: defcompile INPUT OUTPUT\n");
    // Wrong usage exits with 2, a failed run with 1.
    return 2;
  }
  BoundedFile input;
  if (!input.Open(argv[1], plat::OpenMode::Read)) {
    std::fprintf(stderr, "%s: cannot open\n", argv[1]);
    return 1;
  }
  int64_t size = input.Size();
  // Checked in 64 bits before the cast to u32 below, so a huge file cannot wrap to a small size.
  if (size <= 0 || size > 0x7FFFFFFF) {
    std::fprintf(stderr, "%s: empty or too large\n", argv[1]);
    return 1;
  }
  std::vector<u8> image;
  // Returns before the output is touched, so a failed compile leaves an existing file as it was.
  if (!CompileDefinitionText(input, static_cast<u32>(size), image, PrintMessage, argv[1])) return 1;
  if (!plat::ReplaceFileAtomic(argv[2], image.data(), image.size())) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
