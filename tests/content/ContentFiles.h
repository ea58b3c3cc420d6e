/*
 * Loads files from the build's Data directory and parses pictures, fonts and zip archives from
 * bytes in memory. ReadData turns a relative path into Bytes, and a format reader checks the
 * layout and returns a small value. Input that a reader's check rejects ends in
 * std::runtime_error, which a test sees as a failure. Header fields are fetched through U16, U32
 * and U32BE, which check the bounds first. Entries from ReadZip carry plain Bytes, so the same
 * readers serve packed and loose files.
 */
#pragma once

// Independent readers of the generated content's file formats, for the content tests.

#include "WavFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

// Skips the test where the build makes no content; where it does, missing files are failures.
#define REQUIRE_CONTENT()                                                                          \
    do                                                                                             \
    {                                                                                              \
        if (!VANDREL_CONTENT_BUILT)                                                                \
            GTEST_SKIP() << "this build does not generate the content (VANDREL_CONTENT=OFF)";      \
    } while (0)

namespace ContentFiles
{
    using Bytes = std::vector<uint8_t>;

    inline std::filesystem::path DataDir() { return std::filesystem::path(VANDREL_BIN_DIR) / "Data"; }

    inline Bytes ReadAll(const std::filesystem::path& path)
    {
        // Binary mode and stream buffer iterators keep every byte, white space and line ends
        // included. An empty file gives an empty vector, not an error.
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot open " + path.string());
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    inline Bytes ReadData(const std::string& relative) { return ReadAll(DataDir() / relative); }

    // Low byte first: the bytes 34 12 in hex read as 0x1234.
    inline uint16_t U16(const Bytes& b, size_t at)
    {
        if (at + 2 > b.size())
            throw std::runtime_error("read past the end");
        return uint16_t(b[at] | b[at + 1] << 8);
    }

    inline uint32_t U32(const Bytes& b, size_t at)
    {
        if (at + 4 > b.size())
            throw std::runtime_error("read past the end");
        // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more never
        // lands in the sign bit of an int.
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
               uint32_t(b[at + 3]) << 24;
    }

    // High byte first, as PNG stores its numbers: the bytes 00 00 01 00 read as 256 here, but as
    // 65536 through U32.
    inline uint32_t U32BE(const Bytes& b, size_t at)
    {
        if (at + 4 > b.size())
            throw std::runtime_error("read past the end");
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
               uint32_t(b[at + 3]);
    }

    struct Picture
    {
        unsigned width = 0, height = 0, bitsPerPixel = 0;
    };

    // BMP: uncompressed 24 or 32 bits, pixel rows padded to four bytes, all inside the file.
    inline Picture ReadBmp(const Bytes& b)
    {
        // 54 bytes cover the 14-byte file header and the 40-byte info header, so the fixed offsets
        // below lie inside the file.
        if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
            throw std::runtime_error("not a BMP file");
        if (U32(b, 2) != b.size())
            throw std::runtime_error("BMP file size field does not match");
        uint32_t offset = U32(b, 10);
        if (U32(b, 14) < 40)
            throw std::runtime_error("BMP info header too short");
        // Both are signed because a negative height is legal in a BMP and means that the rows run
        // from the top down.
        int32_t w = int32_t(U32(b, 18)), h = int32_t(U32(b, 22));
        uint16_t bpp = U16(b, 28);
        if (U16(b, 26) != 1 || U32(b, 30) != 0 || (bpp != 24 && bpp != 32))
            throw std::runtime_error("BMP is not uncompressed 24/32-bit");
        if (w <= 0 || h == 0)
            throw std::runtime_error("BMP has no pixels");
        // Rounds a row up to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes, and (9 +
        // 3) / 4 * 4 gives 12.
        uint64_t rowBytes = (uint64_t(w) * bpp / 8 + 3) / 4 * 4;
        // Widening before the negation keeps the lowest 32-bit value from overflowing.
        uint64_t height = uint64_t(h < 0 ? -int64_t(h) : h);
        if (offset + rowBytes * height > b.size())
            throw std::runtime_error("BMP pixels run past the end of the file");
        return {unsigned(w), unsigned(height), bpp};
    }

    // TGA: uncompressed true colour, 24 or 32 bits, the pixels fill the file.
    inline Picture ReadTga(const Bytes& b)
    {
        if (b.size() < 18)
            throw std::runtime_error("TGA header too short");
        uint8_t idLength = b[0], colourMapType = b[1], type = b[2];
        unsigned w = U16(b, 12), h = U16(b, 14), bpp = b[16];
        if (colourMapType != 0 || type != 2 || (bpp != 24 && bpp != 32))
            throw std::runtime_error("TGA is not uncompressed true colour");
        if (w == 0 || h == 0)
            throw std::runtime_error("TGA has no pixels");
        // The low four bits of the descriptor byte give the number of alpha bits.
        if (bpp == 32 && (b[17] & 0x0F) != 8)
            throw std::runtime_error("32-bit TGA without 8 alpha bits");
        // The optional id field sits between the 18-byte header and the pixels. A 2 by 2 picture
        // of 32 bits without an id must be exactly 34 bytes, so a trailing footer is refused too.
        if (18u + idLength + uint64_t(w) * h * bpp / 8 != b.size())
            throw std::runtime_error("TGA pixel data does not fill the file");
        return {w, h, bpp};
    }

    // The rectangle of a 32-bit TGA's pixels that are not wholly transparent (right and bottom
    // exclusive); empty when every pixel is.
    struct Bounds
    {
        unsigned left = 0, top = 0, right = 0, bottom = 0;
    };

    inline Bounds TgaOpaqueBounds(const Bytes& b)
    {
        // ReadTga has proved that the pixels fill the file, so the loops below index without
        // further checks.
        const Picture p = ReadTga(b);
        if (p.bitsPerPixel != 32)
            throw std::runtime_error("TGA without alpha");
        // This descriptor bit says the first stored row is the top one. Otherwise rows are stored
        // from the bottom, and in a picture 4 high stored row 0 becomes y = 3.
        const bool topDown = (b[17] & 0x20) != 0;
        const size_t pixels = 18u + b[0];
        // Starts inside out, with left and top at their maximum and right and bottom at 0, so the
        // first visible pixel sets all four sides. A lone pixel at (5, 3) gives 5, 3, 6, 4.
        Bounds found{p.width, p.height, 0, 0};
        for (unsigned row = 0; row < p.height; ++row)
            for (unsigned x = 0; x < p.width; ++x)
                if (b[pixels + (size_t(row) * p.width + x) * 4 + 3] != 0)
                {
                    const unsigned y = topDown ? row : p.height - 1 - row;
                    found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                             std::max(found.bottom, y + 1)};
                }
        // A visible pixel makes right at least 1, so 0 means none was found.
        return found.right == 0 ? Bounds{} : found;
    }

