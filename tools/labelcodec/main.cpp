// labelcodec FILE...
// Scrambles or unscrambles label-database files in place (the codec is its
// own inverse), with the same code the program exports.
#include <cstdio>

#include "LibCompile/LabelDatabaseCodec.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: labelcodec FILE...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const u32 code = LabelDatabaseFileCodec(argv[i]);
    if (code) {
      std::fprintf(stderr, "labelcodec: %s: code %u\n", argv[i], code);
      status = 1;
    }
  }
  return status;
}
