/*
 * Keeps a record of each block handed out by the debug allocation calls, so that those still live
 * can be listed on standard error. Allocation and reallocation enter a block under its address
 * with size, source position and a running number, and freeing removes it. All of this sits in one
 * shared heap object behind a mutex that is not recursive, so nothing done under the lock may call
 * back into these functions. The leak report can be asked for directly or, by flag, at process
 * exit.
 */
#include "platform/crtdbg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <unistd.h>

namespace
{
    // The heap's own records come from malloc: a program whose operator delete releases through
    // _free_dbg would otherwise come back into the heap while it holds its lock.
    template <typename T>
    struct RawAllocator
    {
        using value_type = T;
        RawAllocator() = default;
        // Containers convert the allocator to their own node type through this constructor.
        template <typename U>
        RawAllocator(const RawAllocator<U>&) noexcept
        {
        }
        T* allocate(std::size_t n)
        {
            if (void* p = std::malloc(n * sizeof(T)))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void deallocate(T* p, std::size_t) noexcept { std::free(p); }
        template <typename U>
        bool operator==(const RawAllocator<U>&) const noexcept
        {
            // There is no state, so memory taken through one instance may be released through
            // another.
            return true;
        }
    };
    using RawString = std::basic_string<char, std::char_traits<char>, RawAllocator<char>>;
    struct RawStringHash
    {
        // Hashing through a view of the text avoids making an ordinary string, whose memory could
        // come from this very heap.
        std::size_t operator()(const RawString& s) const { return std::hash<std::string_view>()(s); }
    };
    template <typename Key, typename Value, typename Hash = std::hash<Key>>
    using RawMap = std::unordered_map<Key, Value, Hash, std::equal_to<Key>, RawAllocator<std::pair<const Key, Value>>>;

    // The size is the one asked for, so a request for zero bytes is recorded as zero although one
    // byte is allocated.
    struct Block
    {
        std::size_t size;
        const RawString* file;  // interned; null for none
        int line;
        long number;
        int type;
    };

    struct Heap
    {
        std::mutex lock;
        RawMap<void*, Block> blocks;
        // File names outlive the libraries whose literals they came from; kept as the map's keys,
        // whose nodes never move.
        RawMap<RawString, char, RawStringHash> files;
        long next = 1;
        // Blocks are recorded whatever these flags say; the leak check bit is the one tested here.
        int flags = _CRTDBG_ALLOC_MEM_DF;
        bool checkAtExit = false;
    };

    // Never destroyed: the leak check runs while the process ends.
    Heap& TheHeap()
    {
        static Heap* heap = new Heap;
        return *heap;
    }

    // Equal names share one stored copy, so a block needs only a pointer to it. The caller must
    // hold the lock.
    const RawString* Intern(Heap& heap, const char* file)
    {
        if (!file)
            return nullptr;
        return &heap.files.try_emplace(RawString(file), 0).first->first;
    }

    // Takes the lock itself, so it must not be called with the lock held.
    void Record(void* block, std::size_t size, int type, const char* file, int line)
    {
        Heap& heap = TheHeap();
        std::lock_guard<std::mutex> hold(heap.lock);
        heap.blocks[block] = Block{size, Intern(heap, file), line, heap.next++, type};
    }

