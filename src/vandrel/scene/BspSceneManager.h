// The renderer of the level and of what stands in it: at construction the device objects that do
// not depend on a level (state manager, vertex layout, effect pool, the "face" effect), at each
// level load the level's vertex buffer, lightmaps, normal maps, sky and node boxes, and each frame
// the visible faces, the objects in view, the sky, the translucent faces and the screen tint.
#pragma once

#include "graphics/ComRef.h"
#include "graphics/EffectStateManager.h"
#include "graphics/Graphics.h"
#include "platform/String.h"
#include "platform/d3d9.h"
#include "platform/d3dx9effect.h"
#include "scene/Frustum.h"
#include "scene/SceneTypes.h"
#include "scene/Skybox.h"
#include "world/BspLevel.h"

#include <vector>

namespace Vandrel
{
    class Texture;

    // Vertex of the screen tint: a screen position and a colour.
    struct ScreenVertex
    {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    static_assert(sizeof(ScreenVertex) == 20, "the screen vertex is 20 bytes");

    class BspSceneManager : public Graphics::Observer
    {
    public:
        static constexpr float SKY_SIZE = 3500.0f;
        static constexpr DWORD TINT_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
        // Records after the last face edge that are never drawn, so the buffer is never empty.
        static constexpr int SPARE_VERTICES = 24;
        // The side of the lightmap accumulation buffer, in samples.
        static constexpr int MAX_LIGHTMAP_SIDE = 128;
        // How far below a point the light walk looks for a lit face.
        static constexpr float LIGHT_REACH = 2048.0f;

        BspSceneManager();
        ~BspSceneManager() override;
        BspSceneManager(const BspSceneManager&) = delete;
        BspSceneManager& operator=(const BspSceneManager&) = delete;

        void OnLostDevice() override;
        void OnResetDevice() override;

        // Loads "maps/" + name + ".bsp" and builds its render data. A failure leaves no level.
        void LoadLevel(String name);
        BspLevel& GetLevel() { return m_level; }
        bool IsLoaded() const { return m_level.IsLoaded(); }
        bool GetDrawBBox() const { return m_drawBBox; }
        void SetDrawBBox(bool draw) { m_drawBBox = draw; }
        void SetTint(D3DCOLOR colour) { m_tint = colour; }
        D3DCOLOR GetTint() const { return m_tint; }
        void ReleaseLevelResources();

        // The frame from the camera of these matrices; nothing while no level is loaded.
        void Render(const D3DXMATRIX& projection, const D3DXMATRIX& view);

        // Draws the faces of brush model b of the level with the world matrix, fixed-function;
        // a model the level does not have draws nothing.
        void DrawBrushModel(int brushModel, const D3DXMATRIX* world);
        // The light colour at p from the lightmap of the first lit face below it (up to
        // LIGHT_REACH); white in a level without lightmap samples, unchanged when none is found.
        void LightPoint(D3DXVECTOR4* colour, const D3DXVECTOR3& p);

        // What the last frame met and drew, and what the last load built.
        int GetOpaqueFaceCount() const { return int(m_opaqueFaces.size()); }
        int GetTranslucentFaceCount() const { return int(m_translucentFaces.size()); }
        const BspFace* GetOpaqueFace(int i) const { return m_opaqueFaces[i]; }
        const BspFace* GetTranslucentFace(int i) const { return m_translucentFaces[i]; }
        bool IsSkyVisible() const { return m_skyVisible; }
        int GetCameraCluster() const { return m_cameraCluster; }
        int GetFacesDrawn() const { return m_facesDrawn; }
        const D3DXPLANE* GetFrustum() const { return m_frustum; }
        IDirect3DTexture9* GetLightmap(int face) const { return m_lightmaps[face].Get(); }
        const FaceExtents& GetFaceExtents(int face) const { return m_faceExtents[face]; }
        int GetLightmapCount() const { return int(m_lightmaps.size()); }
        const NodeBox& GetNodeBox(int node) const { return m_nodeBoxes[node]; }
        const NodeBox& GetLeafBox(int leaf) const { return m_leafBoxes[leaf]; }
        int GetNodeBoxCount() const { return int(m_nodeBoxes.size()); }
        int GetLeafBoxCount() const { return int(m_leafBoxes.size()); }
        IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_vertexBuffer.Get(); }
        IDirect3DVertexBuffer9* GetTintQuad() const { return m_tintQuad.Get(); }
        const Skybox& GetSkybox() const { return m_skybox; }
        ID3DXEffect* GetEffect() const { return m_effect; }

    private:
        // Level loading.
        void BuildLevel();
        void BuildFaceLightmap(int face, const D3DXVECTOR2& minUv, const D3DXVECTOR2& maxUv, FaceVertex* vertices,
                               Texture* colourMap);
        void BuildNormalMaps();
        void BuildBoxes();
        String FindSkyName() const;
        void ForgetLevel();

        // A frame.
        HRESULT CreateTintQuad();
        void CollectFaces(int node, bool testFrustum);
        void BindFaceVertices();
        // No shaders, and the world transform (identity for null).
        void UseFixedFunction(const D3DXMATRIX* world);
        void SetFaceStates();
        void DrawOpaqueFaces();
        void DrawObjects(const D3DXMATRIX& view);
        void DrawTranslucentFaces();
        void DrawTint();
        void DrawFace(const BspFace& face);
        int LightPointNode(D3DXVECTOR4* colour, int node, const D3DXVECTOR3& start, const D3DXVECTOR3& end);
        IDirect3DTexture9* ColourMap(const BspTexInfo& texInfo) const;

        D3DXPLANE m_frustum[6];
        BspLevel m_level;
        ComRef<IDirect3DVertexBuffer9> m_vertexBuffer;
        ComRef<IDirect3DVertexDeclaration9> m_vertexDecl;
        ComRef<IDirect3DVertexBuffer9> m_tintQuad;
        std::vector<ComRef<IDirect3DTexture9>> m_lightmaps;
        Skybox m_skybox;
        std::vector<NodeBox> m_nodeBoxes, m_leafBoxes;
        std::vector<const BspFace*> m_translucentFaces, m_opaqueFaces;
        bool m_skyVisible = false;
        bool m_drawBBox = false;
        int m_cameraCluster = -1;
        ComRef<IDirect3DDevice9> m_device;
        D3DCOLOR m_tint = 0;
        std::vector<FaceExtents> m_faceExtents;
        D3DXHANDLE m_cameraPos = nullptr, m_lightmap = nullptr, m_colourMap = nullptr, m_normalMap = nullptr;
        D3DXHANDLE m_viewProjection = nullptr, m_lightDir = nullptr, m_diffuse = nullptr;
        ID3DXEffect* m_effect = nullptr;   // belongs to the effect cache
        ComRef<EffectStateManager> m_stateManager;
        int m_facesDrawn = 0;
    };

    extern BspSceneManager* g_SceneManager;
}
