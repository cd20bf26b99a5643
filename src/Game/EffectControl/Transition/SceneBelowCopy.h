// For the block and geometric transitions' covering draws.
#pragma once

class CDDS;
class TransitionWork;

namespace transition_detail {

// The scene below when the layer was pushed without a copy of it and the
// draw can read it there (the draw target, the scene and the old frame all
// of one size, without alpha planes); null otherwise.
CDDS* SeparateScene(const TransitionWork* work);
// Where a covering draw cannot read the frame below directly: its pixels are
// copied into the draw target as the compositor copies them, so that the draw
// target holds the scene as in a layer that was copied up.
void BringSceneUp(TransitionWork* work);

}  // namespace transition_detail
