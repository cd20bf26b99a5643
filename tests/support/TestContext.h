// What each test case starts from: every layer a suite links puts a fresh
// piece of process-wide state in place before the case and drops it after,
// so no case sees what an earlier one left behind, in any order.
#pragma once

namespace testctx {

// Lower orders start first and end last.
enum Order {
  kPlatformOrder = 0,
  kLibAppOrder = 10,
  kFormatOrder = 15,
  kLibDxOrder = 20,
  kLibGameOrder = 30,
  kLibFilterOrder = 33,
  kLibCompileOrder = 36,
  kGameOrder = 40,
  kSeedOrder = 100,  // after every context exists, so the seed lands in the live one
};

class Layer {
 public:
  virtual ~Layer() = default;
  virtual void Start() = 0;
  virtual void End() = 0;
};

// Called from a static object of each layer's context file.
void Register(int order, Layer* layer);

template <class T>
struct Registration {
  explicit Registration(int order) { Register(order, &layer); }
  T layer;
};

}  // namespace testctx
