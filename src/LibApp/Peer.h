// A peer interface one part of the engine hands to another: it never holds
// null, and setting null brings back its own null object.
#pragma once

template <class Interface, class Null>
class Peer {
 public:
  Peer() = default;
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void Set(Interface* peer) { current_ = peer ? peer : &null_; }
  bool IsSet() const { return current_ != &null_; }
  Interface* Get() const { return current_; }
  Interface* operator->() const { return current_; }
  Interface& operator*() const { return *current_; }

 private:
  Null null_;
  Interface* current_ = &null_;
};
