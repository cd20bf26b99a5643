/*
 * Keeps named entries in a ring sorted by release time, oldest first, with locked entries at the
 * back under the largest key. Insert charges an entry's size and evicts from the front while the
 * total is over budget. Lock and Unlock restamp an entry and have its owner's Touch move the node,
 * so ring order stays eviction order. The cache owns what was inserted and deletes it on eviction
 * or in Clear. Init must set a nonzero budget before Insert can succeed.
 */
#include "LibGame/DataCache.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "LibApp/Memory.h"
#include "LibApp/Trace.h"
#include "LibApp/TraceFail.h"
#include "LibDx/DDS.h"
#include "LibGame/LibGameContext.h"
#include "Platform/Clock.h"

namespace {

constexpr const char kTracePath[] = "LibGame/DataCache";

// Case-insensitive comparison of single-byte letters; other bytes as they are.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    u8 x = static_cast<u8>(*a), y = static_cast<u8>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<u8>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<u8>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
    // A two-byte character is compared exactly.
    if ((x >= 0x81 && x <= 0x9F) || (x >= 0xE0 && x <= 0xFC)) {
      // The second byte can fall in the range 'A' to 'Z', where folding would make two different
      // characters equal. Testing it for 0 stops a name that ends after its first byte from being
      // read past its end.
      ++a;
      ++b;
      if (*a != *b) return false;
      if (*a == 0) return true;
    }
  }
}

}  // namespace

u64 DataCacheTick() {
  LibGameContext::CacheClock& clock = LibGame().cacheClock;
  const u32 now = plat::GetTickMs();
  if (!clock.started) {
    clock.started = true;
    clock.last = now;
  }
  // Adds the time since the previous call to the 64-bit total. A gap longer than the 32-bit tick's
  // range, about 49.7 days, would lose whole wraps.
  clock.total += plat::TickDiff(now, clock.last);
  clock.last = now;
  return clock.total;
}

u64 ComputeDataCacheBudget(u64 physicalBytes) {
  const u64 reserve = 128ull << 20;
  if (physicalBytes <= reserve) return 0;
  // 1 GB gives (1024 - 128) / 2 = 448 MB; the cap takes over from 2176 MB. The test above keeps
  // the unsigned subtraction from wrapping.
  const u64 budget = (physicalBytes - reserve) / 2;
  return budget < kDataCacheBudgetCap ? budget : kDataCacheBudgetCap;
}

// ---- entries ----

DataCacheEntry::DataCacheEntry() : m_releaseTime(DataCacheTick()) {}

bool DataCacheEntry::GetInfoString(char* out, size_t size) const {
  if (!out || size == 0) FAIL_FALSE();
  out[0] = 0;
  return true;
}

void* DataCacheEntry::Lock() {
  if (m_lockCount == 0xFFFFFFFFu) {
    TRACE_FAIL();
    return nullptr;
  }
  // Set before Touch, which copies this value into the node's sort key. Only the first lock has to
  // move the node; nested locks find it at the back already.
  m_releaseTime = kDataCacheLocked;
  ++m_lockCount;
  if (m_lockCount == 1 && m_owner && !m_owner->Touch(this)) {
    TRACE_FAIL();
    return nullptr;
  }
  return m_data;
}

bool DataCacheEntry::Unlock(void* data) {
  if (data != m_data) FAIL_FALSE();
  if (m_lockCount == 0) FAIL_FALSE();
  --m_lockCount;
  if (m_lockCount == 0) {
    // The last unlock stamps the current time, so Touch places the node behind all earlier
    // releases but before the entries still locked.
    m_releaseTime = DataCacheTick();
    if (m_owner && !m_owner->Touch(this)) FAIL_FALSE();
  } else {
    m_releaseTime = kDataCacheLocked;
  }
  return true;
}

SurfaceCacheEntry::SurfaceCacheEntry() = default;

// The base destructor does not free the data, so the surface is deleted here, through its real
// type so that its destructor runs.
SurfaceCacheEntry::~SurfaceCacheEntry() { SurfaceCacheEntry::ReleaseData(); }

void SurfaceCacheEntry::ReleaseData() {
  delete GetSurface();
  m_data = nullptr;
}

