// BLXVirtualSlot: the slot of a virtual method in its class's table of
// virtual functions, read from the pointer to member as the Itanium C++ ABI
// lays it out; -1 when the method is not virtual. This is the position a
// module built elsewhere against the same header fills, so the tests of an
// interface's slot order read it.
#pragma once

#include <cstddef>
#include <cstring>

template <class C, class F>
std::ptrdiff_t BLXVirtualSlot(F C::*method) {
  struct Representation {
    std::ptrdiff_t ptr;
    std::ptrdiff_t adj;
  };
  static_assert(sizeof(method) == sizeof(Representation), "pointer to member of the Itanium C++ ABI");
  Representation r;
  std::memcpy(&r, &method, sizeof r);
#if defined(__arm__) || defined(__aarch64__)
  // ARM variant: the virtual flag is the lowest bit of adj, ptr the byte offset.
  if ((r.adj & 1) == 0) return -1;
  return r.ptr / static_cast<std::ptrdiff_t>(sizeof(void*));
#else
  // ptr is 1 + the byte offset of the slot.
  if ((r.ptr & 1) == 0) return -1;
  return (r.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
#endif
}
