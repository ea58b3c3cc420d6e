// Inside the D3DX layer: the skin information of a loaded mesh.
#pragma once

#include "../../core/ComObject.h"

#include "platform/d3dx9mesh.h"

#include <string>
#include <vector>

namespace platform::mesh
{
    // One bone and the vertices it moves. The two lists run in parallel: weights[i] belongs to
    // vertices[i], so they must have equal length.
    struct Bone
    {
        std::string name;
        // Handed out by address through GetBoneOffsetMatrix, so callers can change it in place.
        D3DXMATRIX offset;
        std::vector<DWORD> vertices;
        std::vector<float> weights;
    };

    // Keeps influences by bone, as the query methods return them; the conversion builds its own
    // view by vertex and leaves the bones unchanged.
    class SkinInfo final : public ComObject<ID3DXSkinInfo>
    {
    public:
        SkinInfo(DWORD numVertices, std::vector<Bone> bones) : m_numVertices(numVertices), m_bones(std::move(bones)) {}

        DWORD GetNumBones() override { return DWORD(m_bones.size()); }
        const char* GetBoneName(DWORD bone) override;
        D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override;
        DWORD GetNumBoneInfluences(DWORD bone) override;
        HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) override;
        HRESULT GetMaxVertexInfluences(DWORD* maxInfluences) override;
        HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* mesh, DWORD options, DWORD paletteSize, const DWORD* adjacencyIn,
                                            DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap,
                                            DWORD* maxFaceInfluences, DWORD* numBoneCombinations,
                                            ID3DXBuffer** boneCombinationTable, ID3DXMesh** meshOut) override;

    private:
        // Bone vertex numbers must be below this, as they index arrays of this size.
        DWORD m_numVertices;
        std::vector<Bone> m_bones;
    };
}
