// The test main: runs the layers' fresh contexts around every test case
// (support/TestContext.h); the suite's links decide which layers there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/TestContext.h"

namespace testctx {
namespace {

std::vector<std::pair<int, Layer*>>& Layers() {
  static std::vector<std::pair<int, Layer*>> layers;
  return layers;
}

class FreshContexts : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    for (auto& [order, layer] : Layers()) layer->Start();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    auto& layers = Layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) it->second->End();
  }
};

}  // namespace

void Register(int order, Layer* layer) {
  auto& layers = Layers();
  auto at = std::upper_bound(layers.begin(), layers.end(), order,
                             [](int o, const std::pair<int, Layer*>& e) { return o < e.first; });
  layers.insert(at, {order, layer});
}

}  // namespace testctx

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new testctx::FreshContexts);
  return RUN_ALL_TESTS();
}
