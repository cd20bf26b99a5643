// Each case gets a fresh LibCompile context: the external-font placeholder database starts empty.
#include <memory>

#include "LibCompile/LibCompileContext.h"
#include "support/TestContext.h"

namespace {

class LibCompileLayer : public testctx::Layer {
 public:
  void Start() override { m_context = std::make_unique<LibCompileContext>(); }
  void End() override { m_context.reset(); }

 private:
  std::unique_ptr<LibCompileContext> m_context;
};

testctx::Registration<LibCompileLayer> g_registration(testctx::kLibCompileOrder);

}  // namespace