    // The pixels of a 32-bit TGA as red, green, blue and alpha, rows from the top.
    struct Pixels
    {
        unsigned width = 0, height = 0;
        Bytes rgba;
        // Points at the four bytes of one pixel and checks no range: x and y must lie inside the
        // picture. The pointer is good only while this object's rgba is alive and unchanged.
        const uint8_t* At(unsigned x, unsigned y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    };

    // Copies pixel by pixel into a new buffer, turning rows stored from the bottom the right way
    // up, so callers need not know the file's row order.
    inline Pixels TgaPixels(const Bytes& b)
    {
        const Picture p = ReadTga(b);
        if (p.bitsPerPixel != 32)
            throw std::runtime_error("TGA without alpha");
        const bool topDown = (b[17] & 0x20) != 0;
        const uint8_t* from = b.data() + 18u + b[0];
        Pixels out{p.width, p.height, Bytes(size_t(p.width) * p.height * 4)};
        for (unsigned row = 0; row < p.height; ++row)
            for (unsigned x = 0; x < p.width; ++x)
            {
                const uint8_t* bgra = from + (size_t(row) * p.width + x) * 4;
                const unsigned y = topDown ? row : p.height - 1 - row;
                uint8_t* rgba = &out.rgba[(size_t(y) * p.width + x) * 4];
                // TGA stores blue first, so red and blue change places.
                rgba[0] = bgra[2];
                rgba[1] = bgra[1];
                rgba[2] = bgra[0];
                rgba[3] = bgra[3];
            }
        return out;
    }

