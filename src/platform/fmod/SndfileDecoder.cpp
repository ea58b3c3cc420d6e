// WAV and the other containers libsndfile reads, through its virtual I/O over the file callbacks.
#include "FmodInternal.h"

#include <sndfile.h>

namespace Fsound
{
    namespace
    {
        sf_count_t GetLength(void* user) { return static_cast<FileReader*>(user)->Size(); }

        // libsndfile expects the new absolute position back, hence the Tell after the seek.
        sf_count_t SeekTo(sf_count_t offset, int whence, void* user)
        {
            FileReader* file = static_cast<FileReader*>(user);
            file->Seek(long(offset), whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0);
            return file->Tell();
        }

        sf_count_t ReadBytes(void* buffer, sf_count_t count, void* user)
        {
            return sf_count_t(static_cast<FileReader*>(user)->Read(buffer, size_t(count)));
        }

        // Fills the write slot of the callback table; the file is opened with SFM_READ, so nothing
        // is written.
        sf_count_t WriteBytes(const void*, sf_count_t, void*) { return 0; }

        sf_count_t TellAt(void* user) { return static_cast<FileReader*>(user)->Tell(); }

        SF_VIRTUAL_IO g_io = {GetLength, SeekTo, ReadBytes, WriteBytes, TellAt};

        class SndfileDecoder : public Decoder
        {
        public:
            SndfileDecoder(std::unique_ptr<FileReader> file, SNDFILE* sf, const SF_INFO& info)
                : m_file(std::move(file)), m_sf(sf)
            {
                m_channels = info.channels;
                m_rate = info.samplerate;
            }

            // sf_close runs before m_file is destroyed, so the reader outlives the SNDFILE that
            // points to it.
            ~SndfileDecoder() override { sf_close(m_sf); }

            size_t Read(int16_t* out, size_t frames) override
            {
                // The readf form counts frames, not samples: 100 stereo frames put 200 values in
                // out. libsndfile converts other sample formats to 16 bits.
                const sf_count_t n = sf_readf_short(m_sf, out, sf_count_t(frames));
                // Keeps a negative count from turning into a huge size_t.
                return n > 0 ? size_t(n) : 0;
            }

            bool Rewind() override { return sf_seek(m_sf, 0, SEEK_SET) == 0; }

        private:
            std::unique_ptr<FileReader> m_file;
            SNDFILE* m_sf;
        };
    }

    std::unique_ptr<Decoder> OpenSndfileDecoder(std::unique_ptr<FileReader>& file)
    {
        // libsndfile wants the format field zero when it opens for reading, unless the data is
        // raw.
        SF_INFO info = {};
        SNDFILE* sf = sf_open_virtual(&g_io, SFM_READ, &info, file.get());
        if (!sf)
            return nullptr;
        if (info.channels < 1 || info.samplerate < 1)
        {
            // Only the SNDFILE is closed; the reader stays with the caller, since it is moved only
            // on success.
            sf_close(sf);
            return nullptr;
        }
        return std::make_unique<SndfileDecoder>(std::move(file), sf, info);
    }
}
