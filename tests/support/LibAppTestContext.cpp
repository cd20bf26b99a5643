// Each case gets fresh LibApp state (sinks, log, fatal report) and the engine
// random generator at a fixed seed.
#include <memory>

#include "LibApp/LibAppContext.h"
#include "LibApp/Random.h"
#include "support/TestContext.h"

namespace {

constexpr u32 kTestRandomSeed = 12345;

class LibAppLayer : public testctx::Layer {
 public:
  void Start() override { m_context = std::make_unique<LibAppContext>(); }
  void End() override { m_context.reset(); }

 private:
  std::unique_ptr<LibAppContext> m_context;
};

class SeedLayer : public testctx::Layer {
 public:
  void Start() override { SeedEngineRandom(kTestRandomSeed); }
  void End() override {}
};

testctx::Registration<LibAppLayer> g_libApp(testctx::kLibAppOrder);
testctx::Registration<SeedLayer> g_seed(testctx::kSeedOrder);

}  // namespace
