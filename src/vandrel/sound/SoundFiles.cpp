// The file callbacks through which the sound library reads every sound and music file from the
// engine's file system.
#include "sound/Sound.h"

#include "filesystem/File.h"
#include "filesystem/FileSystem.h"

#include <algorithm>

namespace Vandrel
{
    std::vector<File*> Sound::s_files;

    namespace
    {
        File* FileOf(const std::vector<File*>& files, unsigned handle)
        {
            return handle >= 1 && handle <= files.size() ? files[handle - 1] : nullptr;
        }
    }

    unsigned Sound::OpenCallback(const char* name)
    {
        size_t index = 0;
        while (index < s_files.size() && s_files[index])
            ++index;
        File* file = g_FileSystem->OpenFile(String(name));
        if (index == s_files.size())
            s_files.push_back(file);
        else
            s_files[index] = file;
        return unsigned(index + 1);
    }

    void Sound::CloseCallback(unsigned handle)
    {
        if (File* file = FileOf(s_files, handle))
        {
            delete file;
            s_files[handle - 1] = nullptr;
        }
    }

    int Sound::ReadCallback(void* buffer, int size, unsigned handle)
    {
        File* file = FileOf(s_files, handle);
        return file && size > 0 ? int(file->Read(buffer, unsigned(size))) : 0;
    }

    // The decoders seek to the end and past it; the engine's files take targets inside the file
    // only (a memory file not even the end), so a target is held to the file and the end is
    // reached by reading its last byte.
    int Sound::SeekCallback(unsigned handle, int position, signed char mode)
    {
        File* file = FileOf(s_files, handle);
        if (!file)
            return 1;
        const long long size = file->GetSize();
        long long target = position;
        if (mode == 1)
            target += file->Tell();
        else if (mode == 2)
            target += size;
        target = std::clamp(target, 0LL, size);
        if (target < size)
            file->Seek(int(target), 0);
        else if (size > 0)
        {
            char last;
            file->Seek(int(size - 1), 0);
            file->Read(&last, 1);
        }
        return 1;
    }

    int Sound::TellCallback(unsigned handle)
    {
        File* file = FileOf(s_files, handle);
        return file ? file->Tell() : -1;
    }
}
