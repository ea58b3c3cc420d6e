// What a level load builds: vertices with texture and lightmap coordinates, normals and tangents,
// one lightmap per lit face, normal maps, the sky and the node and leaf boxes, and the state a
// failed load leaves.
#include "SceneFixture.h"

#include "scene/SceneTypes.h"

#include <limits>

using namespace SceneTest;
using namespace Vandrel;

TEST(NextPowerOfTwo, IsTheSmallestPowerOfTwoNotBelow)
{
    const unsigned cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}, {127, 128}, {129, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

namespace
{
    // A face from (0, 0) to (uMax, vMax) texels with one sample colour in every style it uses.
    struct LightmapCase
    {
        const char* what;
        float uMax, vMax;
        uint8_t styles[4];
        uint8_t sample[3];     // every sample of every style
        bool withSamples;      // the level has lightmap samples at all
        int w, h;              // samples
        unsigned tw, th;       // texture size
        uint32_t texel;        // what the samples became
    };

    int StyleCount(const uint8_t* styles)
    {
        int n = 0;
        while (n < 4 && styles[n] != 255)
            ++n;
        return n;
    }
}

class LevelGeometry : public SceneFixture
{
};

TEST_F(LevelGeometry, LightmapsHaveTheirSizeCoordinatesAndSummedStyles)
{
    const LightmapCase cases[] = {
        {"100 texels wide", 100, 20, {0, 255, 255, 255}, {200, 100, 50}, true, 8, 3, 8, 4, 0xFFC86432},
        {"five samples wide", 64, 16, {0, 255, 255, 255}, {10, 20, 30}, true, 5, 2, 8, 2, 0xFF0A141E},
        {"two styles add up, hue kept", 16, 16, {0, 1, 255, 255}, {200, 100, 50}, true, 2, 2, 2, 2, 0xFFFF7F3F},
        {"no samples: each style full white", 16, 16, {0, 1, 255, 255}, {0, 0, 0}, false, 2, 2, 2, 2, 0xFFFFFFFF},
        {"no samples, one style", 32, 16, {0, 255, 255, 255}, {0, 0, 0}, false, 3, 2, 4, 2, 0xFFFFFFFF},
        {"four styles clamp", 16, 16, {0, 1, 2, 3}, {100, 100, 100}, true, 2, 2, 2, 2, 0xFFFFFFFF},
    };
    for (const LightmapCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FaceLevel level;
        level.AddTexInfo("base/wall");
        QuadFace face{0, 0, c.uMax, c.vMax, 0, 0, {}};
        std::copy(c.styles, c.styles + 4, face.styles);
        level.faces.push_back(face);
        if (c.withSamples)
            for (int i = 0; i < c.w * c.h * StyleCount(c.styles); ++i)
                level.lighting.insert(level.lighting.end(), c.sample, c.sample + 3);
        Load(level);

        IDirect3DTexture9* lightmap = scene->GetLightmap(0);
        ASSERT_NE(lightmap, nullptr);
        D3DSURFACE_DESC desc;
        lightmap->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.tw);
        EXPECT_EQ(desc.Height, c.th);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(Texel(lightmap, x, y), c.texel) << x << "," << y;
        // The texture's columns right of the samples are never written.
        if (unsigned(c.w) < c.tw)
        {
            EXPECT_EQ(Texel(lightmap, c.w, 0) & 0xFF000000u, 0u);
        }

        // Each sample's centre: (uv - lo x 16 + 8) / (size x 16); colour-map coordinates divided
        // by the picture's 64 x 32 pixels.
        const std::vector<FaceVertex> v = Vertices();
        ASSERT_GE(v.size(), 4u);
        float uMin = 1e9f, uMax = -1e9f, cuMax = -1e9f, cvMax = -1e9f;
        for (int i = 0; i < 4; ++i)
        {
            uMin = std::min(uMin, v[i].lightmapUv[0]);
            uMax = std::max(uMax, v[i].lightmapUv[0]);
            cuMax = std::max(cuMax, v[i].uv[0]);
            cvMax = std::max(cvMax, v[i].uv[1]);
        }
        EXPECT_FLOAT_EQ(uMin, 8.0f / (c.tw * 16));
        EXPECT_FLOAT_EQ(uMax, (c.uMax + 8) / (c.tw * 16));
        EXPECT_FLOAT_EQ(cuMax, c.uMax / 64);
        EXPECT_FLOAT_EQ(cvMax, c.vMax / 32);
        // Extents: whole samples from the floor to the ceiling of the coordinates.
        EXPECT_EQ(scene->GetFaceExtents(0).mins[0], 0);
        EXPECT_EQ(scene->GetFaceExtents(0).size[0], (c.w - 1) * 16);
        EXPECT_EQ(scene->GetFaceExtents(0).size[1], (c.h - 1) * 16);
    }
}

