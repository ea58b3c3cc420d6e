// The engine's own readers accept every generated picture and agree with the content's palette.
#include "ContentFiles.h"

#include "d3dx/ImageDecode.h"
#include "graphics/QuakePalette.h"

#include <sstream>

using namespace ContentFiles;

namespace
{
    // Paths come back relative to DataDir() with forward slashes, ready for ReadData and
    // ReadPicture. Directory iteration promises no order, so callers must not rely on one.
    std::vector<std::string> PictureFiles()
    {
        std::vector<std::string> files;
        for (const char* dir : {"pics", "textures", "env"})
            for (const auto& e : std::filesystem::recursive_directory_iterator(DataDir() / dir))
            {
                // The comparison is case-sensitive, so a file ending in ".TGA" is not collected.
                std::string ext = e.path().extension().string();
                if (e.is_regular_file() && (ext == ".bmp" || ext == ".tga" || ext == ".png"))
                    files.push_back(std::filesystem::relative(e.path(), DataDir()).generic_string());
            }
        return files;
    }
}

TEST(EngineReaders, DecodeEveryPictureAtItsSize)
{
    REQUIRE_CONTENT();
    std::vector<std::string> files = PictureFiles();
    // Without this floor, a short or empty list would let the loop below pass after checking
    // little or nothing.
    ASSERT_GT(files.size(), 100u);
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        Bytes bytes = ReadData(file);
        Picture expected = ReadPicture(file);
        ImageDecode::Image image;
        std::string error;
        ASSERT_TRUE(ImageDecode::Decode(bytes.data(), bytes.size(), image, error)) << error;
        EXPECT_EQ(unsigned(image.info.width), expected.width);
        EXPECT_EQ(unsigned(image.info.height), expected.height);
        ASSERT_EQ(image.pixels.size(), size_t(expected.width) * expected.height);
    }
}

TEST(EngineReaders, TgaRowsKeepTheirOrder)
{
    REQUIRE_CONTENT();
    // The life bar is bright at the top and dark at the bottom.
    Bytes bytes = ReadData("pics/life.tga");
    ImageDecode::Image image;
    std::string error;
    ASSERT_TRUE(ImageDecode::Decode(bytes.data(), bytes.size(), image, error)) << error;
    int w = image.info.width, h = image.info.height;
    // Each pixel is one 32-bit value with alpha in the top byte and red in bits 16 to 23, so
    // 0xFFC81000 yields a red of 200.
    auto red = [&](int x, int y) { return (image.pixels[size_t(y) * w + x] >> 16) & 0xFF; };
    EXPECT_GT(red(w / 2, 0), red(w / 2, h - 1) + 60);
    EXPECT_EQ(image.pixels[0] >> 24, 0xFFu);
}

TEST(EngineReaders, PaletteMatchesTheEngines)
{
    std::ifstream in(std::filesystem::path(VANDREL_SOURCE_DIR) / "content/textures/wal-palette.txt");
    ASSERT_TRUE(in);
    std::string line;
    // Counts colour lines only; blank and # lines do not advance it.
    unsigned index = 0;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        unsigned r, g, b;
        ASSERT_TRUE(fields >> r >> g >> b) << line;
        // This comes before the cast to unsigned char, which would turn index 256 into 0 and
        // compare the wrong entry.
        ASSERT_LT(index, 256u);
        // The expected value is opaque: a line "255 128 0" must match 0xFFFF8000.
        EXPECT_EQ(Vandrel::QuakePaletteColour((unsigned char)index), 0xFF000000u | r << 16 | g << 8 | b)
            << "index " << index;
        ++index;
    }
    // The check inside the loop catches too many colours, this one too few.
    EXPECT_EQ(index, 256u);
}
