/*
 * Checks that each texture named in the level lists has a colour map and a height map of equal
 * width, and that the files can be read. The names come from two text lists, are resolved to files
 * with whatever extension exists, and go through CheckTexture, which uses the local WAL reader for
 * .wal and ReadPicture for the rest. The WAL reader is itself tested on a small file built in
 * memory.
 */
#include "ContentFiles.h"

#include <sstream>

using namespace ContentFiles;

namespace
{
    struct Wal
    {
        std::string name;
        uint32_t width = 0, height = 0;
    };

    // Quake II WAL: 100-byte header, four mip levels each a quarter of the one before, inside the file.
    Wal ReadWal(const Bytes& b)
    {
        // The fields below are read at fixed offsets, so the whole header must be present first.
        if (b.size() < 100)
            throw std::runtime_error("WAL header too short");
        Wal w;
        // A name that fills all 32 bytes has no terminator, so the search for one is bounded.
        w.name.assign(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), 32));
        w.width = U32(b, 32);
        w.height = U32(b, 36);
        // Multiples of 8 can be halved three times without a remainder, as the four mip levels
        // need.
        if (w.width == 0 || w.height == 0 || w.width % 8 || w.height % 8)
            throw std::runtime_error("WAL size must be a non-zero multiple of 8");
        for (unsigned level = 0; level < 4; ++level)
        {
            // Held in 64 bits so that offset + bytes cannot wrap around and pass the bounds check
            // with a huge offset.
            uint64_t offset = U32(b, 40 + level * 4);
            uint64_t bytes = uint64_t(w.width >> level) * (w.height >> level);
            if (offset < 100 || offset + bytes > b.size())
                throw std::runtime_error("WAL mip level " + std::to_string(level) + " lies outside the file");
        }
        return w;
    }

    std::vector<std::string> ReadNames(const std::filesystem::path& file)
    {
        std::vector<std::string> names;
        // A file that cannot be opened yields no lines and so an empty list, not an error.
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
        {
            // With no # in the line, find returns npos and substr keeps all of it.
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string name;
            // Texture names lie in a folder; other lines describe the list.
            if (words >> name && name.find('/') != std::string::npos)
                names.push_back(name);
        }
        return names;
    }

    std::vector<std::string> LevelTextureNames()
    {
        std::filesystem::path source(VANDREL_SOURCE_DIR);
        // The lists are joined without removing duplicates; a name in both is simply checked
        // twice.
        std::vector<std::string> names = ReadNames(source / "content/textures/TEXTURES.txt");
        for (const std::string& n : ReadNames(source / "content/maps/TEXTURES.txt"))
            names.push_back(n);
        return names;
    }

    unsigned CheckTexture(const std::string& relative)
    {
        std::string ext = std::filesystem::path(relative).extension().string();
        if (ext == ".wal")
        {
            Wal w = ReadWal(ReadData(relative));
            // The name inside a WAL must be its path without the folder prefix and the four
            // characters of ".wal": "textures/demo/wall.wal" must hold "demo/wall". The path
            // passed in must therefore start with "textures/".
            std::string stem = relative.substr(strlen("textures/"), relative.size() - strlen("textures/") - 4);
            EXPECT_EQ(w.name, stem) << relative;
            return w.width;
        }
        return ReadPicture(relative).width;
    }
}

TEST(TextureFiles, FallbackAndParticle)
{
    REQUIRE_CONTENT();
    Picture d = ReadPicture("textures/default.bmp");
    EXPECT_GT(d.width, 0u);
    Picture p = ReadPicture("textures/oparticle.tga");
    EXPECT_EQ(p.bitsPerPixel, 32u) << "particles need alpha";
    EXPECT_EQ(p.width, p.height);
}

TEST(TextureFiles, EveryLevelTextureHasAColourAndAHeightMap)
{
    REQUIRE_CONTENT();
    std::vector<std::string> names = LevelTextureNames();
    // Guards against lists that yield no names, which would leave the loop with nothing to check.
    ASSERT_FALSE(names.empty());
    std::set<std::string> kinds;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        std::filesystem::path p("textures/" + name);
        // Listed names carry no extension, so the last part serves as the stem: "demo/wall" is
        // looked up in "textures/demo" as "wall" and "wall_local".
        std::string dir = p.parent_path().string(), stem = p.filename().string();
        auto colour = FindWithAnyExtension(dir, stem);
        auto height = FindWithAnyExtension(dir, stem + "_local");
        ASSERT_TRUE(colour) << "no colour map";
        ASSERT_TRUE(height) << "no _local height map";
        unsigned w = 0;
        ASSERT_NO_THROW(w = CheckTexture(*colour));
        unsigned hw = 0;
        ASSERT_NO_THROW(hw = CheckTexture(*height));
        EXPECT_EQ(w, hw) << "the height map matches its texture";
        kinds.insert(std::filesystem::path(*colour).extension().string());
    }
    // The demo textures use WAL as well as true-colour formats.
    EXPECT_TRUE(kinds.count(".wal"));
    EXPECT_TRUE(kinds.count(".tga") || kinds.count(".png"));
}

TEST(TextureFiles, WalReaderRefusesBrokenFiles)
{
    // The smallest valid layout for a 16 by 16 texture: the header, then levels of 256, 64, 16 and
    // 4 bytes, 440 in all.
    Bytes wal(100 + 256 + 64 + 16 + 4, 0);
    // Width, height and the four level offsets, each offset being the previous one plus that
    // level's size: 100 + 256 = 356, then 420 and 436.
    const uint32_t fields[] = {16, 16, 100, 356, 420, 436};
    // Writes each field as four bytes, lowest first, starting at byte 32.
    for (size_t i = 0; i < 6; ++i)
        for (size_t k = 0; k < 4; ++k)
            wal[32 + i * 4 + k] = uint8_t(fields[i] >> (8 * k));
    EXPECT_EQ(ReadWal(wal).width, 16u);
    // The last level ends at 436 + 4 = 440, so a file of 439 bytes is one short.
    Bytes truncated(wal.begin(), wal.end() - 1);
    EXPECT_THROW(ReadWal(truncated), std::runtime_error);
    Bytes odd = wal;
    // A width of 12 is not a multiple of 8 and is refused before the mip levels are looked at.
    odd[32] = 12;
    EXPECT_THROW(ReadWal(odd), std::runtime_error);
}