    // PNG: every chunk's CRC is checked and the image data inflates to exactly the filtered rows.
    inline Picture ReadPng(const Bytes& b)
    {
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (b.size() < 8 || std::memcmp(b.data(), signature, 8) != 0)
            throw std::runtime_error("not a PNG file");
        Picture pic;
        unsigned channels = 0;
        // One compressed stream may be split over several IDAT chunks, so they are joined here and
        // inflated once after the loop.
        Bytes idat;
        bool ended = false;
        for (size_t at = 8; at < b.size() && !ended;)
        {
            uint32_t length = U32BE(b, at);
            // The 12 bytes are the length, type and CRC fields of four bytes each. The sum is made
            // in 64 bits so that a huge length cannot wrap round.
            if (at + 12 + uint64_t(length) > b.size())
                throw std::runtime_error("PNG chunk runs past the end");
            std::string kind(reinterpret_cast<const char*>(&b[at + 4]), 4);
            // The CRC covers the type and the data but not the length field, hence the start at +
            // 4 and the size 4 + length.
            uint32_t crc = uint32_t(crc32(0, &b[at + 4], 4 + length));
            if (crc != U32BE(b, at + 8 + length))
                throw std::runtime_error("PNG chunk " + kind + " has a bad CRC");
            const uint8_t* data = &b[at + 8];
            if (kind == "IHDR")
            {
                Bytes h(data, data + length);
                pic.width = U32BE(h, 0);
                pic.height = U32BE(h, 4);
                // Colour type 6 is RGB with alpha and 2 is plain RGB, which sets the channel count
                // used for the row size below.
                if (h[8] != 8 || (h[9] != 6 && h[9] != 2) || h[12] != 0)
                    throw std::runtime_error("PNG is not 8-bit RGB(A) without interlacing");
                channels = h[9] == 6 ? 4 : 3;
                pic.bitsPerPixel = 8 * channels;
            }
            else if (kind == "IDAT")
                idat.insert(idat.end(), data, data + length);
            else if (kind == "IEND")
                ended = true;
            at += 12 + length;
        }
        if (!ended || !channels || pic.width == 0 || pic.height == 0)
            throw std::runtime_error("PNG lacks IHDR, pixels or IEND");
        // Every row begins with one filter byte: 2 by 2 pixels with alpha make 2 * (1 + 8) = 18
        // bytes.
        uLongf expected = uLongf(pic.height) * (1 + uLongf(pic.width) * channels);
        // The spare byte leaves room to notice a stream that is one byte too long. Without it only
        // the return code would tell.
        Bytes raw(expected + 1);
        uLongf got = raw.size();
        if (uncompress(raw.data(), &got, idat.data(), uLong(idat.size())) != Z_OK || got != expected)
            throw std::runtime_error("PNG image data does not inflate to its rows");
        return pic;
    }

    inline Picture ReadPicture(const std::string& relative)
    {
        Bytes b = ReadData(relative);
        // The comparison is case-sensitive, so ".PNG" ends in the throw below.
        std::string ext = std::filesystem::path(relative).extension().string();
        if (ext == ".bmp")
            return ReadBmp(b);
        if (ext == ".tga")
            return ReadTga(b);
        if (ext == ".png")
            return ReadPng(b);
        throw std::runtime_error("unexpected picture type " + relative);
    }

    // A ".qjvfont": its header, the rectangles of the characters 32 to 126 in the atlas (a text's
    // width is the sum of its characters' widths) and the atlas's pixels.
    struct Glyph
    {
        int32_t left, top, right, bottom;
        // The right edge is exclusive: a glyph from 10 to 17 is 7 wide.
        int Width() const { return right - left; }
    };

    struct FontFile
    {
        std::string name;
        uint32_t size = 0, lineHeight = 0, width = 0, height = 0, flags = 0;
        std::vector<Glyph> glyphs;
        // The whole file is kept because Pixel reads the atlas straight from it.
        Bytes bytes;

        // The atlas starts after a 60-byte header and 95 rectangles of 16 bytes, 60 + 1520 = 1580.
        // Only the end of the file is checked, so an x at or beyond width reads from a later row.
        uint32_t Pixel(int x, int y) const { return U32(bytes, 1580 + (size_t(y) * width + size_t(x)) * 4); }

        int Measure(const std::string& text) const
        {
            int w = 0;
            // 'A' is 65 and uses glyph 33. A character outside 32 to 126 makes at() throw
            // std::out_of_range.
            for (char c : text)
                w += glyphs.at(size_t(c - 32)).Width();
            return w;
        }
    };

    inline FontFile ReadFont(const std::string& name)
    {
        FontFile f;
        f.bytes = ReadData("fonts/" + name + ".qjvfont");
        const Bytes& b = f.bytes;
        // Eight bytes are compared, so the zero that ends the seven-letter tag must be in the file
        // too.
        if (b.size() < 1580 || std::memcmp(b.data(), "QJVFONT", 8) != 0)
            throw std::runtime_error(name + " is not a font file");
        const char* n = reinterpret_cast<const char*>(&b[8]);
        // The name field is 32 bytes and may be full with no ending zero, so the search for its
        // end is bounded.
        f.name.assign(n, strnlen(n, 32));
        f.size = U32(b, 40);
        f.lineHeight = U32(b, 44);
        f.width = U32(b, 48);
        f.height = U32(b, 52);
        f.flags = U32(b, 56);
        for (int i = 0; i < 95; ++i)
        {
            size_t at = 60 + size_t(i) * 16;
            f.glyphs.push_back({int32_t(U32(b, at)), int32_t(U32(b, at + 4)), int32_t(U32(b, at + 8)),
                                int32_t(U32(b, at + 12))});
        }
        return f;
    }

