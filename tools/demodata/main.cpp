// demodata SOURCE-FOLDER INSTALL-FOLDER
// Draws and writes the demo game's pictures, archives and sound packs into
// INSTALL-FOLDER/HD and INSTALL-FOLDER/CD.
#include <algorithm>
#include <cstdio>

#include "DemoData.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: demodata SOURCE-FOLDER INSTALL-FOLDER\n");
    return 2;
  }
  demo::Output output(argv[1], argv[2]);
  auto builders = demo::Builders();
  std::sort(builders.begin(), builders.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const demo::Builder& builder : builders) builder.build(output);
  output.WritePendingArchives();
  return output.Failed() ? 1 : 0;
}
