/*
 * Read-only file mappings built on mmap. CreateFileMappingA gives a MappingObject its own
 * duplicate of the file's descriptor, and MapViewOfFile maps a range of it and records the length
 * under the view's address. UnmapViewOfFile needs that record because munmap wants a length and
 * the caller passes only an address. Views do not depend on the handles: one stays mapped after
 * file and mapping are closed, until it is unmapped.
 */
#include "platform/win32_files.h"

#include "FilesInternal.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // View offsets must be multiples of this. It is itself a multiple of the common 4096-byte
    // page, which mmap requires of an offset, and GetSystemInfo reports the same value to callers.
    const DWORD kAllocationGranularity = 65536;

    // A read-only mapping object: its own descriptor of the file, and the size it covers.
    struct MappingObject : KernelObject
    {
        MappingObject(int fd, unsigned long long size) : fd(fd), size(size) {}
        ~MappingObject() override { ::close(fd); }
        int fd;
        unsigned long long size;
    };

    // The length of each mapped view by its start address; the lock must be held around each use
    // of the map.
    struct Views
    {
        std::mutex lock;
        std::map<const void*, size_t> lengths;
    };

    Views& TheViews()
    {
        // Never deleted, so views can still be unmapped during static destruction.
        static auto* views = new Views;
        return *views;
    }
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maxSizeHigh, DWORD maxSizeLow,
                          LPCSTR name)
{
    FileObject* object = KernelObjectOf<FileObject>(file);
    if (!object)
        return nullptr;
    if (protect != PAGE_READONLY || name)
        return Fail(ERROR_NOT_SUPPORTED, static_cast<HANDLE>(nullptr));
    struct stat info;
    if (::fstat(object->fd, &info) != 0)
        return FailFromErrno(errno, static_cast<HANDLE>(nullptr));
    const unsigned long long fileSize = static_cast<unsigned long long>(info.st_size);
    const unsigned long long maxSize = (static_cast<unsigned long long>(maxSizeHigh) << 32) | maxSizeLow;
    // A mapping larger than the file would have to grow it, which a read-only one cannot do.
    if (maxSize > fileSize)
        return Fail(ERROR_NOT_SUPPORTED, static_cast<HANDLE>(nullptr));
    // A maximum of 0 stands for the whole file, so the size ends up 0 only when the file is empty,
    // and that is refused.
    const unsigned long long size = maxSize ? maxSize : fileSize;
    if (size == 0)
        return Fail(ERROR_FILE_INVALID, static_cast<HANDLE>(nullptr));
    // The duplicate lets the mapping outlive the handle of the file it was made from.
    const int fd = ::fcntl(object->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return FailFromErrno(errno, static_cast<HANDLE>(nullptr));
    return RegisterKernelObject(new MappingObject(fd, size));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size)
{
    MappingObject* object = KernelObjectOf<MappingObject>(mapping);
    if (!object)
        return nullptr;
    if (access != FILE_MAP_READ)
        return Fail(ERROR_NOT_SUPPORTED, static_cast<LPVOID>(nullptr));
    const unsigned long long offset = (static_cast<unsigned long long>(offsetHigh) << 32) | offsetLow;
    if (offset % kAllocationGranularity)
        return Fail(ERROR_MAPPED_ALIGNMENT, static_cast<LPVOID>(nullptr));
    // The offset is compared first, so the subtraction cannot wrap, and offset plus size is never
    // formed, as that sum could overflow. With 100000 bytes and offset 65536, at most 34464 bytes
    // can be mapped.
    if (offset >= object->size || size > object->size - offset)
        return Fail(ERROR_ACCESS_DENIED, static_cast<LPVOID>(nullptr));
    // A size of 0 maps everything from the offset to the end of the mapping.
    const size_t length = size ? size : static_cast<size_t>(object->size - offset);
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, object->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED)
        return FailFromErrno(errno, static_cast<LPVOID>(nullptr));
    Views& views = TheViews();
    std::lock_guard<std::mutex> guard(views.lock);
    views.lengths[view] = length;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID address)
{
    Views& views = TheViews();
    size_t length = 0;
    {
        std::lock_guard<std::mutex> guard(views.lock);
        auto it = views.lengths.find(address);
        if (it == views.lengths.end())
            return Fail(ERROR_INVALID_ADDRESS, FALSE);
        length = it->second;
        // The record goes before the memory is released. Once munmap returns, another thread may
        // be given the same address, and erasing afterwards would remove the entry of its new
        // view.
        views.lengths.erase(it);
    }
    ::munmap(const_cast<void*>(address), length);
    return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info)
        return;
    *info = SYSTEM_INFO();
    info->wProcessorArchitecture = 9;   // x64
    info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFFFFFEFFFFull));
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
    // Shifting by 64 or more is undefined, so that case takes the full mask. Otherwise the lowest
    // bits are set, one per processor: 8 processors give 0xFF.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0)
                                                                    : (DWORD_PTR(1) << info->dwNumberOfProcessors) - 1;
    info->dwProcessorType = 8664;
    info->dwAllocationGranularity = kAllocationGranularity;
    info->wProcessorLevel = 6;
}
