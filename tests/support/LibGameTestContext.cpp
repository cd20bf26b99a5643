// Each case gets fresh game-library state (input, pads, picture loaders,
// read-text tables, dirty-area lists).
#include <memory>

#include "LibGame/LibGameContext.h"
#include "support/TestContext.h"

namespace {

class LibGameLayer : public testctx::Layer {
 public:
  void Start() override { m_context = std::make_unique<LibGameContext>(); }
  void End() override { m_context.reset(); }

 private:
  std::unique_ptr<LibGameContext> m_context;
};

testctx::Registration<LibGameLayer> g_registration(testctx::kLibGameOrder);

}  // namespace
