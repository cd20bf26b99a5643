/*
 * Gives live and stored scene nodes one interface to their face, with Controller choosing the
 * engine's shared face or the node's own. Initialize must run first; until then the file and copy
 * calls fail.
 */
#include "Game/SaveControl/SceneFace.h"

#include <new>

#include "Game/AdvFace/AdvFace.h"
#include "Game/FaceDisplay.h"
#include "LibApp/Trace.h"

SceneFace::SceneFace() = default;
SceneFace::~SceneFace() { Release(); }

bool SceneFace::Initialize(bool live) {
  Release();
  m_live = live;
  if (live) {
    // An existing live controller is kept, so initializing another live node does not disturb the
    // face on screen.
    if (!HasFaceController() && !CreateFaceController()) {
      TRACE_ERROR();
      return false;
    }
    return true;
  }
  m_own.reset(new (std::nothrow) CAdvFace);
  if (!m_own || !m_own->Initialize(false)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

CAdvFace* SceneFace::Controller() const {
  if (!m_live) return m_own.get();
  // Fetched on each call instead of being kept, so a replaced live controller is picked up.
  return GetFaceDisplayState().controller.get();
}

bool SceneFace::IsLive() const {
  CAdvFace* face = Controller();
  return face && face->IsLive();
}

void SceneFace::Reset() {
  if (CAdvFace* face = Controller()) face->Reset();
}

void SceneFace::Release() {
  // The live face stays with its owner.
  if (m_own) m_own->Release();
  m_own.reset();
  // With no own face and the live flag off, Controller returns null until the next Initialize.
  m_live = false;
}

bool SceneFace::CopyState(SceneFace* other) {
  CAdvFace* mine = Controller();
  CAdvFace* theirs = other ? other->Controller() : nullptr;
  if (!mine || !theirs || !mine->CopyState(theirs)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SceneFace::WriteFile(plat::File& file) {
  CAdvFace* face = Controller();
  if (!face || !face->WriteFile(file)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SceneFace::ReadFile(BoundedFile& file) {
  CAdvFace* face = Controller();
  if (!face || !face->ReadFile(file)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SceneFace::GetPacked(std::vector<u8>* out) {
  CAdvFace* face = Controller();
  if (!face || !out) return false;
  // A live face is packed at this moment; a stored one hands out the image it already keeps.
  if (face->IsLive()) return face->Pack(out);
  *out = face->GetPackedData();
  return true;
}
