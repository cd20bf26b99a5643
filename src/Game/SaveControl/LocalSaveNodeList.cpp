/*
 * Keeps scene states in a row and moves a single live node along it. While the scene runs, the
 * live node stands at m_position and m_spare holds a stored node. A move swaps the two through
 * Exchange, changes m_position, and swaps them back at the new place. A list created without live
 * has no spare, and Exchange does nothing there. The free functions at the end run these moves on
 * the live history.
 */
#include "Game/SaveControl/LocalSaveNodeList.h"

#include <new>

#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveBlockIo.h"
#include "Game/SaveControl/SaveState.h"
#include "LibApp/Trace.h"

namespace {
const char kListTag[4] = {'L', 'S', 'N', 'L'};
// The smallest node in a file: its tag and the position and link blocks.
constexpr i64 kLeastNodeBytes = 4 + 653 + 111;
}  // namespace

LocalSaveNodeList::~LocalSaveNodeList() { Release(); }

bool LocalSaveNodeList::Create(u32 width, u32 height, CTaskControler* controller, bool live, u32 rectCount) {
  Release();
  m_width = width;
  m_height = height;
  m_controller = controller;
  m_live = live ? 1 : 0;
  m_rectCount = rectCount;
  if (live) {
    m_spare.reset(new (std::nothrow) LocalSaveNode);
    if (!m_spare || !m_spare->Initialize(width, height, controller, true, rectCount)) {
      TRACE_ERROR();
      Release();
      return false;
    }
  }
  LocalSaveNode* first = AppendNode();
  if (!first) {
    TRACE_ERROR();
    Release();
    return false;
  }
  m_position = 0;
  // The live node was built as the spare. The stored first node takes its state, then the swap
  // puts the live node at index 0 and leaves the stored one as spare.
  if (m_spare) {
    if (!first->CopyAll(m_spare.get())) {
      TRACE_ERROR();
      Release();
      return false;
    }
    m_nodes[0].swap(m_spare);
  }
  return true;
}

void LocalSaveNodeList::ReleaseNodes() {
  m_nodes.clear();
  m_position = 0;
}

void LocalSaveNodeList::Release() {
  ReleaseNodes();
  m_spare.reset();
  m_width = m_height = 0;
  m_controller = nullptr;
  m_live = 0;
  m_rectCount = 0;
}

// Nodes added here are stored ones even in a live list, which keeps the live node single. The
// returned pointer survives growth of m_nodes, since only the owning pointers move.
LocalSaveNode* LocalSaveNodeList::AppendNode() {
  auto node = std::unique_ptr<LocalSaveNode>(new (std::nothrow) LocalSaveNode);
  if (!node || !node->Initialize(m_width, m_height, m_controller, false, m_rectCount)) {
    TRACE_ERROR();
    return nullptr;
  }
  m_nodes.push_back(std::move(node));
  return m_nodes.back().get();
}

LocalSaveNode* LocalSaveNodeList::NodeAt(u32 index) { return index < m_nodes.size() ? m_nodes[index].get() : nullptr; }

LocalSaveNode* LocalSaveNodeList::GetCurrentNode() {
  LocalSaveNode* node = NodeAt(m_position);
  if (!node) TRACE_ERROR();
  return node;
}

void LocalSaveNodeList::TruncateAfterPosition() {
  if (m_position + 1 < m_nodes.size()) m_nodes.resize(m_position + 1);
}

// Taking out puts the spare at m_position and copies the live state into it; without keep the live
// node is then cleared. Putting in loads the stored state into the live node, or with keep leaves
// the running scene as it is. Only taking out checks where the live node is, so putting in
// requires it to be in m_spare.
bool LocalSaveNodeList::Exchange(bool takeOut, bool keep) {
  if (!m_spare) return true;
  if (takeOut && m_spare->IsLiveForm()) return true;
  if (m_position >= m_nodes.size()) {
    TRACE_ERROR();
    return false;
  }
  m_nodes[m_position].swap(m_spare);
  LocalSaveNode* placed = m_nodes[m_position].get();
  LocalSaveNode* spare = m_spare.get();
  // Copy goes by the flag of its destination, and either node can be that, so both get it.
  placed->m_smoothRestore = m_smoothRestore;
  spare->m_smoothRestore = m_smoothRestore;
  if (!(keep && !spare->IsLiveForm()) && !placed->CopyAll(spare)) {
    TRACE_ERROR();
    return false;
  }
  if (keep || !spare->IsLiveForm()) return true;
  if (m_smoothRestore == 0)
    spare->Clear();
  else
    spare->ClearForSmoothExchange();
  return true;
}

bool LocalSaveNodeList::ResetToFirst() {
  if (m_nodes.empty()) return false;
  // The live node must be out before the resize, or it would be destroyed with the later nodes.
  if (!Exchange(true, false)) return false;
  m_nodes.resize(1);
  m_position = 0;
  return Exchange(false, false);
}

bool LocalSaveNodeList::Advance() {
  if (!m_live || m_nodes.empty()) {
    TRACE_ERROR();
    return false;
  }
  // The running scene is captured at the old position and goes on unbroken at the next one, where
  // only the link is applied. From position 1 of five nodes, node 2 is overwritten, the position
  // becomes 2 and three nodes remain.
  if (!Exchange(true, true)) return false;
  LocalSaveNode* next;
  const bool existed = m_position + 1 < m_nodes.size();
  if (existed) {
    next = m_nodes[m_position + 1].get();
  } else {
    next = AppendNode();
    if (!next) {
      Exchange(false, true);
      return false;
    }
  }
  if (!next->CopyAll(m_nodes[m_position].get())) {
    TRACE_ERROR();
    Exchange(false, true);
    return false;
  }
  ++m_position;
  if (existed) TruncateAfterPosition();
  if (!Exchange(false, true)) return false;
  return m_nodes[m_position]->ApplyLink();
}