u32 SurfaceCacheEntry::GetDataSize() const {
  const CDDS* s = GetSurface();
  if (!s || !s->GetSurface()) return 0;
  DDSurfaceDesc desc{};
  desc.size = sizeof desc;
  if (s->GetSurfaceDesc(&desc) != 0) {
    TRACE_FAIL();
    return 0;
  }
  // A bottom-up surface has a negative pitch, so the size uses its absolute value. Pitch 2560,
  // alpha pitch 640, height 480 and no mosaic areas give 3200 * 480 + 120 = 1536120 bytes. Totals
  // beyond 32 bits are held at the maximum instead of wrapping to a small charge.
  const u64 pitch = static_cast<u64>(desc.pitch < 0 ? -static_cast<i64>(desc.pitch) : desc.pitch);
  const u64 bytes = (pitch + s->GetAlphaPitch()) * desc.height + 120 + 28ull * s->GetMosaicAreas().GetCount();
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(bytes);
}

bool SurfaceCacheEntry::GetInfoString(char* out, size_t size) const {
  if (!out || size == 0) FAIL_FALSE();
  const CDDS* s = GetSurface();
  std::snprintf(out, size, "w=%u, h=%u, alpha=%s, mozaic=%u", s ? static_cast<u32>(s->GetWidth()) : 0u,
                s ? static_cast<u32>(s->GetHeight()) : 0u, s && s->GetAlpha() ? "exist" : "none",
                s ? s->GetMosaicAreas().GetCount() : 0u);
  return true;
}

SurfaceCacheEntry* CreateSurfaceCacheEntry() {
  auto* entry = new (std::nothrow) SurfaceCacheEntry;
  if (!entry) {
    TRACE_FAIL();
    return nullptr;
  }
  auto* surface = new (std::nothrow) CDDS;
  if (!surface) {
    delete entry;
    TRACE_FAIL();
    return nullptr;
  }
  // Fill the surface before Insert: the size is measured there once, and a CDDS without a surface
  // counts as 0 bytes.
  entry->m_data = surface;
  return entry;
}

bool SurfaceCacheEntry::CopyTo(CDDS* target, bool forceAlpha) {
  if (!target) FAIL_FALSE();
  void* data = Lock();
  if (!data) FAIL_FALSE();
  // Locking and unlocking at once renews the release time, so a copied frame moves back in the
  // eviction order.
  Unlock(data);
  CDDS* source = static_cast<CDDS*>(data);
  if (!target->CreateSurface(source->GetWidth(), source->GetHeight(), DDSCAPS_SYSTEMMEMORY, kNoColorKey))
    FAIL_FALSE();
  if (source->GetAlpha() || forceAlpha) {
    if (!target->CreateAlpha(0)) FAIL_FALSE();
    if (!source->GetAlpha()) target->FillAlpha(255);
  }
  // A whole-surface copy between two surfaces of the display format: rows
  // of colour, and of alpha when both have a plane.
  u8 *src, *dst;
  i32 srcPitch, dstPitch;
  u32 bits;
  if (!source->LockAndGetBitCount(&src, &srcPitch, &bits, nullptr)) FAIL_FALSE();
  if (!target->Lock(&dst, &dstPitch, nullptr)) {
    source->Unlock(nullptr);
    FAIL_FALSE();
  }
  // Only the pixels are copied, row by row, because the two pitches may differ: 640 pixels of 32
  // bits are 2560 bytes.
  const size_t rowBytes = static_cast<size_t>(source->GetWidth()) * (bits / 8);
  for (i32 y = 0; y < source->GetHeight(); ++y)
    std::memcpy(dst + static_cast<i64>(y) * dstPitch, src + static_cast<i64>(y) * srcPitch, rowBytes);
  target->Unlock(nullptr);
  source->Unlock(nullptr);
  if (source->GetAlpha() && target->GetAlpha())
    for (i32 y = 0; y < source->GetHeight(); ++y)
      std::memcpy(target->GetAlpha() + static_cast<size_t>(y) * target->GetAlphaPitch(),
                  source->GetAlpha() + static_cast<size_t>(y) * source->GetAlphaPitch(),
                  static_cast<size_t>(source->GetWidth()));
  if (target->GetMosaicAreas().Copy(&source->GetMosaicAreas(), nullptr) != 0) FAIL_FALSE();
  return true;
}

// ---- the cache ----

DataCache::DataCache() { m_sentinel.prev = m_sentinel.next = &m_sentinel; }

DataCache::~DataCache() { Clear(); }

u32 DataCache::GetCount() const {
  u32 n = 0;
  for (const Node* p = m_sentinel.next; p != &m_sentinel; p = p->next) ++n;
  return n;
}

