// The face part of a scene-state node as the save side sees it: a live face
// owns its actions and object, a stored one only its packed "FAae" image.
// The face controller implements it; until it is installed every node gets a
// packed face that keeps the bytes of the block.
#pragma once
#include <memory>
#include <vector>

#include "LibApp/Types.h"

class BoundedFile;
namespace plat {
class File;
}

class SceneFace {
 public:
  virtual ~SceneFace() = default;
  virtual bool Initialize(bool live) = 0;
  virtual bool IsLive() const = 0;
  // A new game: actions released, packed data and state zeroed, form kept.
  virtual void Reset() = 0;
  virtual void Release() = 0;
  // Live from stored rebuilds, stored from live packs, stored from stored copies.
  virtual bool CopyState(SceneFace* other) = 0;
  virtual bool WriteFile(plat::File& file) = 0;
  virtual bool ReadFile(BoundedFile& file) = 0;
  // The packed image (a live face packs itself first); false when it cannot.
  virtual bool GetPacked(std::vector<u8>* out) = 0;
  virtual bool SetPacked(const std::vector<u8>& bytes) = 0;
};

// Makes the face of every new node.
class SceneFaceFactory {
 public:
  virtual ~SceneFaceFactory() = default;
  virtual std::unique_ptr<SceneFace> Create() = 0;
};

// The face that keeps only its packed image, live or stored.
class PackedSceneFace : public SceneFace {
 public:
  bool Initialize(bool live) override;
  bool IsLive() const override { return m_live; }
  void Reset() override { m_packed.clear(); }
  void Release() override;
  bool CopyState(SceneFace* other) override;
  bool WriteFile(plat::File& file) override;
  bool ReadFile(BoundedFile& file) override;
  bool GetPacked(std::vector<u8>* out) override;
  bool SetPacked(const std::vector<u8>& bytes) override;

 private:
  bool m_live = false;
  std::vector<u8> m_packed;
};

class PackedSceneFaceFactory : public SceneFaceFactory {
 public:
  std::unique_ptr<SceneFace> Create() override { return std::make_unique<PackedSceneFace>(); }
};

// The "FAae" block around a packed image, and its reading with every check:
// the size may not run past the end of the file.
bool WriteFaceBlock(plat::File& file, const std::vector<u8>& packed);
bool ReadFaceBlock(BoundedFile& file, std::vector<u8>* packed);
