// The sound output the game plays through: stream players and buffers over
// the program's sound device.
#pragma once
#include "LibDx/SoundOutput.h"

class DsSoundOutput : public SoundOutput {
 public:
  std::unique_ptr<StreamPlayer> CreatePlayer() override;
  std::unique_ptr<SoundBuffer> CreateBuffer() override;
};
