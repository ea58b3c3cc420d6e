// A frame on the recording device: which faces are collected and in what order they are drawn,
// the sky and the translucent faces, the tint, the camera's parameters, a camera outside every
// cluster, brush models, the light below a point, and the tint quad across a device reset.
#include "SceneFixture.h"

using namespace SceneTest;
using namespace Vandrel;

namespace
{
    // The DrawPrimitive calls in order, as (type, first vertex, triangles).
    std::vector<std::string> Draws(const std::vector<std::string>& calls)
    {
        std::vector<std::string> draws;
        // The opening parenthesis is part of the prefix, so a call whose name merely begins with
        // DrawPrimitive is not counted. Cutting off the name leaves the arguments, such as "(6, 4,
        // 2)".
        for (const std::string& c : calls)
            if (c.rfind("DrawPrimitive(", 0) == 0)
                draws.push_back(c.substr(std::string("DrawPrimitive").size()));
        return draws;
    }

    // Looks straight down, so up has to be y: the z default of Camera would be parallel to the
    // view direction and give no usable matrix. From 200 units up, 90 degrees reach 200 units to
    // each side, which takes in the whole 64 x 64 face.
    const Camera kAbove({32, 32, 200}, {32, 32, 0}, {0, 1, 0});
}

class SceneRender : public SceneFixture
{
protected:
    // Faces 0..6 with texture infos 4, 0, 1, 2, 3, 5, 0: opaque, opaque, one third, sky, not
    // drawn, opaque, two thirds, opaque.
    FaceLevel MixedLevel()
    {
        FaceLevel level;
        level.AddTexInfo("base/wall");                       // 0 opaque
        level.AddTexInfo("base/floor", SURF_TRANS33);        // 1
        level.AddTexInfo("base/wall", SURF_SKY);             // 2
        level.AddTexInfo("base/wall", SURF_NODRAW);          // 3
        level.AddTexInfo("base/floor");                      // 4 opaque
        level.AddTexInfo("base/floor", SURF_TRANS66);        // 5
        // All seven faces cover the same square, so only their flags can decide how they are
        // treated. The infos are out of order so that sorting shows. Bytes() gives each face four
        // vertices of its own, so face i starts at vertex 4 * i and a draw call tells which face
        // it was.
        for (int t : {4, 0, 1, 2, 3, 5, 0})
            level.faces.push_back({0, 0, 64, 64, t});
        return level;
    }
};

