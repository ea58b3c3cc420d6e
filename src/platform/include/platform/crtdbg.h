// The C run time's debug heap, as the debug configuration uses it. A block from _malloc_dbg or
// _realloc_dbg is recorded with its size, the source file and line that asked for it (null and 0
// for none) and its allocation number until _realloc_dbg moves it or _free_dbg releases it. The
// blocks are the run time's own (malloc), so free releases them too, and _free_dbg and _realloc_dbg
// take blocks that were never recorded. With _CRTDBG_LEAK_CHECK_DF set through _CrtSetDbgFlag,
// the blocks still recorded when the process ends are reported as _CrtDumpMemoryLeaks reports
// them: on the error output, newest first, one line each,
//   file(line) : {number} normal block at 0xADDRESS, SIZE bytes long.
// ("{number} normal block ..." for a block without a file), between "Detected memory leaks!" and
// "Object dump complete.".
#pragma once

#include <cstddef>

#define _FREE_BLOCK 0
#define _NORMAL_BLOCK 1
#define _CRT_BLOCK 2
#define _IGNORE_BLOCK 3
#define _CLIENT_BLOCK 4

#define _CRTDBG_ALLOC_MEM_DF 0x01
#define _CRTDBG_DELAY_FREE_MEM_DF 0x02
#define _CRTDBG_CHECK_ALWAYS_DF 0x04
#define _CRTDBG_CHECK_CRT_DF 0x10
#define _CRTDBG_LEAK_CHECK_DF 0x20
#define _CRTDBG_REPORT_FLAG -1

#pragma GCC visibility push(default)

// Null when the run time has no memory left.
void* _malloc_dbg(std::size_t size, int blockType, const char* fileName, int line);
// A null block allocates; size 0 releases the block and gives null. A block that cannot grow stays
// as it was (and recorded as it was), and the result is null. Without a file name the block keeps
// the file and line it had.
void* _realloc_dbg(void* block, std::size_t size, int blockType, const char* fileName, int line);
void _free_dbg(void* block, int blockType);
// Sets the flags and gives the previous ones; _CRTDBG_REPORT_FLAG only reads them.
int _CrtSetDbgFlag(int flags);
// Reports the normal and client blocks still recorded; nonzero when there was one.
int _CrtDumpMemoryLeaks();

#pragma GCC visibility pop
