// The debug heap under the program's own allocation operators, which release every block through
// _free_dbg (as the program's debug configuration does): this test program has the same ones.
#include "platform/crtdbg.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { _free_dbg(block, _NORMAL_BLOCK); }
void operator delete[](void* block) noexcept { _free_dbg(block, _NORMAL_BLOCK); }
void operator delete(void* block, std::size_t) noexcept { _free_dbg(block, _NORMAL_BLOCK); }
void operator delete[](void* block, std::size_t) noexcept { _free_dbg(block, _NORMAL_BLOCK); }

TEST(DebugHeapDeathTest, RecordsAndReleasesBlocksWhileTheProgramsReleasesGoThroughIt)
{
    // In a child that an alarm ends should the heap ever wait on itself.
    EXPECT_EXIT(
        {
            alarm(30);
            // Long file names (past a string's inline buffer) and enough blocks to grow the records.
            std::vector<void*> blocks;
            for (int i = 0; i < 3000; ++i)
            {
                const std::string file = "a/rather/long/folder/of/sources/file" + std::to_string(i % 40) + ".cpp";
                blocks.push_back(_malloc_dbg(16, _NORMAL_BLOCK, file.c_str(), i));
            }
            for (size_t i = 0; i < blocks.size(); i += 2)
                blocks[i] = _realloc_dbg(blocks[i], 64, _NORMAL_BLOCK, "a/rather/long/folder/of/sources/grown.cpp", 1);
            const bool reported = _CrtDumpMemoryLeaks() != 0;
            for (void* block : blocks)
                _free_dbg(block, _NORMAL_BLOCK);
            std::exit(reported && _CrtDumpMemoryLeaks() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "grown\\.cpp\\(1\\)");
}
