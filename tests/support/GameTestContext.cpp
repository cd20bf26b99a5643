// Each case runs in a fresh engine context, which holds its own LibApp and
// game-library state.
#include <memory>

#include "Game/EngineContext.h"
#include "support/TestContext.h"

namespace {

class GameLayer : public testctx::Layer {
 public:
  void Start() override { m_context = std::make_unique<EngineContext>(); }
  void End() override { m_context.reset(); }

 private:
  std::unique_ptr<EngineContext> m_context;
};

testctx::Registration<GameLayer> g_registration(testctx::kGameOrder);

}  // namespace
