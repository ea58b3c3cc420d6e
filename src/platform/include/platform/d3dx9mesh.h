// D3DX meshes over the Direct3D 9 layer: vertex and index buffers with a declaration, an attribute
// per face and the attribute table, cloning to another layout, adjacency, tangents, and skin
// information with its conversion to an indexed blended mesh with a bone palette.
//
// Choices where the platform's documentation leaves room:
// - The attribute table is rebuilt from the attribute buffer whenever it is unlocked: one entry per
//   run of equal attributes, in face order. Meshes made by the .x loader are sorted by attribute,
//   so they have one entry per attribute that has faces (an unused material has no entry).
//   DrawSubset(id) draws every entry whose AttribId is id, nothing when there is none.
// - Index buffers are 16-bit unless D3DXMESH_32BIT is given or a mesh has more than 65535 vertices.
// - CloneMesh copies each element of the new declaration from the element of the same usage and
//   usage index (FLOATn to FLOATm: the common components, the rest 0, a 4th component 1); elements
//   with no source are zero.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3dx9core.h"
#include "platform/d3dx9math.h"

#pragma GCC visibility push(default)

#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_VB_SHARE 0x1000
#define D3DXMESH_USEHWONLY 0x2000
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880
#define D3DXMESH_SOFTWAREPROCESSING 0x18000

#define D3DXMESHOPT_DEVICEINDEPENDENT 0x00400000
#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000
#define D3DXMESHOPT_DONOTSPLIT 0x20000000

typedef DWORD D3DXMESHTYPE;
enum : D3DXMESHTYPE { D3DXMESHTYPE_MESH = 1, D3DXMESHTYPE_PMESH = 2, D3DXMESHTYPE_PATCHMESH = 3 };

struct D3DXATTRIBUTERANGE
{
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};

struct D3DXMATERIAL
{
    D3DMATERIAL9 MatD3D;
    char* pTextureFilename;
};

typedef DWORD D3DXEFFECTDEFAULTTYPE;
struct D3DXEFFECTDEFAULT
{
    char* pParamName;
    D3DXEFFECTDEFAULTTYPE Type;
    DWORD NumBytes;
    void* pValue;
};

struct D3DXEFFECTINSTANCE
{
    char* pEffectFilename;
    DWORD NumDefaults;
    D3DXEFFECTDEFAULT* pDefaults;
};

// One palette group of an indexed blended mesh: its faces and vertices, the material they came
// from, and the bone of each palette slot (UINT_MAX: slot unused).
struct D3DXBONECOMBINATION
{
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD* BoneId;
};

struct ID3DXMesh;

struct ID3DXBaseMesh : IUnknown
{
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    // 0 when the declaration has no flexible-vertex-format equivalent.
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** mesh) = 0;
    virtual HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                              ID3DXMesh** mesh) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // With table null, only *size (the number of entries) is written.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) = 0;
    // Three entries per face: the face sharing each edge (vertices at most epsilon apart count as
    // one), 0xFFFFFFFF where there is none.
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
    // A new declaration for the same bytes: the vertex size must stay the same.
    virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
};

struct ID3DXMesh : ID3DXBaseMesh
{
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
};

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh);
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]);

// Per-vertex tangents (and binormals, when the declaration has one with binormIndex) from the
// texture coordinates of stage texStage, accumulated over the faces, made orthogonal to the normal
// and normalised. The adjacency may be null; wrap is not supported (must be 0).
// D3DX_DEFAULT as binormIndex or tangentIndex leaves that output out.
HRESULT D3DXComputeTangent(ID3DXMesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD wrap,
                           const DWORD* adjacency);

// The bones of a skinned mesh: names, offset matrices (mesh space to bone space) and influences on
// the vertices of the mesh it was loaded with.
struct ID3DXSkinInfo : IUnknown
{
    virtual DWORD GetNumBones() = 0;
    virtual const char* GetBoneName(DWORD bone) = 0;
    virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
    virtual HRESULT GetMaxVertexInfluences(DWORD* maxInfluences) = 0;
    // Splits the faces into bone combinations of at most paletteSize bones, one material each, in
    // face order (a face goes to the open combination of its material while its bones fit, otherwise
    // it opens a new one). Subset i of the output mesh is combination i. Vertices used by several
    // combinations are duplicated. Each vertex keeps its four heaviest influences, renormalised; a
    // vertex without influence follows the first bone of its combination with weight 1.
    // The output declaration is the input's with, appended after its last element, BLENDWEIGHT
    // FLOAT(n-1) (when n > 1) and BLENDINDICES UBYTE4, n = *maxFaceInfluences, the most influences on
    // one vertex (1 to 4). The last weight is implicit: one minus the others. The indices are
    // palette slots; read as a D3DCOLOR they arrive in the shader as (slot 2, slot 1, slot 0,
    // slot 3) / 255, so a shader swizzles them back with .zyxw.
    // Faces keep their order (D3DXMESHOPT_VERTEXCACHE is accepted and does not reorder). Output
    // adjacency, face remap and vertex remap are not produced (pass null).
    virtual HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* mesh, DWORD options, DWORD paletteSize,
                                                const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                                ID3DXBuffer** vertexRemap, DWORD* maxFaceInfluences,
                                                DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                                ID3DXMesh** mesh_out) = 0;
};

#pragma GCC visibility pop
