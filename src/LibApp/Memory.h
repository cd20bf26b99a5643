// Out of memory, the engine's one policy:
// - Every allocation whose size is not bounded in advance (a whole file, a
//   picture or surface, a table whose count a file or a caller gives, every
//   object the engine creates with new) can fail, and the failure is the
//   operation's own error: false, null, or the format's "no memory" code,
//   traced like any other. Objects and arrays use new (std::nothrow);
//   container buffers use the Try helpers below, the only place where
//   std::bad_alloc is caught, so no exception crosses engine code. malloc is
//   not used.
// - Allocations bounded by a small limit checked first, or by something
//   already allocated (a name of at most 260 bytes, one map node, one row of
//   an existing surface), are not checked: when one fails the process ends,
//   as on a stack overflow.
#pragma once
#include <new>
#include <stdexcept>
#include <vector>

// v.resize(size); false (v unchanged) when there is no memory for it.
template <typename T>
bool TryResize(std::vector<T>& v, size_t size) {
  try {
    v.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

// v.reserve(size); false when there is no memory for it.
template <typename T>
bool TryReserve(std::vector<T>& v, size_t size) {
  try {
    v.reserve(size);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

// v.push_back(value); false (v unchanged) when there is no memory for it.
template <typename T>
bool TryPushBack(std::vector<T>& v, const T& value) {
  try {
    v.push_back(value);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}
