#include "app/application.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Blocks of a megabyte and more (decoded pictures, the story reader's buffers) come from and go
  // back to the system on their own. Left to adapt, the allocator raises this bound to the
  // largest block freed so far and then keeps every later picture's memory after it is freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return Orvanel::App::Run(argc, argv);
}