TEST_F(LevelGeometry, FacesWithoutLightOrTooBigForTheBufferGetNoLightmap)
{
    FaceLevel level;
    level.AddTexInfo("base/wall", SURF_WARP);
    level.AddTexInfo("base/wall");
    level.faces.push_back({-32, 16, 96, 48, 0, -1, {0, 255, 255, 255}});           // warp face, unlit
    level.faces.push_back({0, 0, 128 * 16, 16, 1, 0, {0, 255, 255, 255}});          // 129 x 2 samples: fits
    level.faces.push_back({0, 0, 127 * 16, 127 * 16, 1, 0, {0, 255, 255, 255}});    // 128 x 128: does not
    level.lighting.assign(129 * 2 * 3, 90);
    Load(level);

    EXPECT_EQ(scene->GetLightmap(0), nullptr);
    const std::vector<FaceVertex> v = Vertices();
    EXPECT_FLOAT_EQ(v[0].uv[0], -32.0f / 64);
    EXPECT_FLOAT_EQ(v[0].uv[1], 16.0f / 32);
    EXPECT_FLOAT_EQ(v[2].uv[0], 96.0f / 64);
    EXPECT_FLOAT_EQ(v[2].uv[1], 48.0f / 32);
    ASSERT_NE(scene->GetLightmap(1), nullptr);
    EXPECT_EQ(Texel(scene->GetLightmap(1), 128, 1), 0xFF5A5A5Au);
    EXPECT_EQ(scene->GetLightmap(2), nullptr);
    EXPECT_NE(Errors().find("face 2 needs a lightmap of 128 x 128 samples"), std::string::npos) << Errors();
}

TEST_F(LevelGeometry, FacesWhoseTextureBoxIsNotRepresentableGetNoLightmap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        float s[4];
        float x0, x1;
        bool lightmap;
    } cases[] = {
        {"just inside the 16-bit extents", {1, 0, 0, 0}, 32736, 32752, true},
        {"past the 16-bit extents", {1, 0, 0, 0}, 32760, 32770, false},
        {"a span wider than the 16-bit size", {1, 0, 0, 0}, -20000, 20000, false},
        {"past the int range", {1, 0, 0, 0}, 0, 3e9f, false},
        {"spanning past the int range both ways", {1, 0, 0, 0}, -2.1e10f, 2.1e10f, false},
        {"far below zero", {1, 0, 0, -3e10f}, 0, 64, false},
        {"a huge texture vector", {1e30f, 0, 0, 0}, 0, 64, false},
        {"an infinite offset", {1, 0, 0, inf}, 0, 64, false},
        {"a NaN texture vector", {nan, 0, 0, 0}, 0, 64, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Face 0 is the one under test, face 1 an ordinary lit face under the same points.
        FaceLevel level;
        level.AddTexInfo("base/wall");
        std::copy(c.s, c.s + 4, level.texInfos[0].s);
        level.AddTexInfo("base/wall");
        level.faces.push_back({c.x0, 0, c.x1, 16, 0, 0, {0, 255, 255, 255}});
        level.faces.push_back({0, 0, 32, 16, 1, 0, {0, 255, 255, 255}});
        level.lighting.assign(3 * 2 * 3, 51);
        ClearErrors();
        Load(level);

        EXPECT_EQ(scene->GetLightmap(0) != nullptr, c.lightmap);
        ASSERT_NE(scene->GetLightmap(1), nullptr);
        const bool warned = Errors().find("face 0 has texture coordinates out of range") != std::string::npos;
        EXPECT_EQ(warned, !c.lightmap) << Errors();
        if (!c.lightmap)
        {
            // The light below a point comes from the ordinary face; far away, from none.
            D3DXVECTOR4 colour(0.5f, 0.5f, 0.5f, 0);
            scene->LightPoint(&colour, D3DXVECTOR3(8, 8, 100));
            EXPECT_NEAR(colour.x, 0.2f, 1e-5f);
            colour = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 0);
            scene->LightPoint(&colour, D3DXVECTOR3(1e10f, 8, 100));
            EXPECT_EQ(colour, D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1));
        }
    }
}

