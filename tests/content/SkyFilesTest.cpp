/*
 * Checks that the six pictures of a sky box are square and that their colours agree where two
 * faces meet. A table places each face's corners in space and in its picture; two faces share an
 * edge when both ends of it have the same positions in each. WorstSeam walks such edges through
 * both pictures and returns the largest mean difference, which the test limits for each sky prefix
 * it is run with.
 */
#include "ContentFiles.h"

#include <array>
#include <cmath>

using namespace ContentFiles;

namespace
{
    struct Vertex
    {
        // Whole-number positions let Same compare corners exactly, with no tolerance.
        int x, y, z;
        float u, v;
    };

    // The sky box's faces as it draws them: suffix and the four corners with their texture
    // coordinates (unit cube, z up).
    struct Face
    {
        const char* suffix;
        std::array<Vertex, 4> corners;
    };

    // Corners run around the face in order, so corner e and corner (e + 1) % 4 always bound an
    // edge, never a diagonal.
    const Face kFaces[] = {
        {"lf", {{{-1, 1, -1, 1, 1}, {-1, -1, -1, 0, 1}, {-1, -1, 1, 0, 0}, {-1, 1, 1, 1, 0}}}},
        {"up", {{{-1, 1, 1, 0, 0}, {-1, -1, 1, 1, 0}, {1, -1, 1, 1, 1}, {1, 1, 1, 0, 1}}}},
        {"ft", {{{1, -1, -1, 0, 1}, {1, -1, 1, 0, 0}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 1, 1}}}},
        {"rt", {{{1, -1, -1, 1, 1}, {1, 1, -1, 0, 1}, {1, 1, 1, 0, 0}, {1, -1, 1, 1, 0}}}},
        {"dn", {{{1, 1, -1, 0, 0}, {1, -1, -1, 1, 0}, {-1, -1, -1, 1, 1}, {-1, 1, -1, 0, 1}}}},
        {"bk", {{{1, 1, -1, 1, 1}, {-1, 1, -1, 0, 1}, {-1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}}}},
    };

    struct Tga
    {
        unsigned width, height;
        Bytes bytes;
        bool topDown;

        // Red, green, blue of texel (col, row), rows counted from the top.
        std::array<int, 3> At(unsigned col, unsigned row) const
        {
            // A bottom-up file stores the lowest row first: at height 64, row 0 from the top is
            // stored row 63.
            unsigned r = topDown ? row : height - 1 - row;
            // Pixels are taken to follow the 18-byte header directly, four bytes each in blue,
            // green, red, alpha order. At width 64, column 2 of row 1 starts at 18 + 66 * 4 = 282.
            size_t at = 18 + (size_t(r) * width + col) * 4;
            return {bytes[at + 2], bytes[at + 1], bytes[at]};
        }
    };

    Tga ReadFace(const std::string& sky, const char* suffix)
    {
        std::string file = "env/" + sky + suffix + ".tga";
        Picture p = ReadPicture(file);
        // At steps four bytes per texel, so another depth would give wrong colours or read past
        // the data.
        if (p.bitsPerPixel != 32)
            throw std::runtime_error(file + " is not 32-bit");
        Bytes b = ReadData(file);
        // Bit 0x20 of the descriptor byte says that the rows are stored from the top down.
        return {p.width, p.height, b, (b[17] & 0x20) != 0};
    }

    bool Same(const Vertex& a, const Vertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    // Mean colour difference across every edge two faces share, sampled along the edge.
    double WorstSeam(const std::string& sky)
    {
        // Filled in the order of kFaces, so one index selects both a face's corners and its
        // picture.
        std::vector<Tga> faces;
        for (const Face& f : kFaces)
            faces.push_back(ReadFace(sky, f.suffix));
        double worst = 0;
        // Each shared edge is met twice, once from either face, which does not change a maximum.
        for (size_t i = 0; i < 6; ++i)
            for (size_t e = 0; e < 4; ++e)
            {
                const Vertex& a = kFaces[i].corners[e];
                const Vertex& b = kFaces[i].corners[(e + 1) % 4];
                for (size_t j = 0; j < 6; ++j)
                {
                    if (j == i)
                        continue;
                    const Vertex *a2 = nullptr, *b2 = nullptr;
                    for (const Vertex& v : kFaces[j].corners)
                    {
                        if (Same(v, a))
                            a2 = &v;
                        if (Same(v, b))
                            b2 = &v;
                    }
                    // Both ends must be found: faces that touch along another edge may share just
                    // one of these corners, and opposite faces share none.
                    if (!a2 || !b2)
                        continue;
                    const unsigned n = faces[i].width;
                    double sum = 0;
                    for (unsigned t = 0; t < n; ++t)
                    {
                        float s = (t + 0.5f) / n;
                        // Both pictures are walked from a to b in space, whatever way their
                        // texture coordinates run. Along the first edge of "lf", u falls from 1 to
                        // 0 at v = 1, while the same edge in "dn" has u rising from 0 to 1 at v =
                        // 1.
                        auto texel = [&](const Tga& tga, const Vertex& p, const Vertex& q) {
                            float u = p.u + (q.u - p.u) * s, v = p.v + (q.v - p.v) * s;
                            // A coordinate of exactly 1 would give a column equal to the width,
                            // one past the end, so it is held to the last one.
                            unsigned col = std::min(unsigned(u * tga.width), tga.width - 1);
                            unsigned row = std::min(unsigned(v * tga.height), tga.height - 1);
                            return tga.At(col, row);
                        };
                        auto c1 = texel(faces[i], a, b);
                        auto c2 = texel(faces[j], *a2, *b2);
                        for (int k = 0; k < 3; ++k)
                            sum += std::abs(c1[k] - c2[k]);
                    }
                    // Averaged over three channels and n samples, so the result is in colour
                    // levels from 0 to 255 whatever the picture size.
                    worst = std::max(worst, sum / (3.0 * n));
                }
            }
        return worst;
    }

    class SkyFiles : public ::testing::TestWithParam<const char*>
    {
    };

TEST_P(SkyFiles, SixSquareFacesThatMeetWithoutSeams)
{
    REQUIRE_CONTENT();
    for (const Face& f : kFaces)
    {
        Tga t = ReadFace(GetParam(), f.suffix);
        EXPECT_EQ(t.width, t.height) << f.suffix;
        EXPECT_GE(t.width, 64u) << f.suffix;
    }
    EXPECT_LT(WorstSeam(GetParam()), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Skies, SkyFiles, ::testing::Values("default_", "dusk_"));
}  // namespace