TEST_F(SceneRender, NothingBeforeALevelHasLoaded)
{
    // A tint with full alpha is set first, so the empty call list shows that even the tint needs a
    // level.
    scene->SetTint(0xFF000000);
    TakeCalls();
    scene->Render(kAbove.projection, kAbove.view);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SceneRender, FacesAreSortedIntoOpaqueTranslucentSkyAndNotDrawn)
{
    Load(MixedLevel());
    // Throws away the calls made by the load, so that those taken after Render belong to the frame
    // alone.
    TakeCalls();
    scene->Render(kAbove.projection, kAbove.view);
    const std::vector<std::string> calls = TakeCalls();

    // Faces 1, 6 and 0. The face with SURF_NODRAW is in neither list, and the sky face only shows
    // through IsSkyVisible.
    ASSERT_EQ(scene->GetOpaqueFaceCount(), 3);
    EXPECT_EQ(scene->GetOpaqueFace(0)->texInfo, 0);
    EXPECT_EQ(scene->GetOpaqueFace(1)->texInfo, 0);
    EXPECT_EQ(scene->GetOpaqueFace(2)->texInfo, 4);
    ASSERT_EQ(scene->GetTranslucentFaceCount(), 2);
    EXPECT_EQ(scene->GetTranslucentFace(0)->texInfo, 1);
    EXPECT_EQ(scene->GetTranslucentFace(1)->texInfo, 5);
    EXPECT_TRUE(scene->IsSkyVisible());

    // Opaque faces by texture info (faces 1 and 6, then 0), the six sky faces, then the
    // translucent faces 2 and 5; every face is a fan of two triangles from its first edge.
    const std::vector<std::string> expected = {
        "(6, 4, 2)", "(6, 24, 2)", "(6, 0, 2)",                                       // opaque
        "(6, 0, 2)", "(6, 4, 2)", "(6, 8, 2)", "(6, 12, 2)", "(6, 16, 2)", "(6, 20, 2)",  // sky
        "(6, 8, 2)", "(6, 20, 2)",                                                    // translucent
    };
    const std::vector<std::string> draws = Draws(calls);
    // Has to stop the test on a mismatch, because the lines below index draws by the positions in
    // expected.
    ASSERT_EQ(draws.size(), expected.size());
    // The two faces of texture info 0 may come in either order.
    EXPECT_TRUE((draws[0] == expected[0] && draws[1] == expected[1]) || (draws[0] == expected[1] && draws[1] == expected[0]));
    for (size_t i = 2; i < expected.size(); ++i)
        EXPECT_EQ(draws[i], expected[i]) << i;
    // Three opaque and two translucent faces; the six draws of the sky cube do not count.
    EXPECT_EQ(scene->GetFacesDrawn(), 5);

    // One third, then two thirds, as the blend factor.
    const auto third = std::find(calls.begin(), calls.end(), "SetRenderState(193, 1431655765)");
    // The factor repeats one byte in all four channels: 1431655765 is 0x55555555, and 85 / 255 is
    // one third; 2863311530 is 0xAAAAAAAA, and 170 / 255 is two thirds.
    const auto twoThirds = std::find(calls.begin(), calls.end(), "SetRenderState(193, 2863311530)");
    EXPECT_NE(third, calls.end());
    EXPECT_NE(twoThirds, calls.end());
    EXPECT_LT(third, twoThirds);
    // Only depth and stencil are cleared.
    EXPECT_EQ(CountPrefix(calls, "Clear("), 1);
    // Flags 6 are depth (2) plus stencil (4), without the colour target (1). Together with the
    // count above, this is the only clear of the frame.
    EXPECT_EQ(CountPrefix(calls, "Clear(0, 6, "), 1);
}

TEST_F(SceneRender, LevelWithoutSkyFacesNeverDrawsTheSky)
{
    FaceLevel level;
    level.AddTexInfo("base/wall");
    level.faces.push_back({0, 0, 64, 64});
    Load(level);
    TakeCalls();
    scene->Render(kAbove.projection, kAbove.view);
    EXPECT_FALSE(scene->IsSkyVisible());
    // The sky's first draw would read "(6, 0, 2)" too, so it is the length of the list that rules
    // the sky out. It also shows that no tint is drawn unless one is set.
    EXPECT_EQ(Draws(TakeCalls()), std::vector<std::string>{"(6, 0, 2)"});
}

TEST_F(SceneRender, CameraParametersComeFromTheView)
{
    Load(MixedLevel());
    // The two points differ in x only, so the view direction is exactly +x and the expected light
    // direction can be worked out by hand.
    const D3DXVECTOR3 eye(10, -20, 30), at(110, -20, 30);
    const Camera camera(eye, at);
    scene->Render(camera.projection, camera.view);
    ID3DXEffect* effect = scene->GetEffect();
    D3DXVECTOR4 v;
    ASSERT_EQ(effect->GetVector(effect->GetParameterBySemantic(nullptr, "CAMERAPOS"), &v), D3D_OK);
    EXPECT_NEAR(v.x, 10, 1e-3f);
    EXPECT_NEAR(v.y, -20, 1e-3f);
    EXPECT_NEAR(v.z, 30, 1e-3f);
    // The right-handed view's third column points backwards, (-1, 0, 0): the light direction is
    // normalize((1, 0, 0) - (0, 0, 1)).
    ASSERT_EQ(effect->GetVector(effect->GetParameterBySemantic(nullptr, "LIGHTDIR"), &v), D3D_OK);
    // The difference is (1, 0, -1) with length 1.41421, so each non-zero part becomes 0.70711 in
    // size.
    EXPECT_NEAR(v.x, 0.70711f, 1e-4f);
    EXPECT_NEAR(v.y, 0, 1e-4f);
    EXPECT_NEAR(v.z, -0.70711f, 1e-4f);
    D3DXMATRIX vp, expected;
    // D3DX transforms row vectors, so the view comes first in the product and the projection
    // second.
    D3DXMatrixMultiply(&expected, &camera.view, &camera.projection);
    ASSERT_EQ(effect->GetMatrix(effect->GetParameterBySemantic(nullptr, "VIEWPROJECTION"), &vp), D3D_OK);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(vp.m[r][c], expected.m[r][c]);
}

