/*
 * Feeds small image files, built in memory, to the decoder and checks the pixels it returns or the
 * reason it gives for refusing them. Helpers write a valid header or container, and each test then
 * appends pixel data, cuts the bytes short or makes a length field lie. Damaged input goes through
 * Decode and, in many of the tests, also through ReadInfo, which must refuse it in the same way
 * without producing pixels. Decoded pixels are compared as 0xAARRGGBB values, row by row from the
 * top left. The last two tests call HalfSize and Resample directly on pixel arrays.
 */
#include "d3dx/ImageDecode.h"

#include <gtest/gtest.h>

#include "BmpWriter.h"

#include <cstring>

using namespace ImageDecode;

namespace
{
    // Both writers store the low byte first, as DDS and TGA fields need: Put32 of 0x80112233
    // appends 33 22 11 80. PNG and JPEG lengths are big-endian and are written separately below.
    void Put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(x & 255); v.push_back(x >> 8); }
    void Put32(std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 255); }

    // Returns the 4-byte magic and the 124-byte header, 128 bytes in all, with no pixel data, so a
    // caller that wants a decodable file must append it. The r, g, b and a masks say which bits of
    // a pixel hold each channel and matter only for uncompressed formats; the DXT callers pass
    // zeros.
    std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t pfFlags, uint32_t fourCC, uint32_t bits,
                                   uint32_t r, uint32_t g, uint32_t b, uint32_t a)
    {
        std::vector<uint8_t> v = {'D', 'D', 'S', ' '};
        Put32(v, 124);
        Put32(v, 0x1007);
        // Height comes before width in the file, the reverse of the parameter order.
        Put32(v, height);
        Put32(v, width);
        for (int i = 0; i < 3; ++i)
            Put32(v, 0);
        for (int i = 0; i < 11; ++i)
            Put32(v, 0);
        Put32(v, 32);
        Put32(v, pfFlags);
        Put32(v, fourCC);
        Put32(v, bits);
        Put32(v, r);
        Put32(v, g);
        Put32(v, b);
        Put32(v, a);
        for (int i = 0; i < 5; ++i)
            Put32(v, 0);
        return v;
    }
}

TEST(ImageDecode, BmpRowsComeOutTopToBottomOpaque)
{
    // Red depends on x and green on y, so a flipped or mirrored result gives different values.
    // Pixel (1, 1) is red 80 and green 200, which is 0xFF50C807 once alpha is filled in, and it
    // sits at index 3 + 1 in a picture 3 wide.
    const auto bmp = TestSupport::MakeBmp(3, 2, [](int x, int y) { return static_cast<uint32_t>((x * 80) << 16 | (y * 200) << 8 | 7); });
    Image image;
    std::string error;
    ASSERT_TRUE(Decode(bmp.data(), bmp.size(), image, error)) << error;
    EXPECT_EQ(image.info.format, FileFormat::Bmp);
    EXPECT_EQ(image.info.width, 3);
    EXPECT_EQ(image.info.height, 2);
    EXPECT_EQ(image.pixels[0], 0xFF000007u);
    EXPECT_EQ(image.pixels[2], 0xFFA00007u);
    EXPECT_EQ(image.pixels[3 + 1], 0xFF50C807u);
}

TEST(ImageDecode, UncompressedAndDxtDds)
{
    auto dds = DdsHeader(2, 1, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    // The masks match the 0xAARRGGBB layout of the result, so both pixels must come back
    // unchanged, including the half-transparent alpha 0x80.
    Put32(dds, 0x80112233);
    Put32(dds, 0xFFFFFFFF);
    Image image;
    std::string error;
    ASSERT_TRUE(Decode(dds.data(), dds.size(), image, error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x80112233u, 0xFFFFFFFFu}));
    EXPECT_TRUE(image.info.hasAlpha);

    // One DXT1 block: colour 0 pure red, colour 1 pure blue, every texel index 1 but the first.
    auto dxt = DdsHeader(4, 4, 0x4, 'D' | 'X' << 8 | 'T' << 16 | '1' << 24, 0, 0, 0, 0, 0);
    // The first colour is numerically greater than the second, which selects the DXT1 mode of four
    // opaque colours. With the two the other way round, index 3 would mean transparent black.
    Put16(dxt, 0xF800);
    Put16(dxt, 0x001F);
    // Each texel takes two bits, the first texel in the lowest ones. The final hex digit 4 is
    // binary 0100: texel 0 has index 0 (red) and texel 1 has index 1 (blue).
    Put32(dxt, 0x55555554);
    ASSERT_TRUE(Decode(dxt.data(), dxt.size(), image, error)) << error;
    EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(image.pixels[15], 0xFF0000FFu);
}

