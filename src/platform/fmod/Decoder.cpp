// Picks the decoder by the file's first bytes.
#include "FmodInternal.h"

#include <cstring>

namespace Fsound
{
    // Opens by name and passes the reader on to the overload below. A file that cannot be opened
    // gives null without an error being set here.
    std::unique_ptr<Decoder> OpenDecoder(const char* name)
    {
        if (!TheSystem().initialised)
        {
            FSOUND_SetLastError(FMOD_ERR_UNINITIALIZED);
            return nullptr;
        }
        std::unique_ptr<FileReader> file = FileReader::Open(name);
        return file ? OpenDecoder(std::move(file)) : nullptr;
    }

    // Reads four bytes to choose the decoder, then rewinds so that it starts from the beginning. A
    // file shorter than that, or without one of the three marks, goes to OpenMpg123Decoder.
    std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<FileReader> file)
    {
        char magic[4] = {};
        const size_t got = file->Read(magic, sizeof magic);
        file->Seek(0, 0);
        const bool container = got == 4 && (std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "OggS", 4) == 0 ||
                                            std::memcmp(magic, "FORM", 4) == 0);
        std::unique_ptr<Decoder> decoder = container ? OpenSndfileDecoder(file) : OpenMpg123Decoder(file);
        if (!decoder)
            FSOUND_SetLastError(FMOD_ERR_FILE_FORMAT);
        return decoder;
    }
}
