// The heap policy on glibc's malloc.
#include "platform/core/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace quorvane {

namespace {

// Work under way that fills the heap: the search runs.
std::atomic<int> heapWorkUnderWay{0};

}  // namespace

// A page is fetched and scraped through several buffers of its own size (the
// body, its UTF-16 form, the listing, the entries), each freed before the
// next page. With the C library's defaults each such buffer is a fresh
// mapping handed back at once, and refilling it page by page cost more than
// the scraping itself. Keeping them on the heap lets the next page reuse them.
//
// Each thread would otherwise take a heap arena of its own, up to eight per
// processor, and what one arena keeps free serves only its own threads: a
// burst of runs grew every arena to its own peak, several times what the
// runs held at once. The runs mostly wait on the network, so two arenas
// serve them without waiting on each other's locks.
void SetProcessHeapPolicy() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_ARENA_MAX, 2);
}

HeapWork::HeapWork() { heapWorkUnderWay.fetch_add(1); }

// What the trim threshold keeps, and what lies free between the blocks still
// in use, is handed back once nothing is left to reuse it.
HeapWork::~HeapWork() {
  if (heapWorkUnderWay.fetch_sub(1) == 1) malloc_trim(0);
}

void* AllocateLargeBlock(std::size_t bytes) {
  void* p = nullptr;
  if (posix_memalign(&p, kLargeBlockBytes, bytes) != 0) return nullptr;
  const std::size_t whole = bytes / kLargeBlockBytes * kLargeBlockBytes;
  if (whole > kLargeBlockBytes) {
    madvise(static_cast<char*>(p) + kLargeBlockBytes, whole - kLargeBlockBytes, MADV_HUGEPAGE);
  }
  return p;
}

void HandBackPages(void* block, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace quorvane
