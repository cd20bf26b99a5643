// Each case runs on a fresh headless System.
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/System.h"
#include "support/TestContext.h"

namespace {

class PlatformLayer : public testctx::Layer {
 public:
  void Start() override { plat::InstallHeadlessSystem(); }
  void End() override { plat::ReleaseSystem(); }
};

testctx::Registration<PlatformLayer> g_registration(testctx::kPlatformOrder);

}  // namespace
