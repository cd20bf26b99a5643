// Process entry: makes the program's backends selectable, then hands the
// arguments to the program's own entry.
#include <memory>

#include "Game/PngFrameDump.h"
#include "Platform/Desktop/DesktopSystem.h"

int KelmarMain(int argc, char** argv);

namespace {

// Headless runs write their frames with the program's PNG writer.
std::unique_ptr<plat::System> CreateHeadless() {
  plat::HeadlessOptions options = plat::HeadlessOptions::FromEnvironment();
  options.frameDump = std::make_shared<PngFrameDump>();
  return plat::CreateHeadlessSystem(options);
}

}  // namespace

int main(int argc, char** argv) {
  plat::RegisterDesktopBackend();
  plat::RegisterSystemFactory(plat::BackendKind::Headless, CreateHeadless);
  return KelmarMain(argc, argv);
}