bool LocalSaveNodeList::StepBack(bool drop) {
  if (m_position == 0) {
    TRACE_ERROR();
    return false;
  }
  return MoveTo(m_position - 1, drop);
}

bool LocalSaveNodeList::MoveTo(u32 index, bool drop) {
  if (!m_live || index >= m_nodes.size()) {
    TRACE_ERROR();
    return false;
  }
  // Returns before drop is looked at, so later nodes stay.
  if (index == m_position) return true;
  if (!Exchange(true, false)) return false;
  m_position = index;
  if (drop) TruncateAfterPosition();
  return Exchange(false, false);
}

// Unlike ResetToFirst, this carries the running scene to index 0 instead of loading the state
// stored there. At position 0 nothing changes, and later nodes stay.
bool LocalSaveNodeList::ReturnToFirst() {
  if (!m_live) {
    TRACE_ERROR();
    return false;
  }
  if (m_position == 0) return true;
  if (!Exchange(true, true)) return false;
  m_position = 0;
  TruncateAfterPosition();
  return Exchange(false, true);
}

bool LocalSaveNodeList::PutLiveBack() {
  if (!m_live || !m_spare) return true;
  return Exchange(false, false);
}

bool LocalSaveNodeList::CopyFrom(LocalSaveNodeList* other) {
  if (!other || other == this || other->m_nodes.empty() || other->m_position >= other->m_nodes.size()) {
    TRACE_ERROR();
    return false;
  }
  // The live node leaves the list as it is and loads the new state at the end.
  if (m_spare && !m_spare->IsLiveForm() && m_position < m_nodes.size()) m_nodes[m_position].swap(m_spare);
  // The swap above saved the live node from being destroyed here. This also sets m_position to 0,
  // so the new position must be set after the copies and before PutLiveBack, which loads the node
  // found there.
  ReleaseNodes();
  for (auto& node : other->m_nodes) {
    LocalSaveNode* copy = AppendNode();
    if (!copy || !copy->CopyAll(node.get())) {
      TRACE_ERROR();
      return false;
    }
  }
  m_position = other->m_position;
  if (!PutLiveBack()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool LocalSaveNodeList::Write(plat::File& file) {
  BlockBuilder b;
  b.Bytes(kListTag, 4);
  b.U32(GetCount());
  b.U32(m_position);
  if (!b.WriteTo(file) || !SaveWriteStep()) {
    TRACE_ERROR();
    return false;
  }
  for (auto& node : m_nodes)
    if (!node->Write(file)) {
      TRACE_ERROR();
      return false;
    }
  return true;
}

bool LocalSaveNodeList::Read(BoundedFile& file) {
  std::vector<u8> bytes;
  if (!ReadCheckedBlock(file, 14, &bytes)) {
    TRACE_ERROR();
    return false;
  }
  BlockParser p(bytes);
  if (!p.Tag(kListTag)) {
    TRACE_ERROR();
    return false;
  }
  // Both values are checked before the list is touched. count must exceed position, which also
  // rules out 0, and a node takes at least 768 bytes, so with 7680 bytes left a count of 11 is
  // refused before any node is made.
  const u32 count = p.U32();
  const u32 position = p.U32();
  // Every node takes at least its tag and two blocks of the file.
  if (count <= position || static_cast<i64>(count) > (file.Size() - file.Tell()) / kLeastNodeBytes) {
    TRACE_ERROR();
    return false;
  }
  if (m_spare && !m_spare->IsLiveForm() && m_position < m_nodes.size()) m_nodes[m_position].swap(m_spare);
  ReleaseNodes();
  for (u32 i = 0; i < count; ++i) {
    LocalSaveNode* node = AppendNode();
    if (!node || !node->Read(file)) {
      TRACE_ERROR();
      return false;
    }
  }
  m_position = position;
  if (!PutLiveBack()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool LocalSaveNodeList::GetSmoothRestore() {
  LocalSaveNode* node = NodeAt(m_position);
  return node && node->IsLiveForm() ? m_smoothRestore != 0 : false;
}

namespace {
template <class Op>
bool OnLiveHistory(Op op) {
  LocalSaveNodeList* history = GetLiveSceneHistory();
  const bool ok = history && op(history);
  // Done after a failed operation too, since it may have moved the live node before it stopped.
  RefreshLiveNode();
  if (!ok) TRACE_ERROR();
  return ok;
}
}  // namespace

bool PushSaveNode() {
  return OnLiveHistory([](LocalSaveNodeList* h) { return h->Advance(); });
}

bool PopSaveNodes(bool drop) {
  return OnLiveHistory([drop](LocalSaveNodeList* h) { return h->StepBack(drop); });
}

bool PopAllSaveNodes() {
  return OnLiveHistory([](LocalSaveNodeList* h) { return h->ReturnToFirst(); });
}

bool CommitSaveNode() {
  LocalSaveNodeList* history = GetLiveSceneHistory();
  if (!history) {
    TRACE_ERROR();
    return false;
  }
  // The live node stays where it is, so no refresh is needed here.
  history->TruncateAfterPosition();
  return true;
}

u32 GetSaveNodeCount() { return GetLiveSceneHistory() ? GetLiveSceneHistory()->GetCount() : 0; }
u32 GetSaveNodePosition() { return GetLiveSceneHistory() ? GetLiveSceneHistory()->GetPosition() : 0; }
