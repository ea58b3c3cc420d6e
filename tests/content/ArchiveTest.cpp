/*
 * Checks the built archive data.qjv by unpacking it in memory and comparing its entries with the
 * expected names, with the loose files beside it and with what a real MP3 decoder makes of the
 * music. Each test reads the archive afresh, so the bytes one test damages never reach another.
 * The music goes from ReadZip through FindEntry to DecodeMp3, which relies on the mpg123
 * environment registered here.
 */
#include "ContentFiles.h"

#include <mpg123.h>

#include <algorithm>

using namespace ContentFiles;

namespace
{
    const char* kMusic = "Music/metal madness mix.mp3";

    // A frame is one sample for each channel, and peak is the largest absolute sample value.
    struct Decoded
    {
        long rate = 0;
        int channels = 0;
        size_t frames = 0;
        int peak = 0;
    };

    // Decodes a whole MP3 held in memory to 16-bit samples.
    Decoded DecodeMp3(const Bytes& mp3)
    {
        // The destructor frees the decoder on every way out, including the throws below.
        struct Handle
        {
            mpg123_handle* h = nullptr;
            ~Handle()
            {
                if (h)
                    mpg123_delete(h);
            }
        } handle;
        int err = 0;
        handle.h = mpg123_new(nullptr, &err);
        // Clearing the formats first leaves signed 16-bit at 44100 Hz as the only output, which
        // the int16_t reading in take depends on.
        if (!handle.h || mpg123_format_none(handle.h) != MPG123_OK ||
            mpg123_format(handle.h, 44100, MPG123_STEREO | MPG123_MONO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
            mpg123_open_feed(handle.h) != MPG123_OK)
            throw std::runtime_error("mpg123 set-up failed");
        Decoded d;
        std::vector<unsigned char> out(1 << 16);
        size_t done = 0;
        // The whole file is fed here. Later calls pass no input and only drain the decoder, at
        // most 65536 bytes at a time.
        int rc = mpg123_decode(handle.h, mp3.data(), mp3.size(), out.data(), out.size(), &done);
        size_t bytes = 0;
        auto take = [&](size_t n) {
            bytes += n;
            const int16_t* s = reinterpret_cast<const int16_t*>(out.data());
            // Widening to int before abs lets -32768 become 32768.
            for (size_t i = 0; i < n / 2; ++i)
                d.peak = std::max(d.peak, std::abs(int(s[i])));
        };
        while (true)
        {
            if (rc == MPG123_NEW_FORMAT)
            {
                int encoding = 0;
                mpg123_getformat(handle.h, &d.rate, &d.channels, &encoding);
            }
            else if (rc == MPG123_ERR)
                throw std::runtime_error(std::string("mpg123: ") + mpg123_strerror(handle.h));
            take(done);
            // With all input already fed, a request for more means the end. The last block has
            // been counted by take just above.
            if (rc == MPG123_NEED_MORE || rc == MPG123_DONE)
                break;
            rc = mpg123_decode(handle.h, nullptr, 0, out.data(), out.size(), &done);
        }
        if (d.channels == 0)
            throw std::runtime_error("no MP3 frames found");
        // Two bytes per sample: 400 bytes of stereo are 100 frames.
        d.frames = bytes / (2 * size_t(d.channels));
        return d;
    }

    class Mpg123Library : public ::testing::Environment
    {
    public:
        void SetUp() override { mpg123_init(); }
        void TearDown() override { mpg123_exit(); }
    };
    // Registered during static initialisation, so the library is ready before the first test.
    // Googletest owns and deletes the object.
    const auto* const kMpg123 = ::testing::AddGlobalTestEnvironment(new Mpg123Library);
}

TEST(Archive, ListsWhatItShould)
{
    REQUIRE_CONTENT();
    std::vector<ZipEntry> entries;
    ASSERT_NO_THROW(entries = ReadZip(ReadData("data.qjv")));
    std::set<std::string> files, folders;
    for (const ZipEntry& e : entries)
        (e.name.back() == '/' ? folders : files).insert(e.name);
    EXPECT_TRUE(files.count(kMusic));
    EXPECT_TRUE(files.count("pics/titlescreen.png"));
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& n) { return n.rfind("Sounds/", 0) == 0; }),
              22);
    for (const char* model : {"models/column.x", "models/column.tga", "models/column_local.tga"})
        EXPECT_TRUE(files.count(model)) << model;
    // The music, the title screen, 22 sounds and 3 model files make 27, so an extra file in the
    // archive fails here.
    EXPECT_EQ(files.size(), 27u);
    for (const std::string& f : folders)
        EXPECT_EQ(FindEntry(entries, f)->data.size(), 0u) << f;
}

TEST(Archive, MusicIsOnlyPackedAndDecodes)
{
    REQUIRE_CONTENT();
    EXPECT_FALSE(std::filesystem::exists(DataDir() / kMusic)) << "the music must come from the archive";
    std::vector<ZipEntry> entries = ReadZip(ReadData("data.qjv"));
    const ZipEntry* music = FindEntry(entries, kMusic);
    ASSERT_NE(music, nullptr);
    Decoded d;
    ASSERT_NO_THROW(d = DecodeMp3(music->data));
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_GE(double(d.frames) / double(d.rate), 30.0);
    // Rules out a track that decodes to silence or near silence.
    EXPECT_GT(d.peak, 8000);
}

TEST(Archive, LooseTitleScreenDiffersFromThePackedOne)
{
    REQUIRE_CONTENT();
    std::vector<ZipEntry> entries = ReadZip(ReadData("data.qjv"));
    const ZipEntry* packed = FindEntry(entries, "pics/titlescreen.png");
    ASSERT_NE(packed, nullptr);
    Bytes loose = ReadData("pics/titlescreen.png");
    EXPECT_NE(packed->data, loose);
    Picture a = ReadPng(packed->data), b = ReadPng(loose);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

TEST(Archive, ReaderRefusesACorruptEntry)
{
    REQUIRE_CONTENT();
    Bytes zip = ReadData("data.qjv");
    // The intact archive must read without error first, so that the later throw can only come from
    // the flipped byte.
    ASSERT_NO_THROW(ReadZip(zip));
    // Flip one byte of the first file's compressed data: inflate or the CRC check must fail.
    size_t local = 0;
    // Walks the local headers from the start, passing entries without packed data such as folders.
    // A folder with a six-letter name and no extra field moves local from 0 to 36.
    while (U32(zip, local) != 0x04034b50 || U32(zip, local + 18) == 0)
        local += 30 + U16(zip, local + 26) + U16(zip, local + 28) + U32(zip, local + 18);
    zip[local + 30 + U16(zip, local + 26) + U16(zip, local + 28) + 10] ^= 0x55;
    EXPECT_THROW(ReadZip(zip), std::runtime_error);
}