// Deletes entries even while locked, so no pointer from Find or Lock may be used afterwards. The
// budget stays as it was.
void DataCache::Clear() {
  for (Node* p = m_sentinel.next; p != &m_sentinel;) {
    Node* next = p->next;
    delete p->entry;
    delete p;
    p = next;
  }
  m_sentinel.prev = m_sentinel.next = &m_sentinel;
  for (Node* p : m_pool) delete p;
  m_pool.clear();
  m_poolCapacity = 0;
  m_used = 0;
}

bool DataCache::Init(u64 budget, u32 reserveNodes) {
  Clear();
  m_budget = budget;
  // A budget of 0 turns the cache off: Insert then refuses everything.
  if (budget == 0) return true;
  if (!TryReserve(m_pool, reserveNodes)) FAIL_FALSE();
  m_poolCapacity = reserveNodes;
  for (u32 i = 0; i < reserveNodes; ++i) {
    Node* n = new (std::nothrow) Node{};
    if (!n) FAIL_FALSE();
    m_pool.push_back(n);
  }
  return true;
}

void DataCache::Unlink(Node* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->prev = node->next = node;
}

// Searches from the back, where a fresh release time usually belongs. With keys 100, 200 and
// locked, key 150 passes two nodes and lands after 100; equal keys keep their order of arrival.
void DataCache::LinkSorted(Node* node) {
  Node* after = m_sentinel.prev;
  while (after != &m_sentinel && after->key > node->key) after = after->prev;
  node->prev = after;
  node->next = after->next;
  after->next->prev = node;
  after->next = node;
}

void DataCache::Recycle(Node* node) {
  if (m_pool.size() < m_poolCapacity) {
    m_pool.push_back(node);
  } else {
    delete node;
  }
}

DataCache::Node* DataCache::FindNode(const DataCacheEntry* entry) const {
  for (Node* p = m_sentinel.next; p != &m_sentinel; p = p->next)
    if (p->entry == entry) return p;
  return nullptr;
}

DataCacheEntry* DataCache::Find(const char* name) const {
  if (!name) {
    TRACE_FAIL();
    return nullptr;
  }
  for (Node* p = m_sentinel.next; p != &m_sentinel; p = p->next)
    if (SameName(p->name, name)) return p->entry;
  return nullptr;
}

// On failure the caller still owns the entry. Names are unique without regard to letter case, and
// an entry can belong to one cache only.
bool DataCache::Insert(const char* name, DataCacheEntry* entry) {
  if (!entry || !name || m_budget == 0) FAIL_FALSE();
  const size_t length = std::strlen(name);
  if (length > kDataCacheNameMax) FAIL_FALSE();
  if (entry->m_owner || FindNode(entry) || Find(name)) FAIL_FALSE();
  const u32 size = entry->GetDataSize();
  // Charged before evicting, so room is made for the new entry, which is not linked yet and cannot
  // be evicted itself. With budget 10000000 and 9000000 used, a 1536120-byte entry gives 10536680;
  // evicting one of 1000000 bytes brings that to 9536120.
  m_used += static_cast<u64>(size) + kDataCacheNodeOverhead;
  while (m_used > m_budget) {
    Node* front = m_sentinel.next;
    // Locked entries sort last, so a locked front means that all are locked. The new entry is then
    // accepted over budget.
    if (front == &m_sentinel || front->entry->m_releaseTime == kDataCacheLocked) break;
    Unlink(front);
    delete front->entry;
    const u64 freed = static_cast<u64>(front->size) + kDataCacheNodeOverhead;
    m_used = m_used > freed ? m_used - freed : 0;
    Recycle(front);
  }
  Node* node;
  if (!m_pool.empty()) {
    node = m_pool.back();
    m_pool.pop_back();
  } else {
    node = new (std::nothrow) Node{};
    if (!node) {
      m_used -= static_cast<u64>(size) + kDataCacheNodeOverhead;
      FAIL_FALSE();
    }
  }
  node->entry = entry;
  node->size = size;
  std::memcpy(node->name, name, length + 1);
  node->key = entry->m_releaseTime;
  LinkSorted(node);
  entry->m_owner = this;
  return true;
}

bool DataCache::Touch(DataCacheEntry* entry) {
  if (!entry || entry->m_owner != this) FAIL_FALSE();
  Node* node = FindNode(entry);
  if (!node) FAIL_FALSE();
  Unlink(node);
  node->key = entry->m_releaseTime;
  LinkSorted(node);
  return true;
}
