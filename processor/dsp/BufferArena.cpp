#include "BufferArena.h"

#include <cstdint>
#include <new>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

BufferArena::~BufferArena()
{
    release();
}

void BufferArena::restart (size_t bytes)
{
    used = 0;

    if (bytes == capacity)
        return;

    release();

    if (bytes == 0)
        return;

#if JUCE_LINUX
    // A huge page can only back a whole, aligned 2 MiB of the mapping, so the mapping is that much
    // larger and the arena starts on the first boundary in it.
    constexpr size_t hugePage = 2u << 20;
    const auto size = bytes + hugePage;
    auto* memory = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (memory == MAP_FAILED)
        throw std::bad_alloc();

    mapping = memory;
    mappingSize = size;
    start = reinterpret_cast<std::byte*> ((reinterpret_cast<uintptr_t> (memory) + hugePage - 1) & ~(uintptr_t) (hugePage - 1));

    // Only advice: without transparent huge pages the arena works as before, one page at a time.
    madvise (start, bytes, MADV_HUGEPAGE);
#else
    mapping = ::operator new (bytes, std::align_val_t (alignment));
    mappingSize = bytes;
    start = static_cast<std::byte*> (mapping);
#endif

    capacity = bytes;
}

void BufferArena::release() noexcept
{
    if (mapping == nullptr)
        return;

#if JUCE_LINUX
    munmap (mapping, mappingSize);
#else
    ::operator delete (mapping, std::align_val_t (alignment));
#endif

    mapping = nullptr;
    mappingSize = capacity = used = 0;
    start = nullptr;
}

void* BufferArena::do_allocate (size_t bytes, size_t requiredAlignment)
{
    jassert (requiredAlignment <= alignment);
    juce::ignoreUnused (requiredAlignment);

    const auto room = roomFor (bytes);

    if (room > capacity - used)
        throw std::bad_alloc();

    auto* buffer = start + used;
    used += room;
    return buffer;
}
