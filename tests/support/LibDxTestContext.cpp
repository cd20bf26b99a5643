// The drawing device and the display format are dropped after each case.
#include "LibDx/DD.h"
#include "LibDx/DS2.h"
#include "support/TestContext.h"

namespace {

class LibDxLayer : public testctx::Layer {
 public:
  void Start() override {}
  void End() override {
    CDD::ReleaseDevice();
    CDS2::Release();
    DisplayFormat = {};
  }
};

testctx::Registration<LibDxLayer> g_registration(testctx::kLibDxOrder);

}  // namespace
