// The face part of a scene-state node: the live node works on the engine's
// live face controller (made when missing); a stored node owns a stored face
// that keeps only its packed "FAae" image.
#pragma once
#include <memory>
#include <vector>

#include "LibApp/Types.h"

class BoundedFile;
class CAdvFace;
namespace plat {
class File;
}

class SceneFace {
 public:
  SceneFace();
  ~SceneFace();
  SceneFace(const SceneFace&) = delete;
  SceneFace& operator=(const SceneFace&) = delete;

  bool Initialize(bool live);
  bool IsLive() const;
  // A new game: actions released, packed data and state zeroed, form kept.
  void Reset();
  void Release();
  // Live from stored rebuilds, stored from live packs, stored from stored copies.
  bool CopyState(SceneFace* other);
  bool WriteFile(plat::File& file);
  bool ReadFile(BoundedFile& file);
  // The packed image (a live face packs itself).
  bool GetPacked(std::vector<u8>* out);
  CAdvFace* Controller() const;

 private:
  bool m_live = false;
  std::unique_ptr<CAdvFace> m_own;
};
