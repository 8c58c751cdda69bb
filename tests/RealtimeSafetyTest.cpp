#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "AudioTestHelpers.h"

using AudioTest::setParameter;

//==============================================================================
// This test binary replaces the C allocator and the pthread lock calls with thin wrappers
// that count calls made by a thread while it is being watched. Everything else passes
// straight through, so the other tests do not notice; JUCE's buffers allocate with malloc and
// its locks are pthread mutexes, so both are seen whether they come from new or from JUCE.
// Address and thread sanitizers bring their own versions of these functions, and Windows has
// no C library whose functions can be stood in for like this, so in such builds the wrappers
// stand aside and the tests below are skipped.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_COUNTING_WRAPPERS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARNWICK_COUNTING_WRAPPERS 0
#endif
#endif

#ifndef TARNWICK_COUNTING_WRAPPERS
#define TARNWICK_COUNTING_WRAPPERS 1
#endif

#if TARNWICK_COUNTING_WRAPPERS
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace
{
    thread_local bool watched = false;
    std::atomic<int> allocations{ 0 }, deallocations{ 0 }, locks{ 0 };
} // namespace

#if TARNWICK_COUNTING_WRAPPERS
namespace
{
    void countIf (std::atomic<int>& counter)
    {
        if (watched)
            counter.fetch_add (1, std::memory_order_relaxed);
    }

    /** The C library's own function of that name, looked up on first use (static objects of
        other files may lock before this file's are initialised). Threads that race here store
        the same value.
    */
    template <typename Function>
    Function real (std::atomic<Function>& cache, const char* name)
    {
        auto function = cache.load (std::memory_order_relaxed);

        if (function == nullptr)
        {
            function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
            cache.store (function, std::memory_order_relaxed);
        }

        return function;
    }

    template <typename Lock>
    int countedLock (std::atomic<int (*) (Lock*)>& cache, const char* name, Lock* lock)
    {
        countIf (locks);
        return real (cache, name) (lock);
    }

    std::atomic<int (*) (pthread_mutex_t*)> realLock{ nullptr }, realTryLock{ nullptr };
    std::atomic<int (*) (pthread_rwlock_t*)> realReadLock{ nullptr }, realWriteLock{ nullptr };
} // namespace

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        countIf (allocations);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countIf (allocations);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        countIf (allocations);
        return __libc_realloc (pointer, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countIf (allocations);
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countIf (allocations);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countIf (allocations);
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* pointer)
    {
        if (pointer != nullptr)
            countIf (deallocations);

        __libc_free (pointer);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) { return countedLock (realLock, "pthread_mutex_lock", mutex); }
    int pthread_mutex_trylock (pthread_mutex_t* mutex) { return countedLock (realTryLock, "pthread_mutex_trylock", mutex); }
    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) { return countedLock (realReadLock, "pthread_rwlock_rdlock", lock); }
    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) { return countedLock (realWriteLock, "pthread_rwlock_wrlock", lock); }
}
#endif

namespace
{
    /** Runs the function on a thread of its own, as a host's audio thread, with the counters
        watching only the given calls.
    */
    struct AudioThread
    {
        template <typename Function>
        void run (Function&& function)
        {
            std::thread thread ([&]
                                { function(); });
            thread.join();
        }

        template <typename Function>
        static void watch (Function&& function)
        {
            watched = true;
            function();
            watched = false;
        }
    };

    void resetCounters()
    {
        allocations = 0;
        deallocations = 0;
        locks = 0;
    }

    void* volatile sink = nullptr;
} // namespace

TEST (RealtimeSafety, TheCountersSeeAllocationsAndLocksOnTheWatchedThreadOnly)
{
    if (! TARNWICK_COUNTING_WRAPPERS)
        GTEST_SKIP() << "malloc and the pthread calls cannot be wrapped in this build";

    resetCounters();
    AudioThread().run ([]
                       {
                           juce::CriticalSection section;
                           AudioThread::watch ([&]
                                               {
                                                   sink = std::malloc (16);
                                                   std::free (sink);
                                                   auto vector = std::make_unique<std::vector<int>> (100);
                                                   sink = vector.get();
                                                   const juce::ScopedLock lock (section);
                                               }); });

    sink = std::malloc (16); // not watched
    std::free (sink);

    EXPECT_EQ (allocations.load(), 3);
    EXPECT_EQ (deallocations.load(), 3);
    EXPECT_EQ (locks.load(), 1);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    if (! TARNWICK_COUNTING_WRAPPERS)
        GTEST_SKIP() << "malloc and the pthread calls cannot be wrapped in this build";

    constexpr int maxBlock = 256;
    TarnwickProcessor processor;

    // Start in Lineal, so that the watched thread runs the Lineal bank from its first block.
    setParameter (processor, "filter", 2.0f);
    setParameter (processor, "smoothing", 30.0f);
    setParameter (processor, "feedback", 80.0f);
    processor.prepareToPlay (48000.0, maxBlock);

    juce::AudioBuffer<float> buffer (2, 3 * maxBlock + 17);
    juce::MidiBuffer midi;
    juce::Random random (5);

    // Every block moves some parameters; between them the filter mode, in-key, ping-pong,
    // tonal mode, the band states, the host's bypass and the block length change too.
    const auto changeSomething = [&] (int block)
    {
        setParameter (processor, "scale", random.nextFloat() * 200.0f - 100.0f);
        setParameter (processor, "morph", random.nextFloat() * 100.0f);
        // The corner moves every third block, so that its glides are both redirected and run out.
        if (block % 3 == 0)
            setParameter (processor, "hp", 10.0f + random.nextFloat() * 5000.0f);

        setParameter (processor, "width", random.nextFloat() * 200.0f);
        setParameter (processor, "mix", random.nextFloat() * 100.0f);
        setParameter (processor, "output", random.nextFloat() * 36.0f - 24.0f);
        setParameter (processor, "inKey", (float) ((block / 3) % 2));
        setParameter (processor, "pingPong", (float) ((block / 5) % 2));
        setParameter (processor, "tonal", (float) ((block / 7) % 2));
        setParameter (processor, "release", (float) ((block / 2) % 2));
        setParameter (processor, "warp", (float) ((block / 11) % 2));
        setParameter (processor, "processing", (float) ((block / 4) % 2));
        processor.bandState[block % 16].store (block % 3);

        if (block > 60 && block % 13 == 0)
            setParameter (processor, "filter", (float) ((block / 13) % 3));
    };

    int modeChanges = 0;

    resetCounters();
    AudioThread().run ([&]
                       {
                           int lastMode = 2;

                           for (int block = 0; block < 400; ++block)
                           {
                               changeSomething (block);
                               const auto length = block % 9 == 0 ? 0 : 1 + random.nextInt (buffer.getNumSamples());
                               AudioTest::fillNoise (buffer, 0.5f, block);
                               juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, length);

                               const bool bypassed = (block / 6) % 4 == 3;

                               AudioThread::watch ([&]
                                                   {
                                                       if (bypassed)
                                                           processor.processBlockBypassed (hostBlock, midi);
                                                       else
                                                           processor.processBlock (hostBlock, midi);
                                                   });

                               modeChanges += AudioPathAccess::splitter (processor).mode != lastMode ? 1 : 0;
                               lastMode = AudioPathAccess::splitter (processor).mode;
                           } });

    EXPECT_GE (modeChanges, 20);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (deallocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}
