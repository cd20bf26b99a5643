// The scene history: the scenes passed through link jumps, each a node; the
// live node sits at the current position, the spare outside the list holds
// the other form while they are exchanged.
#pragma once
#include <memory>
#include <vector>

#include "Game/SaveControl/LocalSaveNode.h"

class LocalSaveNodeList {
 public:
  LocalSaveNodeList() = default;
  virtual ~LocalSaveNodeList();
  LocalSaveNodeList(const LocalSaveNodeList&) = delete;
  LocalSaveNodeList& operator=(const LocalSaveNodeList&) = delete;

  bool Create(u32 width, u32 height, CTaskControler* controller, bool live, u32 rectCount);
  void Release();
  LocalSaveNode* AppendNode();
  LocalSaveNode* NodeAt(u32 index);
  LocalSaveNode* GetCurrentNode();
  void TruncateAfterPosition();
  bool Exchange(bool takeOut, bool keep);
  bool ResetToFirst();
  bool Advance();
  bool StepBack(bool drop);
  bool MoveTo(u32 index, bool drop);
  bool ReturnToFirst();
  bool CopyFrom(LocalSaveNodeList* other);
  bool Write(plat::File& file);
  bool Read(BoundedFile& file);
  void SetSmoothRestore(bool on) { m_smoothRestore = on ? 1 : 0; }
  bool GetSmoothRestore();
  u8 GetSmoothFlag() const { return m_smoothRestore; }
  bool IsLiveHistory() const { return m_live != 0; }

  u32 GetCount() const { return static_cast<u32>(m_nodes.size()); }
  u32 GetPosition() const { return m_position; }

 private:
  // Deletes the nodes, keeps the creation arguments and the spare.
  void ReleaseNodes();
  // A live history's live node back in at the position, loading its state.
  bool PutLiveBack();

  std::vector<std::unique_ptr<LocalSaveNode>> m_nodes;
  u32 m_position = 0;
  u32 m_width = 0;
  u32 m_height = 0;
  CTaskControler* m_controller = nullptr;
  u8 m_live = 0;
  u32 m_rectCount = 0;
  std::unique_ptr<LocalSaveNode> m_spare;
  u8 m_smoothRestore = 1;
};

// On the live history; each refreshes the live-node pointer afterwards.
bool PushSaveNode();
bool PopSaveNodes(bool drop);
bool PopAllSaveNodes();
bool CommitSaveNode();
u32 GetSaveNodeCount();
u32 GetSaveNodePosition();
