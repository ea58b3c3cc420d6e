// Decoding of picture files held in memory into 32-bit pixels (0xAARRGGBB, rows top to bottom):
// BMP, TGA, PNG, JPEG through stb_image, and DDS (uncompressed and DXT1/3/5) with our own reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ImageDecode
{
    enum class FileFormat
    {
        Bmp,
        Jpg,
        Tga,
        Png,
        Dds,
        Unknown,
    };

    struct Info
    {
        int width = 0;
        int height = 0;
        int depth = 1;
        int mipLevels = 1;
        bool hasAlpha = false;
        FileFormat format = FileFormat::Unknown;
    };

    struct Image
    {
        Info info;
        std::vector<uint32_t> pixels;   // width x height, the top level
    };

    // False with a reason when the bytes are not a picture this reader knows.
    bool ReadInfo(const void* data, size_t size, Info& info, std::string& error);
    bool Decode(const void* data, size_t size, Image& image, std::string& error);

    // Box-filtered half-size level of a picture (each side at least 1).
    std::vector<uint32_t> HalfSize(const std::vector<uint32_t>& pixels, int width, int height);
    // Bilinear resampling to another size; at the same size the pixels are handed back unchanged
    // (pass them with std::move to spare the copy).
    std::vector<uint32_t> Resample(std::vector<uint32_t> pixels, int width, int height, int newWidth, int newHeight);
}
