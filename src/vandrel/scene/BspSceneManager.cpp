/*
 * Sets up and tears down what drawing the level needs: the face effect with its parameter handles,
 * the shared effect pool and state manager, the vertex declaration and a screen-sized tint quad.
 * The constructor needs g_Graphics with a live device. Level buffers and lightmaps are released on
 * their own, while the rest stays until the manager goes.
 */
#include "scene/BspSceneManager.h"

#include "core/Check.h"
#include "graphics/Effect.h"

#include <cstring>

namespace Vandrel
{
    BspSceneManager* g_SceneManager = nullptr;

    BspSceneManager::BspSceneManager()
    {
        m_device = ComRef<IDirect3DDevice9>::Share(g_Graphics->GetDevice());
        m_stateManager = ComRef<EffectStateManager>(new EffectStateManager(m_device.Get()));
        VCHECK_DX(m_device->CreateVertexDeclaration(kFaceVertexElements, m_vertexDecl.Out()));

        ComRef<ID3DXEffectPool> pool;
        VCHECK_DX(D3DXCreateEffectPool(pool.Out()));
        // Every effect made from now on shares the pool's parameters and sets its states
        // through the state manager.
        Effect::SetStateManager(m_stateManager.Get());
        // Pool and state manager must be set before the face effect is fetched below, or an effect
        // created there would be made without them.
        Effect::SetEffectPool(pool.Get());

        m_effect = Cached<Effect>::Get("face", true)->GetEffect();
        // Looking the parameters up by semantic leaves the effect free to name them as it likes.
        // The handles belong to m_effect and are of use only with it.
        m_cameraPos = m_effect->GetParameterBySemantic(nullptr, "CAMERAPOS");
        m_lightmap = m_effect->GetParameterBySemantic(nullptr, "LIGHTMAP");
        m_colourMap = m_effect->GetParameterBySemantic(nullptr, "COLORMAP");
        m_normalMap = m_effect->GetParameterBySemantic(nullptr, "NORMALMAP");
        m_viewProjection = m_effect->GetParameterBySemantic(nullptr, "VIEWPROJECTION");
        m_lightDir = m_effect->GetParameterBySemantic(nullptr, "LIGHTDIR");
        m_diffuse = m_effect->GetParameterBySemantic(nullptr, "DIFFUSE");

        VCHECK_DX(CreateTintQuad());
    }

    BspSceneManager::~BspSceneManager()
    {
        ReleaseLevelResources();
        m_device->EvictManagedResources();
        // The device holds what the frames bound: the buffers, the declaration and the textures.
        m_device->SetStreamSource(0, nullptr, 0, 0);
        m_device->SetVertexDeclaration(nullptr);
        m_device->SetVertexShader(nullptr);
        m_device->SetPixelShader(nullptr);
        for (DWORD stage = 0; stage < D3D9_STAGE_COUNT; ++stage)
            m_device->SetTexture(stage, nullptr);
    }

    // The quad's corners are in pixels and a reset can change the screen size, so it is dropped
    // here and built again in OnResetDevice.
    void BspSceneManager::OnLostDevice()
    {
        m_tintQuad.Reset();
    }

    void BspSceneManager::OnResetDevice()
    {
        VCHECK_DX(CreateTintQuad());
    }

    HRESULT BspSceneManager::CreateTintQuad()
    {
        VCHECK_DX(m_device->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, TINT_FVF, D3DPOOL_MANAGED,
                                               m_tintQuad.Out(), nullptr));
        const float w = float(g_Graphics->GetWidth()), h = float(g_Graphics->GetHeight());
        // The corners run in triangle strip order: at 800 x 600 they are (0, 600), (0, 0), (800,
        // 600), (800, 0). The colour is black at alpha 127, about half.
        const ScreenVertex quad[4] = {
            {0, h, 0, 1, 0x7F000000},
            {0, 0, 0, 1, 0x7F000000},
            {w, h, 0, 1, 0x7F000000},
            {w, 0, 0, 1, 0x7F000000},
        };
        void* data = nullptr;
        if (SUCCEEDED(m_tintQuad->Lock(0, 0, &data, 0)))
        {
            std::memcpy(data, quad, sizeof quad);
            m_tintQuad->Unlock();
        }
        return D3D_OK;
    }

    void BspSceneManager::ReleaseLevelResources()
    {
        // The array itself stays; each slot just gives up its texture.
        for (ComRef<IDirect3DTexture9>& lightmap : m_lightmaps)
            lightmap.Reset();
        m_vertexBuffer.Reset();
    }
}
