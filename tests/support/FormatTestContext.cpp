// Each case gets a fresh format context: the live label database starts empty.
#include <memory>

#include "LibCompile/FormatContext.h"
#include "support/TestContext.h"

namespace {

class FormatLayer : public testctx::Layer {
 public:
  void Start() override { m_context = std::make_unique<FormatContext>(); }
  void End() override { m_context.reset(); }

 private:
  std::unique_ptr<FormatContext> m_context;
};

testctx::Registration<FormatLayer> g_registration(testctx::kFormatOrder);

}  // namespace
