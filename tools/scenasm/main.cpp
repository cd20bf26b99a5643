// scenasm SOURCE... OUTPUT-FOLDER
// Assembles the scenario text form into OUTPUT-FOLDER/CDFiles/.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "LibCompile/ScenarioAssembler.h"

// Joins all arguments but the last into one text, in the order given, and assembles it as a whole.
// Writing starts only once assembly succeeds; wrong usage returns 2, later failures 1.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: scenasm SOURCE... OUTPUT-FOLDER\n");
    return 2;
  }
  std::string source;
  for (int i = 1; i < argc - 1; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "scenasm: cannot read %s\n", argv[i]);
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    source += text.str();
    // Keeps a file's unfinished last line from running into the next file.
    source += "\n";
  }
  scenario_data::AssembledData data;
  std::string error;
  if (!scenario_data::AssembleScenario(source, &data, &error)) {
    std::fprintf(stderr, "scenasm: %s\n", error.c_str());
    return 1;
  }
  std::string folder = argv[argc - 1];
  // The folder is used as a plain prefix of each path printed below.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!scenario_data::WriteAssembled(data, folder)) {
    std::fprintf(stderr, "scenasm: cannot write into %s\n", folder.c_str());
    return 1;
  }
  for (const auto& [path, bytes] : data.files) std::printf("%s%s (%zu bytes)\n", folder.c_str(), path.c_str(), bytes.size());
  return 0;
}
