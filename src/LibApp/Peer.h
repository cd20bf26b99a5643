// A peer interface one part of the engine hands to another: it never holds
// null, and setting null brings back its own null object.
#pragma once

template <class Interface, class Null>
class Peer {
 public:
  Peer() = default;
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void Set(Interface* peer) { m_current = peer ? peer : &m_null; }
  bool IsSet() const { return m_current != &m_null; }
  Interface* Get() const { return m_current; }
  Interface* operator->() const { return m_current; }
  Interface& operator*() const { return *m_current; }

 private:
  Null m_null;
  Interface* m_current = &m_null;
};
