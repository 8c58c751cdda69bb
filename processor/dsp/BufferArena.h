#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory_resource>

/** Memory for large audio buffers, taken from the system in one piece and handed out in order.

    A new instance's delay lines are many megabytes that prepareToPlay has to clear, and touching
    fresh memory one 4 KiB page at a time made up most of a first prepareToPlay. On Linux the piece
    is aligned to 2 MiB and marked for transparent huge pages, so that the same memory takes a few
    page faults; elsewhere it is plain heap memory.

    Freeing a buffer does nothing: the whole piece is given back by restart or the destructor.
*/
class BufferArena : public std::pmr::memory_resource
{
public:
    BufferArena() = default;
    ~BufferArena() override;

    /** Hands out from the beginning again, with room for `bytes`, and keeps the memory it has when
        that is already the size. Nothing handed out before may be used afterwards. Allocates.
    */
    void restart (size_t bytes);

    /** Every buffer starts on a cache line, so the room that n buffers need is n times this. */
    static size_t roomFor (size_t bytes) noexcept { return (bytes + alignment - 1) / alignment * alignment; }

private:
    static constexpr size_t alignment = 64;

    void* do_allocate (size_t bytes, size_t requiredAlignment) override;
    void do_deallocate (void*, size_t, size_t) override {}
    bool do_is_equal (const std::pmr::memory_resource& other) const noexcept override { return &other == this; }

    void release() noexcept;

    void* mapping = nullptr;
    size_t mappingSize = 0;
    std::byte* start = nullptr;
    size_t capacity = 0;
    size_t used = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferArena)
};