TEST_F(LevelGeometry, NormalsAndTangentsComeFromTheFacePlane)
{
    FaceLevel level;
    level.AddTexInfo("base/wall");
    level.faces.push_back({0, 0, 64, 64});
    Load(level);
    const std::vector<FaceVertex> v = Vertices();
    for (int i = 0; i < 4; ++i)
    {
        // Normal (0, 0, 1): |n.y| is not above |n.x|, so the tangent is (n.z, 0, -n.x).
        EXPECT_FLOAT_EQ(v[i].normal[2], 1.0f);
        EXPECT_FLOAT_EQ(v[i].tangent[0], 1.0f);
        EXPECT_FLOAT_EQ(v[i].tangent[1], 0.0f);
        EXPECT_FLOAT_EQ(v[i].tangent[2], 0.0f);
    }
    // The corners in face-edge order.
    EXPECT_FLOAT_EQ(v[2].position[0], 64.0f);
    EXPECT_FLOAT_EQ(v[2].position[1], 64.0f);
}

TEST_F(LevelGeometry, HeightMapBecomesANormalMapOnceHoweverManyUseIt)
{
    FaceLevel level;
    level.AddTexInfo("base/wall");
    level.AddTexInfo("base/wall", SURF_WARP);
    level.faces.push_back({0, 0, 64, 64, 0});
    level.faces.push_back({64, 0, 128, 64, 1});
    Load(level);
    Texture* normals = Cached<Texture>::Get("base/wall_local", false);
    // The load made the normal map: asking for it makes no texture.
    TakeCalls();
    IDirect3DTexture9* converted = normals->GetNormalMap();
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(CountPrefix(TakeCalls(), "CreateTexture"), 0);
    // A flat height map gives normals straight out of the picture: (0, 0, 1) as (128, 128, 255).
    const uint32_t texel = Texel(converted, 10, 10);
    EXPECT_NEAR(int((texel >> 16) & 255), 128, 1);
    EXPECT_NEAR(int((texel >> 8) & 255), 128, 1);
    EXPECT_EQ(texel & 255, 255u);

    // A second load of a level with the same texture keeps the converted map.
    Load(level, "again");
    EXPECT_EQ(Cached<Texture>::Get("base/wall_local", false)->GetNormalMap(), converted);
}

TEST_F(LevelGeometry, SkyNameComesFromTheWorldBlock)
{
    const struct
    {
        const char* entities;
        const char* sky;
    } cases[] = {
        {"{\n\"classname\" \"worldspawn\"\n\"sky\" \"dusk_\"\n}\n", "dusk_"},
        {"{\n\"classname\" \"worldspawn\"\n}\n", "default_"},
        {"{\n\"classname\" \"light\"\n\"sky\" \"dusk_\"\n}\n", ""},
        {"{\n\"classname\" \"light\"\n}\n{\n\"classname\" \"worldspawn\"\n\"sky\" \"night_\"\n}\n", "night_"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entities);
        FaceLevel level;
        level.entities = c.entities;
        level.AddTexInfo("base/wall");
        level.faces.push_back({0, 0, 64, 64});
        Load(level);
        for (int i = 0; i < Skybox::FACES; ++i)
        {
            const String file = String("env/") + c.sky + Skybox::SUFFIXES[i] + ".tga";
            // The cache hands out the texture the sky loaded when it holds that name already.
            EXPECT_EQ(scene->GetSkybox().GetFaceTexture(i), Cached<Texture>::Get(file, false)->GetTexture()) << file;
        }
        EXPECT_NE(Errors().find(std::string("env/") + c.sky + "lf.tga texture not found"), std::string::npos);
    }
}

TEST_F(LevelGeometry, SkyCubeCornersLieOnTheSizeGiven)
{
    SkyVertex v[24];
    Skybox::BuildVertices(3500, v);
    for (const SkyVertex& s : v)
    {
        EXPECT_FLOAT_EQ(std::fabs(s.position.x), 3500);
        EXPECT_FLOAT_EQ(std::fabs(s.position.y), 3500);
        EXPECT_FLOAT_EQ(std::fabs(s.position.z), 3500);
        EXPECT_NEAR(D3DXVec3Length(&s.position), 6062.18f, 0.01f);
    }
    // Each face's four corners lie in its plane: lf x = -s, up z = s, ft y = -s, rt x = s, dn z = -s,
    // bk y = s.
    const int axis[6] = {0, 2, 1, 0, 2, 1};
    const float side[6] = {-1, 1, -1, 1, -1, 1};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(v[4 * f + i].position[axis[f]], 3500 * side[f]) << f;
}

