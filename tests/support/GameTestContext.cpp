// Each case runs in a fresh engine context, which holds its own LibApp and
// game-library state. Whatever the program writes into its save folder (the
// settings file at every shut-down) goes to a folder of the case, not into
// the build tree.
#include <cstring>
#include <memory>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"
#include "support/TempDir.h"
#include "support/TestContext.h"

namespace {

class GameLayer : public testctx::Layer {
 public:
  void Start() override {
    m_context = std::make_unique<EngineContext>();
    m_saveFolder = std::make_unique<testsupport::TempDir>();
    const std::string path = m_saveFolder->path() + "/";
    if (path.size() < sizeof(SaveFolder())) std::memcpy(SaveFolder(), path.c_str(), path.size() + 1);
  }
  void End() override {
    m_context.reset();
    m_saveFolder.reset();
  }

 private:
  std::unique_ptr<EngineContext> m_context;
  std::unique_ptr<testsupport::TempDir> m_saveFolder;
};

testctx::Registration<GameLayer> g_registration(testctx::kGameOrder);

}  // namespace