TEST(ImageDecode, BadFilesAreRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Both DDS cases are bare headers. The 64 x 64 one would need 16384 bytes of pixels, and the
    // other claims a width of 1048576.
    auto truncatedDds = DdsHeader(64, 64, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    auto hugeDds = DdsHeader(1u << 20, 4, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    auto bmp = TestSupport::MakeBmp(8, 8, [](int, int) { return 0u; });
    // 60 bytes in total, headers included, is less than one byte for each of the 64 pixels.
    bmp.resize(60);
    // An uncompressed 4 x 4 32-bit TGA that stops after its header.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 8};
    // Leaves 22 zero bytes behind the 18-byte header, where 4 x 4 pixels of 4 bytes need 64.
    tga.resize(40);
    // A PNG whose only image data chunk is empty (the decoder copies its zero bytes to a buffer
    // not made yet). Chunk checksums are not checked.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends one chunk: big-endian length, four-letter type, data, then four zero bytes in place
    // of the checksum.
    const auto chunk = [&png](const char* type, std::vector<uint8_t> data) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(uint8_t(data.size() >> shift));
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        png.insert(png.end(), 4, 0);
    };
    chunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 4, 8, 6, 0, 0, 0});
    chunk("IDAT", {});
    chunk("IEND", {});
    const Case cases[] = {
        {"empty", {}},
        {"PNG with an empty image data chunk", png},
        {"truncated TGA", tga},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated DDS", truncatedDds},
        {"huge DDS", hugeDds},
        {"truncated BMP", bmp},
    };
    for (const Case& c : cases)
    {
        // A fresh image and error for each case, so a message left by an earlier case cannot
        // satisfy the check for a reason.
        Image image;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size(), image, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

namespace
{
    // A run-length TGA header of 24-bit pixels.
    std::vector<uint8_t> RunLengthTga(uint16_t width, uint16_t height)
    {
        std::vector<uint8_t> v = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        Put16(v, width);
        Put16(v, height);
        v.push_back(24);
        v.push_back(0x20);   // rows top to bottom
        return v;
    }
}

TEST(ImageDecode, RunLengthTgaMustHoldEveryPixel)
{
    // 4 x 2: a run of five red pixels, then three literal ones.
    auto tga = RunLengthTga(4, 2);
    // A packet's top bit marks a run and its low seven bits hold the pixel count less one: 0x84 is
    // a run of 5, 0x02 is 3 literal pixels. Pixels are stored blue, green, red, so 0, 0, 255 is
    // red and 1, 2, 3 becomes 0xFF030201. The run also crosses from the first row of 4 into the
    // second.
    const std::vector<uint8_t> packets = {0x84, 0, 0, 255, 0x02, 255, 0, 0, 0, 255, 0, 1, 2, 3};
    tga.insert(tga.end(), packets.begin(), packets.end());
    Image image;
    std::string error;
    ASSERT_TRUE(Decode(tga.data(), tga.size(), image, error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u,
                                                   0xFF0000FFu, 0xFF00FF00u, 0xFF030201u}));

    // The cuts are measured on the 32-byte file above: 3 bytes are one pixel, 10 are the literal
    // packet with its count byte, and the first 19 are the header plus the run's count byte. In
    // the huge case 0xFF yields only 128 of the 16777216 pixels.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // 23 bytes that would decode to 4096 x 4096 pixels.
        {"one run for a huge picture", [] { auto v = RunLengthTga(4096, 4096); v.insert(v.end(), {0xFF, 1, 2, 3, 0}); return v; }()},
        {"the last literal pixel missing", std::vector<uint8_t>(tga.begin(), tga.end() - 3)},
        {"the last packet missing", std::vector<uint8_t>(tga.begin(), tga.end() - 10)},
        {"a run's pixel cut", std::vector<uint8_t>(tga.begin(), tga.begin() + 19)},
    };
    for (const Case& c : cases)
    {
        Info info;
        EXPECT_FALSE(ReadInfo(c.bytes.data(), c.bytes.size(), info, error)) << c.what;
        EXPECT_EQ(error, "TGA file is truncated") << c.what;
        EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size(), image, error)) << c.what;
        // The image still holds the eight pixels decoded above when the first case runs, so this
        // also checks that a failed Decode empties its output.
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
}

