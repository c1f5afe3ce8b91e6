// Start-up memory. From the window's creation to the pictures' upload the
// show fills fresh memory by the ten MiB (the driver's multisampled
// framebuffer, the pictures' textures and their mipmaps), and the first touch
// of each 4 KiB page is a page fault, which under a hypervisor costs some
// fifty times the filling of the page itself. For that while, the main heap
// takes every block of up to 32 MiB (the driver's large ones would otherwise
// be mappings of their own) and grows in one large step that the kernel is
// asked to back with transparent huge pages: one fault then brings 2 MiB.
// Only what is touched becomes memory. The while ends before shaders are
// compiled: their many blocks, touched in part, would each hold whole huge
// pages for the rest of the run. Depends on glibc's malloc and Linux's
// madvise; elsewhere both calls do nothing.
#include "platform/platform.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kLargestHeapBlock = 32 << 20;  // the most glibc takes as the threshold
// More than that while takes from the main heap (some 45 MiB at 1280x720).
constexpr int kStartupGrowth = 256 << 20;
// glibc's documented value of both settings before anyone sets them.
constexpr int kUsualThreshold = 128 * 1024;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

}  // namespace

void platformBeginStartupHeap() {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TOP_PAD, kStartupGrowth);
    // A block larger than the heap's free top makes the heap grow now, by the
    // pad; it is given back at once and stays the heap's free top.
    const size_t probe = mallinfo2().keepcost + 4096;
    if (probe >= static_cast<size_t>(kLargestHeapBlock)) return;
    const uintptr_t from = reinterpret_cast<uintptr_t>(sbrk(0));
    void* volatile block = std::malloc(probe);
    std::free(block);
    const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t first = (from + kHugePage - 1) & ~(kHugePage - 1);
    if (to > first) madvise(reinterpret_cast<void*>(first), to - first, MADV_HUGEPAGE);
}

void platformEndStartupHeap() {
    // Large blocks are mappings of their own again, and the heap's unused
    // top goes back the next time a block is freed.
    mallopt(M_MMAP_THRESHOLD, kUsualThreshold);
    mallopt(M_TOP_PAD, kUsualThreshold);
}

#else

void platformBeginStartupHeap() {}
void platformEndStartupHeap() {}

#endif
