// A frame: the faces visible from the camera's cluster and inside the frustum, the objects in
// view, the sky, the translucent faces and the screen tint.
#include "scene/BspSceneManager.h"

#include "graphics/AutoList.h"
#include "graphics/Texture.h"
#include "models/Model.h"
#include "particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace Vandrel
{
    namespace
    {
        // The eye of a view matrix: for each axis i, -(T . R_i) / |C_i|^2.
        D3DXVECTOR3 EyeOf(const D3DXMATRIX& view)
        {
            // The eye is the point the view matrix sends to the origin. For a pure rotation the
            // divisor is 1: with unrotated axes and T = (-10, 0, 5) the eye is (10, 0, -5). A
            // uniform scale is divided out, and an axis whose column is zero yields 0 instead of a
            // division by zero.
            const D3DXVECTOR3 t(view._41, view._42, view._43);
            D3DXVECTOR3 eye;
            for (int i = 0; i < 3; ++i)
            {
                const D3DXVECTOR3 row(view.m[i][0], view.m[i][1], view.m[i][2]);
                const D3DXVECTOR3 col(view.m[0][i], view.m[1][i], view.m[2][i]);
                const float lengthSq = D3DXVec3Dot(&col, &col);
                eye[i] = lengthSq != 0.0f ? -D3DXVec3Dot(&t, &row) / lengthSq : 0.0f;
            }
            return eye;
        }
    }

    // Sets the camera's values in the effect and the device, collects the visible faces and then
    // draws in a fixed order. The frustum and the camera cluster must be known before CollectFaces
    // and DrawObjects, which both cull with them.
    void BspSceneManager::Render(const D3DXMATRIX& projection, const D3DXMATRIX& view)
    {
        if (!m_level.IsLoaded())
            return;
        m_facesDrawn = 0;

        const D3DXVECTOR3 forward(view._13, view._23, view._33);
        // The light direction follows the camera, tilted by the world's z axis: looking along (1,
        // 0, 0) gives (-1, 0, -1), normalised to about (-0.71, 0, -0.71).
        D3DXVECTOR3 lightDir = -forward - D3DXVECTOR3(0, 0, 1);
        D3DXVec3Normalize(&lightDir, &lightDir);
        const D3DXVECTOR4 light(lightDir.x, lightDir.y, lightDir.z, 0);
        m_effect->SetVector(m_lightDir, &light);

        D3DXMATRIX viewProjection;
        // Direct3D multiplies row vectors from the left, so the view comes before the projection.
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        ExtractFrustumPlanes(m_frustum, viewProjection);
        m_effect->SetMatrix(m_viewProjection, &viewProjection);

        const D3DXVECTOR3 eye = EyeOf(view);
        const D3DXVECTOR4 eye4(eye.x, eye.y, eye.z, 1);
        m_effect->SetVector(m_cameraPos, &eye4);

        // The cluster is -1 when no leaf is found for the eye, and the visibility tests of this
        // frame are made with that value.
        const int leaf = m_level.FindLeaf(eye);
        m_cameraCluster = leaf >= 0 ? m_level.GetLeaf(leaf)->cluster : -1;

        // Depth and stencil are cleared here; the colour target keeps what it held.
        m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);

        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        m_device->SetTransform(D3DTS_WORLD, &identity);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);

        // These results are rebuilt in each frame, so they have to be emptied before the walk adds
        // to them.
        m_skyVisible = false;
        m_opaqueFaces.clear();
        m_translucentFaces.clear();
        CollectFaces(0, true);
        DrawOpaqueFaces();
        DrawObjects(view);
        // The sky waits for DrawObjects because a brush model with a sky face can set m_skyVisible
        // too. It comes before the translucent faces so that they blend over it.
        if (m_skyVisible)
            m_skybox.Render(eye, projection);
        DrawTranslucentFaces();
        DrawTint();
    }

    // Walks the tree from a node and sorts the faces of the visible leaves into the opaque and
    // translucent lists. It adds to the lists without clearing them.
    void BspSceneManager::CollectFaces(int node, bool testFrustum)
    {
        if (node < 0)
        {
            // A negative child is a leaf, counted from -1: -1 is leaf 0 and -5 is leaf 4.
            const int l = -1 - node;
            const BspLeaf& leaf = *m_level.GetLeaf(l);
            if (!m_level.IsClusterVisible(m_cameraCluster, leaf.cluster))
                return;
            if (testFrustum && BoxInFrustum(m_frustum, m_leafBoxes[size_t(l)].centre, m_leafBoxes[size_t(l)].halfExtents) ==
                                   FRUSTUM_OUTSIDE)
                return;
            const uint16_t* leafFaces = m_level.GetLeafFaces();
            for (int i = leaf.firstLeafFace; i < leaf.firstLeafFace + leaf.numLeafFaces; ++i)
            {
                const BspFace* face = m_level.GetFace(leafFaces[i]);
                const int32_t flags = m_level.GetTexInfo(face->texInfo)->flags;
                // The order of the tests matters: a translucent face is listed as such whatever
                // its other flags say, and a sky face is not listed at all but makes Render draw
                // the skybox.
                if (flags & (SURF_TRANS33 | SURF_TRANS66))
                    m_translucentFaces.push_back(face);
                else if (flags & SURF_SKY)
                    m_skyVisible = true;
                else if (!(flags & SURF_NODRAW))
                    m_opaqueFaces.push_back(face);
            }
            return;
        }
        if (testFrustum)
        {
            const NodeBox& box = m_nodeBoxes[size_t(node)];
            const int r = BoxInFrustum(m_frustum, box.centre, box.halfExtents);
            if (r == FRUSTUM_OUTSIDE)
                return;
            // Whatever lies below a node that is wholly inside the frustum is inside as well, so
            // its children skip the test.
            if (r == FRUSTUM_INSIDE)
                testFrustum = false;
        }
        const BspNode& n = *m_level.GetNode(node);
        CollectFaces(n.children[0], testFrustum);
        CollectFaces(n.children[1], testFrustum);
    }

    // Must be called again whenever something else may have bound its own vertices, as the tint
    // quad does.
    void BspSceneManager::BindFaceVertices()
    {
        m_device->SetStreamSource(0, m_vertexBuffer.Get(), 0, sizeof(FaceVertex));
        m_device->SetVertexDeclaration(m_vertexDecl.Get());
    }

    // The world matrix stays set on the device after the draw, so the next fixed-function user has
    // to call this again or it inherits the last model's transform.
    void BspSceneManager::UseFixedFunction(const D3DXMATRIX* world)
    {
        m_device->SetVertexShader(nullptr);
        m_device->SetPixelShader(nullptr);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        m_device->SetTransform(D3DTS_WORLD, world ? world : &identity);
    }

    // The states that the opaque faces and the brush models share. Blending is switched off here
    // because DrawTranslucentFaces switches it on.
    void BspSceneManager::SetFaceStates()
    {
        BindFaceVertices();
        Graphics& g = *g_Graphics;
        g.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        g.SetRenderState(D3DRS_DITHERENABLE, TRUE);
        g.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        g.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        const unsigned anisotropy = g.GetAnisotropy();
        const DWORD filterCaps = g.GetCaps().TextureFilterCaps;
        // Anisotropic filtering is chosen separately for magnification and minification, each by
        // its own capability bit, with linear as the fallback.
        const DWORD mag = (filterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
        const DWORD min = (filterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
        for (DWORD s = 0; s < 3; ++s)
        {
            // An anisotropy of 0 leaves the sampler's present maximum as it is.
            if (anisotropy != 0)
                g.SetSamplerState(s, D3DSAMP_MAXANISOTROPY, anisotropy);
            g.SetSamplerState(s, D3DSAMP_MAGFILTER, mag);
            g.SetSamplerState(s, D3DSAMP_MINFILTER, min);
            g.SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        }
    }

    IDirect3DTexture9* BspSceneManager::ColourMap(const BspTexInfo& texInfo) const
    {
        return Cached<Texture>::Get(texInfo.texture, false)->GetTexture();
    }

    // A fan over n vertices has n - 2 triangles, so 5 edges make 3. Callers must pass a face with
    // at least 3 edges: with 1 the unsigned count would wrap to a huge number.
    void BspSceneManager::DrawFace(const BspFace& face)
    {
        m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, UINT(face.firstEdge), UINT(face.numEdges - 2));
        ++m_facesDrawn;
    }

    void BspSceneManager::DrawOpaqueFaces()
    {
        // Ordering by texture info puts faces with the same maps side by side, so the textures
        // change less often. The translucent list is sorted here as well, before
        // DrawTranslucentFaces uses it, and therefore is not in depth order.
        const auto byTexInfo = [](const BspFace* a, const BspFace* b) { return a->texInfo < b->texInfo; };
        std::sort(m_opaqueFaces.begin(), m_opaqueFaces.end(), byTexInfo);
        std::sort(m_translucentFaces.begin(), m_translucentFaces.end(), byTexInfo);

        SetFaceStates();
        // Kept across passes: the effect's parameters hold their values from one pass to the next,
        // so they need setting again just when the texture info changes.
        int last = -1;
        const BspFace* faces = m_level.GetFaces();
        UINT passes = 0;
        // With this flag the effect does not restore the device state at End, so the code that
        // draws next has to set what it needs.
        m_effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
        for (UINT pass = 0; pass < passes; ++pass)
        {
            m_effect->BeginPass(pass);
            for (const BspFace* face : m_opaqueFaces)
            {
                const BspTexInfo& ti = *m_level.GetTexInfo(face->texInfo);
                if (face->texInfo != last)
                {
                    last = face->texInfo;
                    m_effect->SetTexture(m_colourMap, ColourMap(ti));
                    m_effect->SetTexture(m_normalMap,
                                         Cached<Texture>::Get(String(ti.texture) + kNormalMapSuffix, false)->GetNormalMap());
                }
                // The face's place in the level's array is also its index in m_lightmaps, which
                // pointer subtraction recovers even though the list has been sorted.
                IDirect3DTexture9* lightmap = (ti.flags & SURF_WARP) ? nullptr : m_lightmaps[size_t(face - faces)].Get();
                m_effect->SetTexture(m_lightmap, lightmap);
                // Parameters changed between BeginPass and EndPass reach the device only through
                // this call.
                m_effect->CommitChanges();
                if (face->numEdges >= 3)
                    DrawFace(*face);
            }
            m_effect->EndPass();
        }
        m_effect->End();
    }

    void BspSceneManager::DrawObjects(const D3DXMATRIX& view)
    {
        // The live models, nearest first, when in view and in a cluster the camera sees: mesh
        // models lit by the lightmap below them, brush models from the level.
        const auto depth = [&view](Model* m) {
            const D3DXVECTOR3& p = *m->GetPosition();
            // The z coordinate of the position in view space, which is its distance along the
            // viewing direction and not the straight distance to the eye.
            return p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43;
        };
        AutoList<Model>::Sort([&](Model* a, Model* b) { return depth(a) < depth(b); });
        for (auto it = AutoList<Model>::Begin(); it != AutoList<Model>::End(); ++it)
        {
            Model* model = *it;
            // The box test comes first because it is a single check, while the cluster list may
            // take several.
            if (BoxInFrustum(m_frustum, *model->GetPosition(), *model->GetExtents()) == FRUSTUM_OUTSIDE)
                continue;
            bool seen = false;
            // The list of clusters ends with -1, and one visible cluster is enough.
            for (const int* c = model->GetClusters(); *c != -1 && !seen; ++c)
                seen = m_level.IsClusterVisible(m_cameraCluster, *c);
            if (!seen)
                continue;
            if (!model->IsBrush())
            {
                // Starts white because LightPoint leaves the colour alone when it finds no lit
                // face below the model.
                D3DXVECTOR4 colour(1, 1, 1, 1);
                LightPoint(&colour, *model->GetPosition());
                m_effect->SetVector(m_diffuse, &colour);
                model->Render();
            }
            else
                DrawBrushModel(model->GetBrushModel(), model->GetWorldMatrix());
            if (m_drawBBox)
                model->DrawBoundingBoxes();
        }
        // Then the fixed-function state below, then the live particle systems in view.
        UseFixedFunction(nullptr);
        for (auto it = ParticleSystem::Begin(); it != ParticleSystem::End(); ++it)
        {
            ParticleSystem* system = *it;
            if (SphereInFrustum(m_frustum, system->GetPosition(), system->GetRadius()) == FRUSTUM_OUTSIDE)
                continue;
            for (const int* cluster = system->GetClusters(); *cluster != -1; ++cluster)
            {
                if (m_level.IsClusterVisible(m_cameraCluster, *cluster))
                {
                    system->Render(m_device.Get());
                    // One visible cluster is enough; going on would draw the system once for each
                    // of them.
                    break;
                }
            }
        }
    }

    // Draws straight from the level's vertex buffer, since the faces of brush models were built
    // along with the others. It can raise m_skyVisible, which Render reads after the objects.
    void BspSceneManager::DrawBrushModel(int brushModel, const D3DXMATRIX* world)
    {
        if (!m_level.IsLoaded() || brushModel < 0 || brushModel >= m_level.GetModelCount())
            return;
        UseFixedFunction(world);
        Graphics& g = *g_Graphics;
        g.SetRenderState(D3DRS_LIGHTING, FALSE);
        for (DWORD stage = 0; stage < 2; ++stage)
        {
            // Stage 0 multiplies the colour map with the diffuse colour, and stage 1 multiplies
            // that result with the lightmap.
            g.SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
            g.SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            g.SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        }
        SetFaceStates();
        const BspModel& model = *m_level.GetModel(brushModel);
        // Here the index is the level's own face number, so it selects the lightmap directly.
        for (int f = model.firstFace; f < model.firstFace + model.numFaces; ++f)
        {
            const BspFace& face = *m_level.GetFace(f);
            const BspTexInfo& ti = *m_level.GetTexInfo(face.texInfo);
            if (ti.flags & (SURF_NODRAW | SURF_TRANS33 | SURF_TRANS66))
                continue;
            if (ti.flags & SURF_SKY)
            {
                m_skyVisible = true;
                continue;
            }
            m_device->SetTexture(0, ColourMap(ti));
            m_device->SetTexture(1, (ti.flags & SURF_WARP) ? nullptr : m_lightmaps[size_t(f)].Get());
            if (face.numEdges >= 3)
                DrawFace(face);
        }
    }

    // Blends each listed face over what is already in the target, with a constant weight instead
    // of a texture's alpha. Models, particles and the sky may have bound other vertices and
    // shaders since the opaque faces, so both are set again.
    void BspSceneManager::DrawTranslucentFaces()
    {
        BindFaceVertices();
        UseFixedFunction(nullptr);
        Graphics& g = *g_Graphics;
        g.SetRenderState(D3DRS_LIGHTING, FALSE);
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // The result is source * factor + target * (1 - factor), with the factor set for each face
        // in the loop.
        g.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR);
        g.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVBLENDFACTOR);
        g.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        g.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        g.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Ends the texture stages after the colour map, so the lightmap stage that DrawBrushModel
        // sets up plays no part here.
        g.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        g.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        g.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        for (const BspFace* face : m_translucentFaces)
        {
            const BspTexInfo& ti = *m_level.GetTexInfo(face->texInfo);
            // 0x55 is 85 of 255, a third of the face's colour over two thirds of the background;
            // 0xAA is 170 of 255, the reverse. A face with both flags gets the third.
            g.SetRenderState(D3DRS_BLENDFACTOR, (ti.flags & SURF_TRANS33) ? 0x55555555u : 0xAAAAAAAAu);
            m_device->SetTexture(0, ColourMap(ti));
            if (face->numEdges >= 3)
                DrawFace(*face);
        }
    }

    void BspSceneManager::DrawTint()
    {
        // The top byte of the tint is its alpha. At 0 the blend would leave the picture unchanged,
        // so nothing is drawn.
        if ((m_tint >> 24) == 0 || !m_tintQuad)
            return;
        Graphics& g = *g_Graphics;
        // Without the depth test the quad covers the whole scene, whatever depth was drawn before
        // it.
        g.SetRenderState(D3DRS_ZENABLE, FALSE);
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        g.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The colour comes from this factor and not from the vertices, so a new tint needs no
        // change to the buffer. A tint of 0x80FF0000 has alpha 128 / 255 and mixes about half red
        // into the picture.
        g.SetRenderState(D3DRS_TEXTUREFACTOR, m_tint);
        g.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        g.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        g.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        g.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        // The positions are already in screen space, so no transform applies. This also replaces
        // the vertex declaration, which BindFaceVertices sets again for the next faces.
        m_device->SetFVF(TINT_FVF);
        m_device->SetStreamSource(0, m_tintQuad.Get(), 0, sizeof(ScreenVertex));
        m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        // The depth test must be back on before the next frame, since SetFaceStates does not set
        // it.
        g.SetRenderState(D3DRS_ZENABLE, TRUE);
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}
