#pragma once
// The storage of deleted requests, kept for the next ones.
//
// The C library's per-thread cache holds only a few free blocks of each size,
// and the requests of a refresh start in slices of a few hundred while as many
// end one by one: nearly every fresh request went through the allocator's slow
// path, and every deleted one through its merging of free blocks. The blocks
// of deleted requests are kept here by size, in steps of kGrain bytes, up to
// kKept of each size; the requests are of a few sizes, so at most a few
// hundred kilobytes stay kept after a refresh.
//
// Only one thread keeps blocks: the first that gives one back (the GUI
// thread, where requests are made and deleted). Another thread's blocks go to
// the allocator as before. The kept blocks live as long as the process. Under
// the address sanitizer a kept block is poisoned, so that a use after delete
// is still caught.

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace vzrpc {

class CVZRpcRequestStorage
{
public:
    static constexpr std::size_t kGrain = 64;
    static constexpr std::size_t kLargest = 2048; // larger blocks are not kept
    static constexpr std::size_t kKept = 256;

    // Never destroyed: requests of static objects may end during exit.
    static CVZRpcRequestStorage& instance();

    CVZRpcRequestStorage() = default;
    ~CVZRpcRequestStorage();
    CVZRpcRequestStorage(const CVZRpcRequestStorage&) = delete;
    CVZRpcRequestStorage& operator=(const CVZRpcRequestStorage&) = delete;

    // A block of at least size bytes; throws std::bad_alloc like operator new.
    void* take(std::size_t size);
    // The block of a deleted object, taken with the same size.
    void give(void* block, std::size_t size) noexcept;

    // Blocks kept for objects of size bytes (the keeping thread's view).
    std::size_t keptCount(std::size_t size) const;

private:
    static constexpr std::size_t kSizes = kLargest / kGrain;
    static std::size_t sizeIndex(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
    bool ownThread();

    std::atomic<std::thread::id> m_thread{}; // the thread whose blocks are kept
    std::vector<void*> m_kept[kSizes];
};

} // namespace vzrpc
