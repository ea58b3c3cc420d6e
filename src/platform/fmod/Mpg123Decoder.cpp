// MP3 through libmpg123, reading through the file callbacks.
#include "FmodInternal.h"

#include <mpg123.h>

namespace Fsound
{
    namespace
    {
        // The user pointer is the FileReader handed to mpg123_open_handle; a result of 0 tells the
        // library that the input has ended.
        mpg123_ssize_t ReadBytes(void* user, void* buffer, size_t size)
        {
            return mpg123_ssize_t(static_cast<FileReader*>(user)->Read(buffer, size));
        }

        // Follows the lseek contract: whence becomes the reader's 0, 1 or 2, and the resulting
        // absolute position is read back and returned.
        off_t SeekTo(void* user, off_t offset, int whence)
        {
            FileReader* file = static_cast<FileReader*>(user);
            file->Seek(long(offset), whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0);
            return off_t(file->Tell());
        }

        class Mpg123Decoder : public Decoder
        {
        public:
            Mpg123Decoder(std::unique_ptr<FileReader> file, mpg123_handle* mh, long rate, int channels)
                : m_file(std::move(file)), m_mh(mh)
            {
                m_rate = int(rate);
                m_channels = channels;
            }

            ~Mpg123Decoder() override
            {
                // The handle reads through a raw pointer to m_file, so it is closed in the
                // destructor body, while that member still exists.
                mpg123_close(m_mh);
                mpg123_delete(m_mh);
            }

            // Counts in bytes, as mpg123_read does, and returns whole frames. A stereo frame is 4
            // bytes, so 100 frames ask for 400; if decoding ends after 240, the result is 60.
            size_t Read(int16_t* out, size_t frames) override
            {
                const size_t frameBytes = sizeof(int16_t) * size_t(m_channels);
                unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
                size_t filled = 0;
                while (filled < frames * frameBytes)
                {
                    size_t done = 0;
                    const int result = mpg123_read(m_mh, bytes + filled, frames * frameBytes - filled, &done);
                    filled += done;
                    // A format notice can come without any bytes, so it is tested before done ==
                    // 0, which would take it for the end.
                    if (result == MPG123_NEW_FORMAT)
                        continue;
                    if (result != MPG123_OK || done == 0)
                        break;
                }
                return filled / frameBytes;
            }

            bool Rewind() override { return mpg123_seek(m_mh, 0, SEEK_SET) >= 0; }

        private:
            std::unique_ptr<FileReader> m_file;
            mpg123_handle* m_mh;
        };

        struct Library
        {
            Library() { mpg123_init(); }
        };
    }

    std::unique_ptr<Decoder> OpenMpg123Decoder(std::unique_ptr<FileReader>& file)
    {
        // A function-local static runs mpg123_init once, before the first handle is made.
        static Library library;
        mpg123_handle* mh = mpg123_new(nullptr, nullptr);
        if (!mh)
            return nullptr;
        long rate = 0;
        int channels = 0, encoding = 0;
        // Every rate the file may have, as signed 16-bit.
        mpg123_format_none(mh);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The callbacks must be in place before the open, and mpg123_getformat needs an open
        // stream to find the rate and channels.
        const bool ok = mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0) == MPG123_OK &&
                        mpg123_replace_reader_handle(mh, ReadBytes, SeekTo, nullptr) == MPG123_OK &&
                        mpg123_open_handle(mh, file.get()) == MPG123_OK &&
                        mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && rate > 0 && channels > 0 &&
                        encoding == MPG123_ENC_SIGNED_16;
        if (!ok)
        {
            mpg123_close(mh);
            mpg123_delete(mh);
            return nullptr;
        }
        // Ownership moves only here; after a failure above, the caller's pointer still holds the
        // reader.
        return std::make_unique<Mpg123Decoder>(std::move(file), mh, rate, channels);
    }
}