TEST_F(SceneRender, CameraOutsideEveryClusterDrawsOnlyTheTint)
{
    FaceLevel level = MixedLevel();
    level.withVisibility = true;
    Load(level);
    // At z = -50 the eye is behind the level's only node plane, in the solid leaf with cluster -1,
    // although it looks up at the faces.
    const Camera below({32, 32, -50}, {32, 32, 0}, {0, 1, 0});
    for (D3DCOLOR tint : {0x00FFFFFFu, 0x80000000u})
    {
        scene->SetTint(tint);
        TakeCalls();
        scene->Render(below.projection, below.view);
        const std::vector<std::string> calls = TakeCalls();
        EXPECT_EQ(scene->GetCameraCluster(), -1);
        EXPECT_EQ(scene->GetOpaqueFaceCount(), 0);
        EXPECT_FALSE(scene->IsSkyVisible());
        EXPECT_EQ(CountPrefix(calls, "Clear(0, 6, "), 1);
        // Type 5 is a triangle strip, which only the tint quad uses here; faces and sky are fans,
        // type 6.
        EXPECT_EQ(Draws(calls), tint == 0x80000000u ? std::vector<std::string>{"(5, 0, 2)"} : std::vector<std::string>{});
    }
}

TEST_F(SceneRender, TintIsDrawnOverEverythingOnlyWhileItsAlphaIsNotZero)
{
    Load(MixedLevel());
    // 0x00FFFFFF has colour but no alpha and must count as no tint, just like 0.
    const struct
    {
        D3DCOLOR tint;
        bool drawn;
    } cases[] = {{0, false}, {0x00FFFFFF, false}, {0x80000000, true}, {0xFF000000, true}};
    for (const auto& c : cases)
    {
        scene->SetTint(c.tint);
        TakeCalls();
        scene->Render(kAbove.projection, kAbove.view);
        const std::vector<std::string> calls = TakeCalls();
        const std::vector<std::string> draws = Draws(calls);
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws.back() == "(5, 0, 2)", c.drawn) << std::hex << c.tint;
        if (c.drawn)
        {
            // The colour comes from the texture factor; depth test off around it.
            EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRenderState(60, " + std::to_string(c.tint) + ")"), calls.end());
            // State 27 is alpha blending. Switching it off is the last call of the frame, so
            // blending does not stay on for whatever is drawn next.
            EXPECT_EQ(calls.back(), "SetRenderState(27, 0)");
        }
    }
}

TEST_F(SceneRender, TintQuadCoversTheScreenAfterADeviceReset)
{
    Load(MixedLevel());
    // Asks the scene for the quad on each call instead of keeping a pointer, since a reset may
    // replace the buffer. If the lock fails the list stays empty and the comparison fails.
    const auto corners = [&] {
        std::vector<std::pair<float, float>> out;
        ScreenVertex v[4];
        void* data = nullptr;
        if (SUCCEEDED(scene->GetTintQuad()->Lock(0, 0, &data, D3DLOCK_READONLY)))
        {
            std::memcpy(v, data, sizeof v);
            scene->GetTintQuad()->Unlock();
            for (const ScreenVertex& s : v)
                out.push_back({s.x, s.y});
        }
        return out;
    };
    using Corners = std::vector<std::pair<float, float>>;
    // Strip order: bottom left, top left, bottom right, top right, in pixels with y downwards.
    EXPECT_EQ(corners(), (Corners{{0, 600}, {0, 0}, {800, 600}, {800, 0}}));

    g_Graphics->SetWidth(1024);
    g_Graphics->SetHeight(768);
    g_Graphics->ApplyChanges();
    ASSERT_EQ(g_Graphics->GetWidth(), 1024u);
    // Nothing was loaded or rendered since the size changed, so the quad has to follow the reset
    // by itself.
    EXPECT_EQ(corners(), (Corners{{0, 768}, {0, 0}, {1024, 768}, {1024, 0}}));

    scene->SetTint(0x80000000);
    TakeCalls();
    scene->Render(kAbove.projection, kAbove.view);
    const std::vector<std::string> draws = Draws(TakeCalls());
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.front(), "(6, 4, 2)");
    EXPECT_EQ(draws.back(), "(5, 0, 2)");
}