TEST_F(LevelGeometry, TheSkyCubeIsCentredOnTheEyeAndKeptWithinTheFarPlane)
{
    SkyVertex v[24];
    Skybox::BuildVertices(3500, v);
    const D3DXVECTOR3 eye(100, -200, 50);
    const struct
    {
        bool rightHanded;
        float farPlane;
        bool shrunk;
    } cases[] = {{true, 6000, true}, {false, 6000, true}, {true, 4000, true}, {true, 6200, false}, {false, 10000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.farPlane) + (c.rightHanded ? " right-handed" : " left-handed"));
        D3DXMATRIX projection;
        if (c.rightHanded)
            D3DXMatrixPerspectiveFovRH(&projection, 1.0f, 4.0f / 3.0f, 4.0f, c.farPlane);
        else
            D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 4.0f / 3.0f, 4.0f, c.farPlane);
        const D3DXMATRIX world = Skybox::WorldTransform(3500, eye, projection);
        for (const SkyVertex& s : v)
        {
            D3DXVECTOR3 placed;
            D3DXVec3TransformCoord(&placed, &s.position, &world);
            const D3DXVECTOR3 fromEye = placed - eye;
            const float distance = D3DXVec3Length(&fromEye);
            // No view direction puts a point farther than its distance from the eye.
            EXPECT_LT(distance, c.farPlane);
            if (c.shrunk)
                EXPECT_GT(distance, 0.98f * c.farPlane);
            else
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(fromEye[i], s.position[i], 1e-3f);
        }
    }
}

TEST_F(LevelGeometry, LevelWithoutFaceEdgesStillGetsTheSpareVertices)
{
    FaceLevel level;
    Load(level);
    ASSERT_TRUE(scene->IsLoaded());
    D3DVERTEXBUFFER_DESC desc;
    scene->GetVertexBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 24u * 52u);
    EXPECT_EQ(scene->GetLightmapCount(), 0);
}

TEST_F(LevelGeometry, NodeAndLeafBoxesComeFromTheirBounds)
{
    FaceLevel level;
    level.AddTexInfo("base/wall");
    level.faces.push_back({0, 0, 64, 64});
    Load(level);
    ASSERT_GE(scene->GetNodeBoxCount(), 1);
    EXPECT_EQ(scene->GetNodeBox(0).centre, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(scene->GetNodeBox(0).halfExtents, D3DXVECTOR3(4096, 4096, 4096));
    // Leaf 0 spans z -4096 to 0: the integer sum halved as a float.
    EXPECT_EQ(scene->GetLeafBox(0).centre, D3DXVECTOR3(0, 0, -2048));
    EXPECT_EQ(scene->GetLeafBox(0).halfExtents, D3DXVECTOR3(4096, 4096, 2048));
    EXPECT_EQ(scene->GetLeafBoxCount(), scene->GetLevel().GetLeafCount());
}

TEST_F(LevelGeometry, FailedLoadLeavesNoLevel)
{
    FaceLevel good;
    good.AddTexInfo("base/wall");
    good.faces.push_back({0, 0, 64, 64, 0, 0});
    good.lighting.assign(5 * 5 * 3, 100);
    Load(good);
    ASSERT_TRUE(scene->IsLoaded());
    ASSERT_NE(scene->GetLightmap(0), nullptr);

    // A texture that is missing with no default texture to stand in for it fails the load after
    // the level file itself was read.
    std::filesystem::remove(m_dir / "textures/default.bmp");
    Cached<Texture>::Clear();
    FaceLevel bad;
    bad.AddTexInfo("base/missing");
    bad.faces.push_back({0, 0, 64, 64, 0, 0});
    bad.faces.push_back({0, 0, 64, 64, 0, 0});
    bad.lighting.assign(5 * 5 * 3, 100);
    const auto bytes = bad.Bytes();
    Write("maps/bad.bsp", std::string(bytes.begin(), bytes.end()));
    EXPECT_ANY_THROW(scene->LoadLevel("bad"));

    EXPECT_FALSE(scene->IsLoaded());
    EXPECT_EQ(scene->GetLightmapCount(), 0);
    EXPECT_EQ(scene->GetNodeBoxCount(), 0);
    EXPECT_EQ(scene->GetLeafBoxCount(), 0);
    EXPECT_EQ(scene->GetVertexBuffer(), nullptr);
    EXPECT_EQ(scene->GetLevel().GetFaceCount(), 0);
    // Nothing is drawn from what is left.
    TakeCalls();
    const Camera camera({32, 32, 100}, {32, 32, 0}, {0, 1, 0});
    scene->Render(camera.projection, camera.view);
    EXPECT_TRUE(TakeCalls().empty());
}
