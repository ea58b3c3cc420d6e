// Reads a Mesh data object into triangles sorted by material, with split vertices, materials,
// adjacency and skin weights.
#pragma once

#include "XDocument.h"

#include "../mesh/Mesh.h"
#include "../mesh/SkinInfo.h"

#include "platform/d3dx9mesh.h"

#include <string>
#include <vector>

namespace platform::xfile
{
    struct MeshMaterial
    {
        D3DMATERIAL9 material{};
        std::string texture;
        bool hasTexture = false;
    };

    struct MeshBuild
    {
        std::string name;
        bool hasNormals = false, hasTexCoords = false;
        // One entry per vertex of the result (a file vertex is split where its faces give it
        // different normals).
        std::vector<D3DXVECTOR3> positions, normals;
        std::vector<D3DXVECTOR2> texCoords;
        std::vector<DWORD> indices;      // triangles, sorted by material
        std::vector<DWORD> attributes;   // per triangle
        std::vector<DWORD> adjacency;    // per triangle edge
        std::vector<MeshMaterial> materials;
        std::vector<mesh::Bone> bones;   // influences on the result's vertices
        bool skinned = false;
        std::vector<const Object*> userChildren;   // children of templates the loader does not read
    };

    // Throws XFileError for anything malformed.
    MeshBuild ReadMesh(const Object& mesh);
}