    // Finds "dir/stem.*" the way the engine completes a name without extension.
    inline std::optional<std::string> FindWithAnyExtension(const std::string& dir, const std::string& stem)
    {
        // With the error code a missing directory gives an empty range, and so nullopt, instead of
        // an exception. Directory order is unspecified, so if several files share the stem, either
        // may be returned.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(DataDir() / dir, ec))
            if (entry.is_regular_file() && entry.path().stem() == stem)
                return dir + "/" + entry.path().filename().string();
        return std::nullopt;
    }
}

namespace ContentFiles
{
    struct ZipEntry
    {
        std::string name;
        Bytes data;   // inflated
    };

    // Reads every entry of a zip archive through its central directory, inflating stored and
    // deflated entries and checking each CRC.
    inline std::vector<ZipEntry> ReadZip(const Bytes& b)
    {
        if (b.size() < 22)
            throw std::runtime_error("zip too short");
        // The end record is at least 22 bytes and may be followed by a comment of up to 65535, so
        // the search runs backwards from the last place it fits.
        size_t end = b.size() - 22;
        while (U32(b, end) != 0x06054b50)
        {
            if (end == 0 || b.size() - end > 22 + 65535)
                throw std::runtime_error("zip has no end of central directory");
            --end;
        }
        unsigned count = U16(b, end + 10);
        size_t at = U32(b, end + 16);
        std::vector<ZipEntry> entries;
        for (unsigned i = 0; i < count; ++i)
        {
            if (U32(b, at) != 0x02014b50)
                throw std::runtime_error("bad central directory record");
            unsigned method = U16(b, at + 10);
            // Sizes and CRC come from the central directory, because a local header may leave them
            // zero when the writer did not know them in advance.
            uint32_t crc = U32(b, at + 16), packed = U32(b, at + 20), size = U32(b, at + 24);
            unsigned nameLength = U16(b, at + 28), extra = U16(b, at + 30), comment = U16(b, at + 32);
            size_t local = U32(b, at + 42);
            if (at + 46 + nameLength > b.size())
                throw std::runtime_error("zip name runs past the end");
            ZipEntry e;
            e.name.assign(reinterpret_cast<const char*>(&b[at + 46]), nameLength);
            if (U32(b, local) != 0x04034b50)
                throw std::runtime_error("bad local header of " + e.name);
            // The local header's own name and extra lengths are used, since its extra field can
            // differ in length from the central one.
            size_t data = local + 30 + U16(b, local + 26) + U16(b, local + 28);
            if (data + packed > b.size())
                throw std::runtime_error(e.name + " runs past the end of the zip");
            e.data.resize(size);
            if (method == 0)
            {
                if (packed != size)
                    throw std::runtime_error(e.name + ": stored sizes differ");
                std::memcpy(e.data.data(), &b[data], size);
            }
            else if (method == 8)
            {
                // The negative window size selects raw deflate: zip entries have no zlib header or
                // checksum around the data.
                z_stream z{};
                if (inflateInit2(&z, -15) != Z_OK)
                    throw std::runtime_error("inflateInit2 failed");
                z.next_in = const_cast<Bytef*>(&b[data]);
                z.avail_in = packed;
                z.next_out = e.data.data();
                z.avail_out = size;
                // The output buffer has exactly the declared size, so one call must finish the
                // stream. Longer data misses Z_STREAM_END, and shorter data fails the size
                // comparison.
                int rc = inflate(&z, Z_FINISH);
                uLong out = z.total_out;
                // Released before the check, so the throw below leaks nothing.
                inflateEnd(&z);
                if (rc != Z_STREAM_END || out != size)
                    throw std::runtime_error(e.name + " does not inflate to its size");
            }
            else
                throw std::runtime_error(e.name + ": unexpected compression method");
            if (uint32_t(crc32(0, e.data.data(), uInt(e.data.size()))) != crc)
                throw std::runtime_error(e.name + " has a bad CRC");
            entries.push_back(std::move(e));
            // Moves to the next central record: 46 fixed bytes and three variable fields. A
            // 10-letter name with no extra or comment advances 56.
            at += 46 + nameLength + extra + comment;
        }
        return entries;
    }

    // Matches the full name exactly, case included, and returns the first hit or null. The pointer
    // refers into the caller's vector, so it is lost when that vector is changed or destroyed.
    inline const ZipEntry* FindEntry(const std::vector<ZipEntry>& entries, const std::string& name)
    {
        for (const ZipEntry& e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    using WavFiles::Wav;

    inline Wav ReadWav(const Bytes& b) { return WavFiles::ReadWav(b); }
}
