// Cache of decoded picture frames: named entries counted against a byte
// budget; a new entry that pushes the total over it evicts the entries
// released longest ago, never one in use.
#pragma once
#include <vector>

#include "LibApp/Types.h"

class CDDS;
class DataCache;

// Milliseconds since an arbitrary start, 64 bits wide so the order of
// entries survives the 32-bit tick's wrap.
u64 DataCacheTick();

constexpr u64 kDataCacheLocked = ~0ull;  // release time while in use

class DataCacheEntry {
 public:
  DataCacheEntry();
  virtual ~DataCacheEntry() = default;
  DataCacheEntry(const DataCacheEntry&) = delete;
  DataCacheEntry& operator=(const DataCacheEntry&) = delete;

  virtual u32 GetDataSize() const = 0;
  virtual const char* GetTypeName() const = 0;
  virtual u32 GetTypeId() const = 0;
  virtual void ReleaseData() { m_data = nullptr; }
  virtual bool GetInfoString(char* out, size_t size) const;

  // Marks the entry in use and returns its data (null when refused).
  void* Lock();
  bool Unlock(void* data);

  DataCache* GetOwner() const { return m_owner; }
  u32 GetLockCount() const { return m_lockCount; }
  u64 GetReleaseTime() const { return m_releaseTime; }

 protected:
  friend class DataCache;
  DataCache* m_owner = nullptr;
  u32 m_lockCount = 0;
  void* m_data = nullptr;
  u64 m_releaseTime = 0;
};

class SurfaceCacheEntry;
// A new entry with an empty surface, or null (traced) without memory.
SurfaceCacheEntry* CreateSurfaceCacheEntry();

// One decoded frame.
class SurfaceCacheEntry : public DataCacheEntry {
 public:
  SurfaceCacheEntry();
  ~SurfaceCacheEntry() override;
  u32 GetDataSize() const override;
  const char* GetTypeName() const override { return "CDDS"; }
  u32 GetTypeId() const override { return 1; }
  void ReleaseData() override;
  bool GetInfoString(char* out, size_t size) const override;

  CDDS* GetSurface() const { return static_cast<CDDS*>(m_data); }
  // A system-memory copy without colour key of the cached frame, with its
  // alpha plane (255 everywhere when forced without one) and mosaic areas.
  bool CopyTo(CDDS* target, bool forceAlpha);

 private:
  friend SurfaceCacheEntry* CreateSurfaceCacheEntry();
};


constexpr u32 kDataCacheNameMax = 529;
constexpr u32 kDataCacheNodeOverhead = 560;
// The largest budget the cache takes, whatever the machine's memory.
constexpr u64 kDataCacheBudgetCap = 1ull << 30;
// The budget for a machine of `physicalBytes`: (memory - 128 MB) / 2, in 64
// bits, capped; 0 on machines of 128 MB or less.
u64 ComputeDataCacheBudget(u64 physicalBytes);

class DataCache {
 public:
  DataCache();
  virtual ~DataCache();
  DataCache(const DataCache&) = delete;
  DataCache& operator=(const DataCache&) = delete;

  bool Init(u64 budget, u32 reserveNodes);
  void Clear();
  bool Insert(const char* name, DataCacheEntry* entry);
  DataCacheEntry* Find(const char* name) const;
  bool Touch(DataCacheEntry* entry);

  u64 GetBudget() const { return m_budget; }
  u64 GetUsed() const { return m_used; }
  u32 GetCount() const;
  u32 GetPoolCount() const { return static_cast<u32>(m_pool.size()); }
  bool IsInUse() const { return m_budget != 0; }

 private:
  struct Node {
    Node* prev;
    Node* next;
    u64 key;
    DataCacheEntry* entry;
    u32 size;
    char name[kDataCacheNameMax + 1];
  };
  void Unlink(Node* node);
  void LinkSorted(Node* node);  // after every node whose key is <= its key
  void Recycle(Node* node);
  Node* FindNode(const DataCacheEntry* entry) const;

  u64 m_budget = 0;
  u64 m_used = 0;
  Node m_sentinel{};
  std::vector<Node*> m_pool;
  u32 m_poolCapacity = 0;
};
