// The level's sky: a textured cube centred on the eye, its six faces "env/" + name + suffix +
// ".tga" (lf, up, ft, rt, dn, bk).
#pragma once

#include "graphics/ComRef.h"
#include "platform/String.h"
#include "platform/d3d9.h"
#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct SkyVertex
    {
        D3DXVECTOR3 position;
        float u, v;
    };
    static_assert(sizeof(SkyVertex) == 20, "the sky vertex is 20 bytes");

    class Skybox
    {
    public:
        static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_TEX1;
        static constexpr int FACES = 6;
        static constexpr const char* SUFFIXES[FACES] = {"lf", "up", "ft", "rt", "dn", "bk"};

        Skybox() = default;
        Skybox(const Skybox&) = delete;
        Skybox& operator=(const Skybox&) = delete;

        // The six pictures of the sky name and a cube of half size size.
        void Load(float size, String name);
        void LoadFace(const char* file, int index);
        void Release();
        // The cube around the eye, drawn whole: see WorldTransform.
        void Render(const D3DXVECTOR3& eye, const D3DXMATRIX& projection);

        // The 24 vertices of a cube of half size s, four per face in the order of SUFFIXES.
        static void BuildVertices(float s, SkyVertex out[4 * FACES]);
        // The cube of half size s centred on the eye; where its corners would lie past the far
        // plane of a perspective projection, it is shrunk so that they lie just inside it (a cube
        // around the eye looks the same at any size).
        static D3DXMATRIX WorldTransform(float s, const D3DXVECTOR3& eye, const D3DXMATRIX& projection);

        IDirect3DTexture9* GetFaceTexture(int index) const { return m_faceTextures[index].Get(); }
        IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_vertexBuffer.Get(); }

    private:
        ComRef<IDirect3DTexture9> m_faceTextures[FACES];
        ComRef<IDirect3DVertexBuffer9> m_vertexBuffer;
        ComRef<IDirect3DDevice9> m_device;
        float m_size = 0;
    };
}