TEST(ImageDecode, JpegHuffmanTablesOfMoreThan256CodesAreRefused)
{
    // A table segment: length, then per table its class and id and the code counts of lengths
    // 1 to 16 (the code values follow as zeros).
    const auto table = [](std::vector<uint8_t> counts) {
        std::vector<uint8_t> t = {0x00};
        counts.resize(16, 0);
        t.insert(t.end(), counts.begin(), counts.end());
        unsigned codes = 0;
        for (uint8_t c : counts)
            codes += c;
        t.resize(t.size() + codes, 0);
        return t;
    };
    const auto segment = [](std::vector<std::vector<uint8_t>> tables) {
        std::vector<uint8_t> body;
        for (const auto& t : tables)
            body.insert(body.end(), t.begin(), t.end());
        // The big-endian length counts its own two bytes but not the marker. A table of 257 codes
        // is 274 bytes, so the length is 276, written 0x01 0x14.
        std::vector<uint8_t> s = {0xFF, 0xC4, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
        s.insert(s.end(), body.begin(), body.end());
        return s;
    };
    const auto jpeg = [](std::vector<std::vector<uint8_t>> pieces) {
        std::vector<uint8_t> f = {0xFF, 0xD8};
        for (const auto& piece : pieces)
            f.insert(f.end(), piece.begin(), piece.end());
        return f;
    };
    // A count is one byte and cannot exceed 255, so passing 256 codes takes two lengths: 2 + 255 =
    // 257.
    const std::vector<uint8_t> tooMany = [] {
        std::vector<uint8_t> counts(16, 0);
        counts[14] = 2, counts[15] = 255;
        return counts;
    }();
    // A scan header of the minimum length 2, then scan data that ends in FF 00, the escaped form
    // of a data byte FF and not a marker.
    const std::vector<uint8_t> junk = {0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0x00};
    // No case can decode, since none has a frame, so refused tells whether the Huffman table must
    // be the reason given. The 256-code case sits exactly on the limit and must fail with some
    // other message.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool refused;
    } cases[] = {
        {"257 codes in the first table", jpeg({segment({table(tooMany)})}), true},
        {"257 codes in the second table of a segment", jpeg({segment({table({1, 2}), table(tooMany)})}), true},
        // The library may look for a table anywhere behind a scan's data.
        {"257 codes behind a scan", jpeg({junk, segment({table(tooMany)})}), true},
        {"the segment cut short", jpeg({{0xFF, 0xC4, 0x00, 0x13, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 255}}), true},
        {"256 codes", jpeg({segment({table({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255})})}), false},
    };
    for (const Case& c : cases)
    {
        Info info;
        Image image;
        std::string infoError, decodeError;
        EXPECT_FALSE(ReadInfo(c.bytes.data(), c.bytes.size(), info, infoError)) << c.what;
        EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size(), image, decodeError)) << c.what;   // no frame in any
        EXPECT_EQ(infoError == "JPEG file has a bad Huffman table", c.refused) << c.what << ": " << infoError;
        EXPECT_EQ(decodeError == "JPEG file has a bad Huffman table", c.refused) << c.what << ": " << decodeError;
    }
}

TEST(ImageDecode, JpegScanWithAnUndefinedTableDecodesTheSameWhateverWasDecodedBefore)
{
    // A progressive 8 x 8 grey JPEG: a DC scan with the one table the file defines, then an AC
    // scan naming AC table 1, which only the second file defines (one code, "0": a coefficient of
    // one bit).
    const auto jpeg = [](bool defineAcTable) {
        // A quantisation table of 64 ones follows, so coefficients are not scaled; its length 0x43
        // is 2 + 1 + 64.
        std::vector<uint8_t> f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
        f.resize(f.size() + 64, 1);
        const std::vector<uint8_t> start = {
            0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,   // frame
            0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,   // DC table 0
            0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};          // DC scan
        const std::vector<uint8_t> acTable = {0xFF, 0xC4, 0x00, 0x14, 0x11, 1, 0, 0, 0, 0, 0, 0, 0,
                                              0,    0,    0,    0,    0,    0, 0, 0, 0x01};
        // The two files differ only in the table segment inserted before this scan, which covers
        // coefficients 1 to 63.
        const std::vector<uint8_t> acScan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x01, 0x01, 0x3F, 0x00};
        f.insert(f.end(), start.begin(), start.end());
        if (defineAcTable)
            f.insert(f.end(), acTable.begin(), acTable.end());
        f.insert(f.end(), acScan.begin(), acScan.end());
        // With the table, each coefficient takes two zero bits: the code "0", then a value bit 0
        // that means -1. All 63 need 126 bits, and 24 bytes give 192.
        f.resize(f.size() + 24, 0x00);   // its data: every coefficient -1 with the table
        f.push_back(0xFF), f.push_back(0xD9);
        return f;
    };
    // The order of the three decodes matters. The file with the table runs between two decodes of
    // the one without it, so a table left over from the middle decode would alter the third
    // picture.
    const std::vector<uint8_t> undefined = jpeg(false), defined = jpeg(true);
    Image first, other, again;
    std::string error;
    ASSERT_TRUE(Decode(undefined.data(), undefined.size(), first, error)) << error;
    ASSERT_TRUE(Decode(defined.data(), defined.size(), other, error)) << error;
    EXPECT_NE(other.pixels, first.pixels);   // the table does change the picture
    ASSERT_TRUE(Decode(undefined.data(), undefined.size(), again, error)) << error;
    EXPECT_EQ(again.pixels, first.pixels);
}

