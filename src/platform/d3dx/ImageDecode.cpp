/*
 * Turns the bytes of a picture file into 32-bit pixels, with failure reported as false plus a
 * reason string. ReadInfo guesses the format from the leading bytes, then either parses a DDS
 * header itself or checks the file's structure before stb_image sees it. Decode starts with
 * ReadInfo, so a file those checks refuse never reaches a pixel decoder. DDS goes on to the block
 * or the mask decoder according to its pixel-format flags, while the other formats are loaded as
 * RGBA and repacked. HalfSize and Resample stand apart from this path and work on pixels already
 * decoded.
 */
#include "ImageDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The picture library's memory starts zeroed: its JPEG reader decodes with the Huffman tables a
// scan names even when the file never defined them, which would otherwise be whatever the memory
// held before (out-of-range symbol indices among them).
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace ImageDecode
{
    namespace
    {
        // Largest side accepted from DDS and stb_image alike. It bounds a picture to 2^28 pixels,
        // or 1 GiB at four bytes each, before Decode allocates anything.
        const int kMaxSide = 16384;

        // Little-endian, assembled byte by byte so that p needs no alignment. The top byte is made
        // unsigned first because shifting an int of 0x80 or more by 24 would reach the sign bit.
        // The caller must have checked that four bytes are there.
        uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

        // Each test checks the size before it touches the bytes. TGA has to stay last: its test
        // looks only at plausible field values, so the formats with a real signature must have had
        // their turn. A result of Tga also promises the later checks that the 18 header bytes
        // exist.
        FileFormat Sniff(const uint8_t* p, size_t size)
        {
            if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0)
                return FileFormat::Dds;
            if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
                return FileFormat::Png;
            if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
                return FileFormat::Jpg;
            if (size >= 2 && p[0] == 'B' && p[1] == 'M')
                return FileFormat::Bmp;
            // TGA has no signature: colour-map type 0 or 1 and a known image type.
            if (size >= 18 && p[1] <= 1 && (p[2] == 1 || p[2] == 2 || p[2] == 3 || p[2] == 9 || p[2] == 10 || p[2] == 11))
                return FileFormat::Tga;
            return FileFormat::Unknown;
        }

        uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

        // True when the run-length packets of a TGA file, read as stb_image reads them, give every
        // pixel its header promises before the file ends.
        bool RunLengthTgaComplete(const uint8_t* p, size_t size)
        {
            const bool indexed = p[1] != 0;
            // The packets start after the 18-byte header, the ID field whose length is p[0] and,
            // in an indexed file, the palette.
            uint64_t pos = 18 + p[0];
            // The palette's first-entry number is skipped as a count of bytes, then come the
            // entries rounded up to whole bytes: 256 entries of 24 bits take 768 bytes, and an
            // entry of 15 bits takes 2.
            if (indexed)
                pos += Read16(p + 3) + static_cast<uint64_t>(Read16(p + 5)) * ((p[7] + 7) / 8);
            // In an indexed file a pixel is a palette index of one or two bytes; otherwise it is
            // the colour itself.
            const uint64_t pixelBytes = indexed ? (p[16] == 8 ? 1 : 2) : (p[16] + 7) / 8;
            const uint64_t pixels = static_cast<uint64_t>(Read16(p + 12)) * Read16(p + 14);
            for (uint64_t done = 0; done < pixels;)
            {
                if (pos >= size)
                    return false;
                const uint8_t packet = p[pos++];
                const uint64_t count = 1 + (packet & 127);
                // With the top bit set, one pixel value is repeated; without it, count raw pixels
                // follow. With 3-byte pixels, packet 0x83 means 4 pixels from 3 bytes and packet
                // 0x03 means 4 pixels from 12 bytes.
                pos += packet & 128 ? pixelBytes : count * pixelBytes;
                // Ending exactly at the end of the file is fine, since the last packet may be the
                // last thing in it.
                if (pos > size)
                    return false;
                done += count;
            }
            return true;
        }

        // False when a JPEG file holds a Huffman table of more than 256 codes that stb_image may
        // read: its table builder writes past its list of code sizes on one. Every "FF C4" pair is
        // read as the table segment the library would read there, since where it looks for
        // markers after a scan depends on the scan's data. A file whose pairs take longer to read
        // than the file has bytes is refused as well.
        bool JpegHuffmanTablesFit(const uint8_t* p, size_t size)
        {
            // Past the end the library reads zeros.
            auto at = [&](uint64_t i) -> unsigned { return i < size ? p[i] : 0; };
            // Shared by all pairs, because segments may overlap and each may span almost 64 KB,
            // which would make the work grow far faster than the file. A single segment takes at
            // most 3855 rounds (65533 bytes at 17 or more a table), so the 4096 extra rounds keep
            // one long segment in a tiny file from using the budget up.
            uint64_t budget = size + 4096;
            for (size_t m = 0; m + 1 < size; ++m)
            {
                if (p[m] != 0xFF || p[m + 1] != 0xC4)
                    continue;
                // The segment length counts its own two bytes. A length of 31 leaves 29, which is
                // one table with 12 codes: 17 + 12.
                int64_t left = int64_t(at(m + 2) << 8 | at(m + 3)) - 2;
                for (uint64_t i = m + 4; left > 0; --budget)
                {
                    if (budget == 0)
                        return false;
                    const unsigned classAndId = at(i);
                    // The high half is the table class (0 for DC, 1 for AC) and the low half its
                    // slot, 0 to 3.
                    if (classAndId >> 4 > 1 || (classAndId & 15) > 3)
                        break;   // refused by the library before it builds the table
                    // The sixteen bytes after the class byte give the number of codes of each
                    // length from 1 to 16 bits. Exactly 256 in total is still accepted.
                    unsigned codes = 0;
                    for (int k = 1; k <= 16; ++k)
                        codes += at(i + k);
                    if (codes > 256)
                        return false;
                    // A table is its class byte, sixteen counts and one symbol byte per code;
                    // another may follow in the same segment. As at least 17 comes off each time,
                    // the loop ends even when it reads zeros past the end of the file.
                    i += 17 + codes;
                    left -= 17 + codes;
                }
            }
            return true;
        }

        // PNG stores its lengths with the high byte first, unlike the other headers read here.
        uint32_t Read32BigEndian(const uint8_t* p)
        {
            return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        }

        // True when every chunk of a PNG file up to its end chunk lies inside the file: a length
        // past the end would have stb_image size its image data buffer by that length first.
        bool PngChunksComplete(const uint8_t* p, size_t size)
        {
            // Starts behind the 8-byte signature. Sniff has matched that signature, so size is at
            // least 8 and size - pos cannot wrap on the first round; the checks below keep pos
            // within size afterwards.
            for (uint64_t pos = 8;;)
            {
                if (size - pos < 8)
                    return false;
                const uint64_t length = Read32BigEndian(p + pos);
                // The end chunk is accepted on its name alone; its own length and checksum are not
                // looked at.
                if (std::memcmp(p + pos + 4, "IEND", 4) == 0)
                    return true;
                pos += 8;
                // Compared with what is left after the length and name. A chunk of 13 data bytes
                // at position 8 needs 17 more bytes from position 16 and moves pos to 33.
                if (length + 4 > size - pos)   // the data and its checksum
                    return false;
                pos += length + 4;
            }
        }

        // Refuses what stb_image would read wrongly: BMP and TGA files that hold fewer pixels than
        // their headers promise (it fills the missing ones with zeros), JPEG files with a Huffman
        // table it would overrun, PNG files whose chunks run past their end.
        bool CheckComplete(FileFormat format, const uint8_t* p, size_t size, std::string& error)
        {
            if (format == FileFormat::Png && !PngChunksComplete(p, size))
            {
                error = "PNG file is truncated";
                return false;
            }
            if (format == FileFormat::Jpg && !JpegHuffmanTablesFit(p, size))
            {
                error = "JPEG file has a bad Huffman table";
                return false;
            }
            // Types 9 to 11 are run-length coded, so their size cannot be worked out from the
            // header and the packets have to be walked.
            if (format == FileFormat::Tga && p[2] >= 9 && !RunLengthTgaComplete(p, size))
            {
                error = "TGA file is truncated";
                return false;
            }
            // Stays 0, which passes the test at the end, for files whose size is not predicted
            // from the header.
            uint64_t needed = 0;
            // The compression field ends at byte 34. A shorter BMP is left for stb_image to judge.
            if (format == FileFormat::Bmp && size >= 34)
            {
                const uint32_t compression = Read32(p + 30);
                // 0 is plain RGB and 3 is RGB with channel masks. Both store full rows, so their
                // size follows from the header; the run-length kinds do not.
                if (compression == 0 || compression == 3)
                {
                    // Widened to 64 bits before the sign is dropped, since -2^31 has no positive
                    // counterpart in 32 bits. A negative height marks rows stored top to bottom
                    // and is no error.
                    const int64_t width = static_cast<int32_t>(Read32(p + 18));
                    const int64_t height = static_cast<int32_t>(Read32(p + 22));
                    const uint64_t bits = Read16(p + 28);
                    // BMP rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 +
                    // 31) / 32 = 4 words, so 16 bytes.
                    const uint64_t pitch = ((static_cast<uint64_t>(width < 0 ? -width : width) * bits + 31) / 32) * 4;
                    needed = Read32(p + 10) + pitch * static_cast<uint64_t>(height < 0 ? -height : height);
                }
            }
            else if (format == FileFormat::Tga && (p[2] == 1 || p[2] == 2 || p[2] == 3))
            {
                const uint64_t mapBytes = static_cast<uint64_t>(Read16(p + 5)) * ((p[7] + 7) / 8);
                needed = 18 + p[0] + mapBytes + static_cast<uint64_t>(Read16(p + 12)) * Read16(p + 14) * ((p[16] + 7) / 8);
            }
            if (needed > size)
            {
                error = format == FileFormat::Bmp ? "BMP file is truncated" : "TGA file is truncated";
                return false;
            }
            return true;
        }

        // --- DDS

        struct DdsHeader
        {
            // The fields of the DDS header that the decoders need, unset until ReadDdsHeader fills
            // them. After it succeeds both sides lie in 1..kMaxSide, mipCount is at least 1 and
            // the file holds TopLevelBytes of data behind the header.
            uint32_t height, width, mipCount, pfFlags, fourCC, bitCount, rMask, gMask, bMask, aMask;
        };

        const uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40, DDPF_LUMINANCE = 0x20000;

        // The first character lands in the low byte, so the result compares directly with a Read32
        // of the same four bytes in a file.
        uint32_t FourCC(const char* s) { return s[0] | (s[1] << 8) | (s[2] << 16) | (static_cast<uint32_t>(s[3]) << 24); }

        // 0 marks a compression that is not decoded here. TopLevelBytes then asks for no data, and
        // DecodeDdsBlocks turns the 0 into its error.
        int BlockBytes(const DdsHeader& h)
        {
            if (h.fourCC == FourCC("DXT1"))
                return 8;
            if (h.fourCC == FourCC("DXT3") || h.fourCC == FourCC("DXT5"))
                return 16;
            return 0;
        }

        // Only whole bytes per pixel pass, which lets DecodeDdsPixels step through a row by
        // bitCount / 8.
        bool SupportedRgb(const DdsHeader& h)
        {
            return (h.pfFlags & (DDPF_RGB | DDPF_LUMINANCE)) && (h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32);
        }

        // The bytes of the top level's pixels; 0 for a format this reader does not decode.
        uint64_t TopLevelBytes(const DdsHeader& h)
        {
            // Sides are rounded up to whole blocks: a 5 x 5 DXT1 picture has 2 x 2 blocks of 8
            // bytes, 32 in all. The choice made here by DDPF_FOURCC must match the one in
            // DecodeDds, or the size check would cover a different layout from the one read.
            if (h.pfFlags & DDPF_FOURCC)
                return uint64_t((h.width + 3) / 4) * ((h.height + 3) / 4) * BlockBytes(h);
            return SupportedRgb(h) ? uint64_t(h.width) * h.height * (h.bitCount / 8) : 0;
        }

        bool ReadDdsHeader(const uint8_t* p, size_t size, DdsHeader& h, std::string& error)
        {
            // 4 bytes of signature and a 124-byte header, whose first field is its own size.
            if (size < 128 || Read32(p + 4) != 124)
            {
                error = "bad DDS header";
                return false;
            }
            h.height = Read32(p + 12);
            h.width = Read32(p + 16);
            // Files without mip levels may store 0 here; the top level still counts as one.
            h.mipCount = std::max<uint32_t>(1, Read32(p + 28));
            h.pfFlags = Read32(p + 80);
            h.fourCC = Read32(p + 84);
            h.bitCount = Read32(p + 88);
            h.rMask = Read32(p + 92);
            h.gMask = Read32(p + 96);
            h.bMask = Read32(p + 100);
            h.aMask = Read32(p + 104);
            if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide)
            {
                error = "DDS picture size out of range";
                return false;
            }
            // The subtraction cannot wrap after the 128-byte check. An unsupported format needs 0
            // bytes and passes, so ReadInfo can still report its size; the decoders refuse it
            // later with their own reason.
            if (size - 128 < TopLevelBytes(h))
            {
                error = "DDS file is truncated";
                return false;
            }
            return true;
        }

        // Scales each channel to 0..255 with rounding, so full intensity stays full: red 31 gives
        // 255 and red 16 gives (4080 + 15) / 31 = 132. The alpha byte is left 0 for the caller to
        // fill.
        uint32_t Expand565(uint16_t c)
        {
            const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
            return ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 | ((b * 255 + 15) / 31);
        }

        void DecodeColourBlock(const uint8_t* block, uint32_t out[16], bool dxt1)
        {
            const uint16_t c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
            uint32_t colours[4];
            colours[0] = Expand565(c0) | 0xFF000000u;
            colours[1] = Expand565(c1) | 0xFF000000u;
            // Weighted average of the three colour bytes, always opaque. For channel values 255
            // and 0, weights 2 and 1 over 3 give 170, and weights 1 and 2 give 85.
            auto mix = [](uint32_t a, uint32_t b, int wa, int wb, int div) {
                uint32_t r = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    r |= ((((a >> shift) & 255) * wa + ((b >> shift) & 255) * wb) / div) << shift;
                return r | 0xFF000000u;
            };
            // The order of the two raw 565 values selects the mode in DXT1. The colour half of a
            // DXT3 or DXT5 block has four colours whatever the order, hence the flag.
            if (c0 > c1 || !dxt1)
            {
                colours[2] = mix(colours[0], colours[1], 2, 1, 3);
                colours[3] = mix(colours[0], colours[1], 1, 2, 3);
            }
            else
            {
                // Three-colour mode: one midpoint, and the fourth entry is transparent black.
                colours[2] = mix(colours[0], colours[1], 1, 1, 2);
                colours[3] = 0;
            }
            // Two bits a texel, lowest first, row by row: texel 5 takes bits 10 and 11.
            const uint32_t bits = Read32(block + 4);
            for (int i = 0; i < 16; ++i)
                out[i] = colours[(bits >> (2 * i)) & 3];
        }

        // DXT3: four bits of alpha per texel.
        void DecodeExplicitAlpha(const uint8_t* block, uint8_t alpha[16])
        {
            // The low half of each byte belongs to the even texel. Multiplying by 17 spreads 0..15
            // over 0..255 exactly, as 15 * 17 = 255.
            for (int i = 0; i < 16; ++i)
                alpha[i] = static_cast<uint8_t>(((block[i / 2] >> (4 * (i & 1))) & 15) * 17);
        }

        // DXT5: two alpha end points, the six or eight values between them, three bits per texel.
        void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16])
        {
            const int a0 = block[0], a1 = block[1];
            int table[8] = {a0, a1};
            // Six values in between: end points 210 and 0 give 180, 150, 120, 90, 60 and 30.
            if (a0 > a1)
                for (int i = 1; i < 7; ++i)
                    table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
            else
            {
                // Reached for equal end points too. Only four values lie in between, so 0 and 100
                // give 20, 40, 60 and 80, and the last two entries are fixed at fully transparent
                // and fully opaque.
                for (int i = 1; i < 5; ++i)
                    table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
                table[6] = 0;
                table[7] = 255;
            }
            // The six index bytes are joined into one number because the 3-bit indices cross byte
            // boundaries: texel 2 uses bits 6 to 8.
            uint64_t bits = 0;
            for (int i = 0; i < 6; ++i)
                bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
            for (int i = 0; i < 16; ++i)
                alpha[i] = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7]);
        }

        // The top level of a DXT1, DXT3 or DXT5 picture, 4 x 4 texels a block.
        bool DecodeDdsBlocks(const DdsHeader& h, const uint8_t* data, Image& image, std::string& error)
        {
            const int blockBytes = BlockBytes(h);
            if (blockBytes == 0)
            {
                error = "DDS compression not supported";
                return false;
            }
            const uint32_t w = h.width, hh = h.height;
            image.pixels.assign(static_cast<size_t>(w) * hh, 0);
            const uint32_t bw = (w + 3) / 4, bh = (hh + 3) / 4;
            for (uint32_t by = 0; by < bh; ++by)
                for (uint32_t bx = 0; bx < bw; ++bx)
                {
                    const uint8_t* block = data + (static_cast<size_t>(by) * bw + bx) * blockBytes;
                    uint32_t texels[16];
                    uint8_t alpha[16];
                    // Not used for DXT1, whose texels already carry their alpha from the colour
                    // table.
                    std::fill(alpha, alpha + 16, 255);
                    if (blockBytes == 8)
                        DecodeColourBlock(block, texels, true);
                    else
                    {
                        // A 16-byte block holds its alpha in the first 8 bytes and its colours in
                        // the last 8.
                        DecodeColourBlock(block + 8, texels, false);
                        if (h.fourCC == FourCC("DXT3"))
                            DecodeExplicitAlpha(block, alpha);
                        else
                            DecodeInterpolatedAlpha(block, alpha);
                    }
                    for (int i = 0; i < 16; ++i)
                    {
                        const uint32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
                        // Blocks at the right and bottom edges may reach past the picture. At
                        // width 5 the second block covers columns 4 to 7 and only column 4 is
                        // stored.
                        if (x < w && y < hh)
                        {
                            uint32_t t = texels[i];
                            if (blockBytes == 16)
                                t = (t & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha[i]) << 24);
                            image.pixels[static_cast<size_t>(y) * w + x] = t;
                        }
                    }
                }
            // Overwrites what ReadInfo put there from the header.
            image.info.hasAlpha = blockBytes == 16;
            return true;
        }

        // The value's bits under the mask, scaled to 0..255; 0 for no mask.
        uint32_t MaskedChannel(uint32_t value, uint32_t mask)
        {
            // Without this the search for the lowest set bit would not end.
            if (!mask)
                return 0;
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            // The largest value the mask can hold, taking its bits as one unbroken run. Mask
            // 0x7C00 gives shift 10 and max 31, so a field of 16 becomes 16 * 255 / 31 = 131,
            // rounded down.
            const uint32_t max = mask >> shift;
            return ((value & mask) >> shift) * 255 / max;
        }

        // The top level of an uncompressed RGB or luminance picture of 8 to 32 bits a pixel.
        bool DecodeDdsPixels(const DdsHeader& h, const uint8_t* data, Image& image, std::string& error)
        {
            if (!SupportedRgb(h))
            {
                error = "DDS pixel format not supported";
                return false;
            }
            const uint32_t w = h.width, hh = h.height;
            image.pixels.assign(static_cast<size_t>(w) * hh, 0);
            const uint32_t bytes = h.bitCount / 8;
            // Rows are taken as tightly packed, the same assumption TopLevelBytes makes when it
            // sizes the data.
            const size_t pitch = static_cast<size_t>(w) * bytes;
            // Both the flag and a mask are needed; otherwise every pixel is made opaque, since an
            // empty mask would turn the picture fully transparent.
            const bool hasAlpha = (h.pfFlags & DDPF_ALPHAPIXELS) && h.aMask;
            for (uint32_t y = 0; y < hh; ++y)
                for (uint32_t x = 0; x < w; ++x)
                {
                    const uint8_t* s = data + y * pitch + x * bytes;
                    uint32_t v = 0;
                    for (uint32_t i = 0; i < bytes; ++i)
                        v |= static_cast<uint32_t>(s[i]) << (8 * i);
                    uint32_t r, g, b;
                    // A luminance picture keeps its grey value under the red mask.
                    if (h.pfFlags & DDPF_LUMINANCE)
                        r = g = b = MaskedChannel(v, h.rMask);
                    else
                    {
                        r = MaskedChannel(v, h.rMask);
                        g = MaskedChannel(v, h.gMask);
                        b = MaskedChannel(v, h.bMask);
                    }
                    const uint32_t a = hasAlpha ? MaskedChannel(v, h.aMask) : 255;
                    image.pixels[static_cast<size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
                }
            image.info.hasAlpha = hasAlpha;
            return true;
        }

        // Parses the header afresh. The sizes in image.info come from the ReadInfo call in Decode;
        // only hasAlpha is set again by the decoders.
        bool DecodeDds(const uint8_t* p, size_t size, Image& image, std::string& error)
        {
            DdsHeader h;
            if (!ReadDdsHeader(p, size, h, error))
                return false;
            // The header reader checked that the file holds the top level.
            const uint8_t* data = p + 128;
            if (h.pfFlags & DDPF_FOURCC)
                return DecodeDdsBlocks(h, data, image, error);
            return DecodeDdsPixels(h, data, image, error);
        }
    }

    // Fills info without decoding pixels. It is reset first, so after a failure the sizes are
    // still 0, though format may already name what was recognised.
    bool ReadInfo(const void* data, size_t size, Info& info, std::string& error)
    {
        info = Info();
        const auto* p = static_cast<const uint8_t*>(data);
        if (!p || size == 0)
        {
            error = "empty picture file";
            return false;
        }
        info.format = Sniff(p, size);
        if (info.format == FileFormat::Dds)
        {
            DdsHeader h;
            if (!ReadDdsHeader(p, size, h, error))
                return false;
            info.width = static_cast<int>(h.width);
            info.height = static_cast<int>(h.height);
            info.mipLevels = static_cast<int>(h.mipCount);
            info.hasAlpha = (h.pfFlags & DDPF_ALPHAPIXELS) || h.fourCC == FourCC("DXT3") || h.fourCC == FourCC("DXT5");
            return true;
        }
        // stb_image takes the length as an int, so anything longer is refused before the casts
        // below and in Decode.
        if (info.format == FileFormat::Unknown || size > 0x7fffffff)
        {
            error = "unknown picture format";
            return false;
        }
        // Has to come before the first stb_image call: it keeps out the files that library would
        // overrun on or pad with zeros.
        if (!CheckComplete(info.format, p, size, error))
            return false;
        int w = 0, h = 0, components = 0;
        if (!stbi_info_from_memory(p, static_cast<int>(size), &w, &h, &components) || w <= 0 || h <= 0 ||
            w > kMaxSide || h > kMaxSide)
        {
            error = stbi_failure_reason() ? stbi_failure_reason() : "bad picture file";
            return false;
        }
        info.width = w;
        info.height = h;
        // stb_image counts grey as 1 channel, grey with alpha as 2, RGB as 3 and RGBA as 4.
        info.hasAlpha = components == 2 || components == 4;
        return true;
    }

    bool Decode(const void* data, size_t size, Image& image, std::string& error)
    {
        image = Image();
        if (!ReadInfo(data, size, image.info, error))
            return false;
        const auto* p = static_cast<const uint8_t*>(data);
        if (image.info.format == FileFormat::Dds)
            return DecodeDds(p, size, image, error);
        int w = 0, h = 0, components = 0;
        // The last argument asks for four channels whatever the file has; components still
        // receives the file's own count.
        stbi_uc* rgba = stbi_load_from_memory(p, static_cast<int>(size), &w, &h, &components, 4);
        if (!rgba)
        {
            error = stbi_failure_reason() ? stbi_failure_reason() : "bad picture file";
            return false;
        }
        image.pixels.resize(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < image.pixels.size(); ++i)
        {
            const stbi_uc* s = rgba + 4 * i;
            // From bytes in R, G, B, A order to 0xAARRGGBB: 10, 20, 30, 255 becomes 0xFF0A141E.
            image.pixels[i] = static_cast<uint32_t>(s[3]) << 24 | s[0] << 16 | s[1] << 8 | s[2];
        }
        stbi_image_free(rgba);
        return true;
    }

    // Averages each 2 x 2 group channel by channel, alpha included and without weighting the
    // colours by it. Both sides must be at least 1 and pixels must hold width x height entries.
    // With an odd side above 1 the last column or row is not sampled: width 5 gives 2 columns made
    // from 0 to 3.
    std::vector<uint32_t> HalfSize(const std::vector<uint32_t>& pixels, int width, int height)
    {
        const int nw = std::max(1, width / 2), nh = std::max(1, height / 2);
        std::vector<uint32_t> out(static_cast<size_t>(nw) * nh);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
            {
                uint32_t sum[4] = {0, 0, 0, 0};
                int count = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                    {
                        // The clamp matters when a side is 1: both samples then fall on the same
                        // pixel, so count is still 4.
                        const int sx = std::min(width - 1, x * 2 + dx), sy = std::min(height - 1, y * 2 + dy);
                        const uint32_t v = pixels[static_cast<size_t>(sy) * width + sx];
                        for (int c = 0; c < 4; ++c)
                            sum[c] += (v >> (8 * c)) & 255;
                        ++count;
                    }
                uint32_t v = 0;
                // Adding half the count rounds to nearest: a sum of 7 gives (7 + 2) / 4 = 2.
                for (int c = 0; c < 4; ++c)
                    v |= ((sum[c] + count / 2) / count) << (8 * c);
                out[static_cast<size_t>(y) * nw + x] = v;
            }
        return out;
    }

    // Blends the four source pixels around each target centre. No more than four are read however
    // far the picture shrinks, so strong reductions skip source pixels. All sides must be at least
    // 1.
    std::vector<uint32_t> Resample(std::vector<uint32_t> pixels, int width, int height, int newWidth, int newHeight)
    {
        if (newWidth == width && newHeight == height)
            return pixels;   // moved, not copied
        std::vector<uint32_t> out(static_cast<size_t>(newWidth) * newHeight);
        for (int y = 0; y < newHeight; ++y)
        {
            // Maps pixel centres onto pixel centres. Going from 4 rows to 2, row 0 lands at 0.5 *
            // 4 / 2 - 0.5 = 0.5, halfway between rows 0 and 1. Going from 2 to 4 it would be
            // -0.25, which the max lifts to 0 so that the weight ty is not negative.
            const float fy = std::max(0.0f, (y + 0.5f) * height / newHeight - 0.5f);
            // At the far edge both rows become the last one: from 2 rows to 4, row 3 lands at 1.25
            // and blends row 1 with itself.
            const int y0 = std::min(height - 1, static_cast<int>(fy)), y1 = std::min(height - 1, y0 + 1);
            const float ty = fy - y0;
            for (int x = 0; x < newWidth; ++x)
            {
                const float fx = std::max(0.0f, (x + 0.5f) * width / newWidth - 0.5f);
                const int x0 = std::min(width - 1, static_cast<int>(fx)), x1 = std::min(width - 1, x0 + 1);
                const float tx = fx - x0;
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c)
                {
                    auto at = [&](int px, int py) {
                        return static_cast<float>((pixels[static_cast<size_t>(py) * width + px] >> (8 * c)) & 255);
                    };
                    const float top = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
                    const float bottom = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
                    // The added half makes the cast round to nearest instead of down.
                    const int value = static_cast<int>(top * (1 - ty) + bottom * ty + 0.5f);
                    v |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << (8 * c);
                }
                out[static_cast<size_t>(y) * newWidth + x] = v;
            }
        }
        return out;
    }
}
