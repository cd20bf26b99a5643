/*
 * Makes COV stream players and CWave2 buffers, each owned by the caller.
 */
#include "LibDx/DsSoundOutput.h"

#include "LibDx/OV.h"

std::unique_ptr<StreamPlayer> DsSoundOutput::CreatePlayer() { return std::make_unique<COV>(); }
std::unique_ptr<SoundBuffer> DsSoundOutput::CreateBuffer() { return std::make_unique<CWave2>(); }