TEST(ImageDecode, DdsSizesAreCheckedAgainstTheFileFirst)
{
    // Headers alone, promising 16384 x 16384 pixels in each format.
    const uint32_t dxt1 = 'D' | 'X' << 8 | 'T' << 16 | '1' << 24, dxt5 = 'D' | 'X' << 8 | 'T' << 16 | '5' << 24;
    // The smallest of these, DXT1 at 8 bytes per 4 x 4 block, would need 128 MiB, and the 32-bit
    // one 1 GiB. The size has to be compared with the file's length before memory is set aside for
    // pixels.
    const std::vector<uint8_t> headers[] = {
        DdsHeader(16384, 16384, 0x4, dxt1, 0, 0, 0, 0, 0),
        DdsHeader(16384, 16384, 0x4, dxt5, 0, 0, 0, 0, 0),
        DdsHeader(16384, 16384, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
        DdsHeader(16384, 16384, 0x20000, 0, 8, 0xFF, 0, 0, 0),
    };
    for (const auto& header : headers)
    {
        Info info;
        Image image;
        std::string error;
        EXPECT_FALSE(ReadInfo(header.data(), header.size(), info, error));
        EXPECT_EQ(error, "DDS file is truncated");
        EXPECT_FALSE(Decode(header.data(), header.size(), image, error));
        EXPECT_EQ(error, "DDS file is truncated");
        EXPECT_TRUE(image.pixels.empty());
    }
    // One block short of a 8 x 4 DXT1 picture.
    auto dds = DdsHeader(8, 4, 0x4, dxt1, 0, 0, 0, 0, 0);
    // 8 x 4 pixels are two blocks of 8 bytes. One block must be refused and exactly two accepted,
    // which pins the limit from both sides.
    dds.resize(dds.size() + 8);
    Info info;
    std::string error;
    EXPECT_FALSE(ReadInfo(dds.data(), dds.size(), info, error));
    dds.resize(dds.size() + 8);
    EXPECT_TRUE(ReadInfo(dds.data(), dds.size(), info, error)) << error;
}

namespace
{
    // A PNG of chunks; checksums are not checked.
    struct PngWriter
    {
        std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

        // Takes the length apart from the data so that a test can write one that does not match;
        // the overload below passes the true size.
        void Chunk(const char* type, const std::vector<uint8_t>& data, uint32_t length)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(uint8_t(length >> shift));
            bytes.insert(bytes.end(), type, type + 4);
            bytes.insert(bytes.end(), data.begin(), data.end());
            bytes.insert(bytes.end(), 4, 0);
        }
        void Chunk(const char* type, const std::vector<uint8_t>& data) { Chunk(type, data, uint32_t(data.size())); }
    };

    // The image data of one RGBA pixel: a zlib stream of one stored block holding the row.
    std::vector<uint8_t> OnePixelData(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        const std::vector<uint8_t> row = {0, r, g, b, a};
        // The zlib header, a final stored block, its length 5 and the complement of that length,
        // 0xFFFA, both low byte first. The length fits the row of one filter byte (0, no filter)
        // and four channels, so it must change if the row does.
        std::vector<uint8_t> z = {0x78, 0x01, 0x01, 5, 0, 0xFA, 0xFF};
        z.insert(z.end(), row.begin(), row.end());
        // Adler-32 of the uncompressed row, stored big-endian. For 0x11, 0x22, 0x33, 0x44 the sums
        // end at s1 = 171 and s2 = 345, giving 0x015900AB.
        uint32_t s1 = 1, s2 = 0;
        for (uint8_t v : row)
            s1 = (s1 + v) % 65521, s2 = (s2 + s1) % 65521;
        const uint32_t adler = s2 << 16 | s1;
        for (int shift = 24; shift >= 0; shift -= 8)
            z.push_back(uint8_t(adler >> shift));
        return z;
    }

    // Width 1, height 1, 8 bits per channel, colour type 6 (RGBA).
    const std::vector<uint8_t> kOnePixelHeader = {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0};
}

