// Each case gets a fresh LibDx context: no drawing device, no users, no
// primary surface and an empty display format; the sound device is released.
#include <memory>

#include "LibDx/DS2.h"
#include "LibDx/LibDxContext.h"
#include "support/TestContext.h"

namespace {

class LibDxLayer : public testctx::Layer {
 public:
  void Start() override { m_context = std::make_unique<LibDxContext>(); }
  void End() override {
    CDS2::Release();
    m_context.reset();
  }

 private:
  std::unique_ptr<LibDxContext> m_context;
};

testctx::Registration<LibDxLayer> g_registration(testctx::kLibDxOrder);

}  // namespace