TEST_F(SceneRender, BrushModelsDrawTheirFacesAndUnknownOnesNothing)
{
    FaceLevel level;
    level.AddTexInfo("base/wall");
    level.AddTexInfo("base/wall", SURF_SKY);
    level.faces.push_back({0, 0, 64, 64, 0});
    level.faces.push_back({0, 0, 64, 64, 1});   // brush model 1 is this sky face
    Load(level);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 5, 6, 7);
    // With two faces the level has models 0 and 1, so these are one below the range, the first
    // index past it and one far past it.
    for (int b : {-1, 2, 99})
    {
        TakeCalls();
        scene->DrawBrushModel(b, &world);
        EXPECT_TRUE(TakeCalls().empty()) << b;
    }
    TakeCalls();
    // Model 0 holds both faces, but the sky face gets no draw of its own.
    scene->DrawBrushModel(0, &world);
    EXPECT_EQ(Draws(TakeCalls()), (std::vector<std::string>{"(6, 0, 2)"}));
    scene->Render(kAbove.projection, kAbove.view);
    TakeCalls();
    scene->DrawBrushModel(1, &world);
    EXPECT_TRUE(Draws(TakeCalls()).empty());
    EXPECT_TRUE(scene->IsSkyVisible());
}

TEST_F(SceneRender, LightPointReadsTheLightmapBelowWithinReach)
{
    FaceLevel level;
    level.AddTexInfo("base/wall");
    level.faces.push_back({0, 0, 64, 64, 0, 0, {0, 1, 255, 255}});
    // Five by five samples in two styles: (51, 102, 153) and (51, 0, 0).
    for (int i = 0; i < 25; ++i)
        level.lighting.insert(level.lighting.end(), {51, 102, 153});
    // The samples of the second style follow the whole block of the first. Added up they give
    // (102, 102, 153), which over 255 is the (0.4, 0.4, 0.6) expected below.
    for (int i = 0; i < 25; ++i)
        level.lighting.insert(level.lighting.end(), {51, 0, 0});
    Load(level);

    const struct
    {
        D3DXVECTOR3 p;
        D3DXVECTOR4 expected;
    } cases[] = {
        {{20, 20, 100}, {0.4f, 0.4f, 0.6f, 1}},
        {{20, 20, 2000}, {0.4f, 0.4f, 0.6f, 1}},
        {{20, 20, 3000}, {0.25f, 0.25f, 0.25f, 1}},    // out of reach: unchanged
        {{500, 20, 100}, {0.25f, 0.25f, 0.25f, 1}},    // above no face
    };
    for (const auto& c : cases)
    {
        // Starts from values no lit case expects: 0.25 left in place means no light was found, and
        // w goes from 0 to 1 either way.
        D3DXVECTOR4 colour(0.25f, 0.25f, 0.25f, 0);
        scene->LightPoint(&colour, c.p);
        EXPECT_NEAR(colour.x, c.expected.x, 1e-5f) << c.p.x << "," << c.p.z;
        EXPECT_NEAR(colour.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(colour.z, c.expected.z, 1e-5f);
        EXPECT_EQ(colour.w, 1.0f);
    }

    // The same face without any samples. The point is at the height that was out of reach above,
    // yet the black start colour must turn white, so a level without light data gives full light
    // everywhere, not just over a face.
    FaceLevel dark = level;
    dark.lighting.clear();
    Load(dark, "dark");
    D3DXVECTOR4 colour(0, 0, 0, 0);
    scene->LightPoint(&colour, D3DXVECTOR3(20, 20, 3000));
    EXPECT_EQ(colour, D3DXVECTOR4(1, 1, 1, 1));
}
