// Each case gets a fresh LibFilter context: the lens-flare picture starts empty.
#include <memory>

#include "LibFilter/LibFilterContext.h"
#include "support/TestContext.h"

namespace {

class LibFilterLayer : public testctx::Layer {
 public:
  void Start() override { m_context = std::make_unique<LibFilterContext>(); }
  void End() override { m_context.reset(); }

 private:
  std::unique_ptr<LibFilterContext> m_context;
};

testctx::Registration<LibFilterLayer> g_registration(testctx::kLibFilterOrder);

}  // namespace
