// The fixture encoders (PNG, Ogg Vorbis) are pure and slow, and many tests of
// one process write the same pictures and tones: a process keeps what it has
// encoded, keyed by the whole input, and hands back the same bytes.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace testsupport {

class EncodeCache {
 public:
  // The bytes make(key) gives; key must hold every input of the encoding.
  template <class Make>
  std::vector<unsigned char> Get(const std::string& key, Make make) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (auto it = m_done.find(key); it != m_done.end()) return it->second;
    }
    std::vector<unsigned char> bytes = make();
    std::lock_guard<std::mutex> hold(m_lock);
    // Past the budget encodings are made again rather than kept.
    if (m_kept + key.size() + bytes.size() <= kBudget) {
      m_kept += key.size() + bytes.size();
      m_done.emplace(key, bytes);
    }
    return bytes;
  }

 private:
  static constexpr size_t kBudget = size_t{96} << 20;
  std::mutex m_lock;
  std::unordered_map<std::string, std::vector<unsigned char>> m_done;
  size_t m_kept = 0;
};

// Appends a value's or a vector's bytes to a cache key.
template <class T>
void AppendKey(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <class T>
void AppendKey(std::string& key, const std::vector<T>& values) {
  AppendKey(key, values.size());
  key.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

}  // namespace testsupport
