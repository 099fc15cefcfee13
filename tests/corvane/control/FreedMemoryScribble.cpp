// For the tests linked with it: memory given back with delete is overwritten before it is freed,
// so that code which goes on using an object after its deletion reads garbage (and crashes at its
// next virtual call or pointer) instead of the old contents that happen to be still there.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  if (!p) return;
  std::memset(p, 0xDD, _msize(p));
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