TEST(ImageDecode, PngChunksMustLieInsideTheFile)
{
    PngWriter whole;
    whole.Chunk("IHDR", kOnePixelHeader);
    whole.Chunk("IDAT", OnePixelData(0x11, 0x22, 0x33, 0x44));
    whole.Chunk("IEND", {});

    // 89 bytes whose image data chunk claims almost 2 GiB.
    PngWriter huge;
    huge.Chunk("IHDR", kOnePixelHeader);
    huge.Chunk("IDAT", std::vector<uint8_t>(44, 0), 0x7FFFFFF0u);
    ASSERT_EQ(huge.bytes.size(), 89u);

    // The image data chunk's length one byte past what the file holds after its header.
    auto oneByteLong = whole.bytes;
    // The signature and header chunk take 33 bytes, and offset 33 + 3 is the low byte of the next
    // chunk's length. The whole file has 73 bytes, so this writes 29 instead of 16: data from
    // offset 41 plus the 4-byte checksum would end at 74.
    oneByteLong[33 + 3] = uint8_t(whole.bytes.size() - (33 + 8) - 4 + 1);
    auto noEnd = whole.bytes;
    // Removes exactly the empty end chunk: length, type and checksum, 4 bytes each. The chunks
    // that remain are complete, yet the file must still be refused.
    noEnd.resize(noEnd.size() - 12);
    auto cutInTheData = whole.bytes;
    // Keeps 6 of the 16 image data bytes.
    cutInTheData.resize(33 + 8 + 6);
    auto trailing = whole.bytes;
    trailing.insert(trailing.end(), {1, 2, 3});

    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"whole", whole.bytes, true},
        {"bytes after the end chunk", trailing, true},
        {"a chunk length of almost 2 GiB", huge.bytes, false},
        {"a chunk one byte longer than the file", oneByteLong, false},
        {"cut inside the image data", cutInTheData, false},
        {"no end chunk", noEnd, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Info info;
        Image image;
        std::string error;
        // ReadInfo has to agree with Decode even though the header chunk is intact in every case,
        // so reading the size alone is not enough: it must follow the chunks to the end one.
        EXPECT_EQ(ReadInfo(c.bytes.data(), c.bytes.size(), info, error), c.decodes) << error;
        EXPECT_EQ(Decode(c.bytes.data(), c.bytes.size(), image, error), c.decodes) << error;
        if (c.decodes)
            EXPECT_EQ(image.pixels, std::vector<uint32_t>{0x44112233u});
        else
            EXPECT_EQ(error, "PNG file is truncated");
    }
}

TEST(ImageDecode, ResampleToTheSameSizeHandsThePixelsBack)
{
    std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
    // Taken before the move, since the vector gives up its buffer there. An equal address
    // afterwards shows that the pixels were passed through and not copied.
    const uint32_t* storage = pixels.data();
    const std::vector<uint32_t> same = Resample(std::move(pixels), 3, 2, 3, 2);
    EXPECT_EQ(same.data(), storage);
    EXPECT_EQ(same, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ImageDecode, HalfSizeAveragesAndResampleKeepsFlatColour)
{
    const std::vector<uint32_t> pixels = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    const auto half = HalfSize(pixels, 2, 2);
    ASSERT_EQ(half.size(), 1u);
    // Each colour channel is 255 in one pixel of four: 255 / 4 = 63.75, which must round to 64
    // (0x40) and not be cut to 63. Alpha is 255 in all four and stays 255.
    EXPECT_EQ(half[0], 0xFF404040u);

    const std::vector<uint32_t> flat(6, 0x80336699u);
    // Neither 3 to 7 nor 2 to 5 is a whole factor, so samples fall between source pixels. Blending
    // equal colours must still give exactly that colour, alpha included, at the edges too.
    const auto bigger = Resample(flat, 3, 2, 7, 5);
    ASSERT_EQ(bigger.size(), 35u);
    for (uint32_t v : bigger)
        EXPECT_EQ(v, 0x80336699u);
}