    void WriteError(const std::string& text)
    {
        // A write may take only part of the text, so the rest is sent in further rounds.
        size_t done = 0;
        while (done < text.size())
        {
            const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }

    void CheckAtExit()
    {
        // Tested again at exit, so clearing the flag after the handler was registered still
        // suppresses the report.
        if (TheHeap().flags & _CRTDBG_LEAK_CHECK_DF)
            _CrtDumpMemoryLeaks();
    }
}

void* _malloc_dbg(std::size_t size, int blockType, const char* fileName, int line)
{
    // At least one byte is requested, so a null result means failure even for size zero.
    void* block = std::malloc(size ? size : 1);
    if (block)
        Record(block, size, blockType, fileName, line);
    return block;
}

void* _realloc_dbg(void* block, std::size_t size, int blockType, const char* fileName, int line)
{
    if (!block)
        return _malloc_dbg(size, blockType, fileName, line);
    if (size == 0)
    {
        _free_dbg(block, blockType);
        return nullptr;
    }
    Heap& heap = TheHeap();
    // Held across the realloc: once the old address is released, another thread could be given it
    // and record it, and the erase below would then drop that new record.
    std::lock_guard<std::mutex> hold(heap.lock);
    const auto was = heap.blocks.find(block);
    void* moved = std::realloc(block, size);
    // On failure the old block is still valid, and its record has not been touched.
    if (!moved)
        return nullptr;
    // Without a file of its own the block keeps the one that allocated it.
    Block moving{size, Intern(heap, fileName), line, heap.next++, blockType};
    if (!fileName && was != heap.blocks.end())
        moving.file = was->second.file, moving.line = was->second.line;
    // The old record goes first because realloc may return the same address; erasing afterwards
    // would remove the new one. The block also takes a new number, so it counts as newly allocated
    // in the report.
    if (was != heap.blocks.end())
        heap.blocks.erase(was);
    heap.blocks[moved] = moving;
    return moved;
}

void _free_dbg(void* block, int)
{
    if (!block)
        return;
    {
        Heap& heap = TheHeap();
        std::lock_guard<std::mutex> hold(heap.lock);
        // The record is dropped before the memory is released. In the other order a second thread
        // could receive the address and record it, only to have that record erased here.
        heap.blocks.erase(block);
    }
    std::free(block);
}

int _CrtSetDbgFlag(int flags)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> hold(heap.lock);
    const int previous = heap.flags;
    // This value only asks for the current flags and changes nothing.
    if (flags == _CRTDBG_REPORT_FLAG)
        return previous;
    heap.flags = flags;
    // The handler is registered once, however often the flag is switched on, so the exit report is
    // not repeated.
    if ((flags & _CRTDBG_LEAK_CHECK_DF) && !heap.checkAtExit)
    {
        heap.checkAtExit = true;
        std::atexit(CheckAtExit);
    }
    return previous;
}

// Returns 1 when normal or client blocks are still live and 0 otherwise; blocks of other types are
// not reported.
int _CrtDumpMemoryLeaks()
{
    // Filled under the lock, so it must not allocate through the program's operator new. The
    // report string is built only after the lock is released.
    std::vector<std::pair<void*, Block>, RawAllocator<std::pair<void*, Block>>> leaks;
    {
        Heap& heap = TheHeap();
        std::lock_guard<std::mutex> hold(heap.lock);
        for (const auto& entry : heap.blocks)
            if (entry.second.type == _NORMAL_BLOCK || entry.second.type == _CLIENT_BLOCK)
                leaks.push_back(entry);
    }
    if (leaks.empty())
        return 0;
    // Numbers rise with each allocation, so the newest block is listed first.
    std::sort(leaks.begin(), leaks.end(), [](const auto& a, const auto& b) { return a.second.number > b.second.number; });
    std::string report = "Detected memory leaks!\nDumping objects ->\n";
    for (const auto& [address, block] : leaks)
    {
        char line[160];
        std::snprintf(line, sizeof line, "{%ld} %s block at %p, %zu bytes long.\n", block.number,
                      block.type == _CLIENT_BLOCK ? "client" : "normal", address, block.size);
        // The file name goes straight into the report, so its length is not bound by the fixed
        // buffer. A line reads like main.cpp(12) : {7} normal block at an address, 16 bytes long.
        if (block.file)
        {
            report.append(block.file->data(), block.file->size());
            report += '(';
            report += std::to_string(block.line);
            report += ") : ";
        }
        report += line;
    }
    report += "Object dump complete.\n";
    WriteError(report);
    return 1;
}
