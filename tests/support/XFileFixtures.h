// Small .x files written by the tests, and the callbacks that record what the loader made.
#pragma once

#include "platform/d3dx9anim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace XFixtures
{
    // The engine's model vertex: position, normal, texture coordinate, tangent (44 bytes).
    inline const D3DVERTEXELEMENT9 kModelLayout[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        D3DDECL_END(),
    };

    // The header line says text format, version 3.3, with 32-bit floats; a body without it is not
    // taken as an .x file.
    inline std::string XFile(const std::string& body) { return "xof 0303txt 0032\n" + body; }

    // Writes the sixteen numbers row by row (i / 4 is the row, i % 4 the column). Commas separate
    // them, and the first semicolon of ";;" closes the array, the second the member that holds it.
    inline std::string MatrixText(const D3DXMATRIX& m)
    {
        std::ostringstream out;
        for (int i = 0; i < 16; ++i)
            out << m.m[i / 4][i % 4] << (i == 15 ? ";;" : ",");
        return out.str();
    }

    // D3DX matrices act on row vectors, so the offsets stand in the fourth row: Translation(2, 0,
    // 0) has its 2 as the thirteenth number.
    inline std::string Translation(float x, float y, float z)
    {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return MatrixText(m);
    }

    // The template of the bone boxes: a 32-bit value, then the min and max corners.
    inline const char* kBoneBoxTemplate =
        "template BoneBox {\n <8BB1B2DB-493D-4606-BDA8-1D376A4C5457>\n DWORD id;\n Vector min;\n Vector max;\n}\n";

    // The binary form of the GUID in kBoneBoxTemplate's text. The two must change together, or
    // data written with the template is no longer recognised by this id.
    inline const GUID kBoneBoxGuid = {0x8BB1B2DB, 0x493D, 0x4606, {0xBD, 0xA8, 0x1D, 0x37, 0x6A, 0x4C, 0x54, 0x57}};

    // A strip of quads along x, quad i from x = i to i + 1 with four vertices of its own. The left
    // vertices of quad i follow bone i alone; the right ones bone i and bone i + 1 half and half
    // (the last quad's right vertices bone i alone). Bones are children of the frame "Root" named
    // Bone0, Bone1, ..., each with the offset matrix of a translation by -i along x.
    inline std::string SkinnedStrip(int bones)
    {
        // Needs at least one bone: the last element of each list writes the semicolon that closes
        // it, so a list without elements would stay open.
        std::ostringstream out;
        out << "Frame Root {\n";
        // The frames are siblings under Root, not a chain, so each translation is the bone's whole
        // distance from Root and does not add to the one before.
        for (int b = 0; b < bones; ++b)
            out << " Frame Bone" << b << " { FrameTransformMatrix { " << Translation(float(b), 0, 0) << " } }\n";
        // Corners go round each quad: (q, 0), (q + 1, 0), (q + 1, 1), (q, 1). Corners 0 and 3 are
        // therefore the left ones and 1 and 2 the right ones, which the texture coordinates and
        // weights below rely on.
        out << " Mesh Strip {\n " << bones * 4 << ";\n";
        for (int q = 0; q < bones; ++q)
            out << q << ";0;0;," << q + 1 << ";0;0;," << q + 1 << ";1;0;," << q << ";1;0;" << (q + 1 == bones ? ";" : ",")
                << "\n";
        out << " " << bones << ";\n";
        for (int q = 0; q < bones; ++q)
            out << " 4;" << q * 4 << "," << q * 4 + 1 << "," << q * 4 + 2 << "," << q * 4 + 3 << ";"
                << (q + 1 == bones ? ";" : ",") << "\n";
        // One normal towards -z serves the whole strip; each face refers to it four times with
        // index 0.
        out << " MeshNormals { 1; 0;0;-1;; " << bones << ";";
        for (int q = 0; q < bones; ++q)
            out << " 4;0,0,0,0;" << (q + 1 == bones ? ";" : ",");
        // u is 1 at the right corners, and v runs against y: the corners at y = 0 get 1 and those
        // at y = 1 get 0.
        out << " }\n MeshTextureCoords { " << bones * 4 << ";";
        for (int v = 0; v < bones * 4; ++v)
            out << " " << (v % 4 == 1 || v % 4 == 2 ? 1 : 0) << ";" << (v % 4 >= 2 ? 0 : 1) << ";"
                << (v + 1 == bones * 4 ? ";" : ",");
        out << " }\n MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n";
        out << " XSkinMeshHeader { 2; 4; " << bones << "; }\n";
        for (int b = 0; b < bones; ++b)
        {
            // With three bones, bone 1 gets vertices 4 and 7 at 1, 5 and 6 at 0.5, and 1 and 2 of
            // the quad before at 0.5. Bone 2 is the last and takes its own right vertices 9 and 10
            // whole. The weights of a vertex thus add up to 1 over all bones.
            std::vector<std::pair<int, float>> w = {{b * 4, 1.0f}, {b * 4 + 3, 1.0f}};
            w.push_back({b * 4 + 1, b + 1 == bones ? 1.0f : 0.5f});
            w.push_back({b * 4 + 2, b + 1 == bones ? 1.0f : 0.5f});
            if (b > 0)
            {
                w.push_back({(b - 1) * 4 + 1, 0.5f});
                w.push_back({(b - 1) * 4 + 2, 0.5f});
            }
            // The count stands once for two parallel lists, first the vertex indices and then the
            // weights, so both must be written in the same order.
            out << " SkinWeights { \"Bone" << b << "\"; " << w.size() << "; ";
            for (size_t i = 0; i < w.size(); ++i)
                out << w[i].first << (i + 1 == w.size() ? ";" : ",");
            out << " ";
            for (size_t i = 0; i < w.size(); ++i)
                out << w[i].second << (i + 1 == w.size() ? ";" : ",");
            // The offset undoes the bone frame's own translation: for bone 2, -2 and +2 cancel, so
            // the strip keeps its shape until a frame is moved.
            out << " " << Translation(-float(b), 0, 0) << " }\n";
        }
        out << " }\n}\n";
        return out.str();
    }

    // Copies of what one CreateMeshContainer call was given, so that a test can look at them
    // without depending on the loader's own buffers.
    struct ContainerRecord
    {
        std::string name;
        DWORD numMaterials = 0;
        std::vector<std::string> textures;   // "" for a material without one
        std::vector<D3DMATERIAL9> materials;
        // Three entries per face, one for each edge.
        std::vector<DWORD> adjacency;
        bool skinned = false;
    };

    // Records every frame and mesh container it makes; a failure can be asked for.
    class RecordingAllocator : public ID3DXAllocateHierarchy
    {
    public:
        // The braces zero the frame, so its links start out null. The name is a copy the frame
        // owns until DestroyFrame frees it.
        HRESULT CreateFrame(const char* name, D3DXFRAME** out) override
        {
            auto* frame = new D3DXFRAME{};
            frame->Name = name ? strdup(name) : nullptr;
            *out = frame;
            ++framesMade;
            return S_OK;
        }

        // The container takes its own references to the mesh and the skin info, which
        // DestroyMeshContainer gives back. Materials and adjacency go into the record alone; the
        // container's pointers to them stay null, so there is nothing of them to free.
        HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                    const D3DXEFFECTINSTANCE*, DWORD numMaterials, const DWORD* adjacency,
                                    ID3DXSkinInfo* skin, D3DXMESHCONTAINER** out) override
        {
            // Fails before anything is allocated, referenced or counted, so the made and destroyed
            // counts still match after a refused container.
            if (failContainer)
                return E_FAIL;
            auto* c = new D3DXMESHCONTAINER{};
            c->Name = name ? strdup(name) : nullptr;
            c->MeshData = *data;
            data->pMesh->AddRef();
            c->pSkinInfo = skin;
            if (skin)
                skin->AddRef();
            c->NumMaterials = numMaterials;
            ContainerRecord record;
            record.name = name ? name : "";
            record.numMaterials = numMaterials;
            record.skinned = skin != nullptr;
            for (DWORD m = 0; m < numMaterials; ++m)
            {
                record.materials.push_back(materials[m].MatD3D);
                record.textures.push_back(materials[m].pTextureFilename ? materials[m].pTextureFilename : "");
            }
            // The array comes without a length; the mesh's face count gives it.
            record.adjacency.assign(adjacency, adjacency + data->pMesh->GetNumFaces() * 3);
            containers.push_back(record);
            *out = c;
            ++containersMade;
            return S_OK;
        }

        HRESULT DestroyFrame(D3DXFRAME* frame) override
        {
            // A frame must arrive here already unlinked from its sibling and child; a link still
            // set would mean that part of the tree was left behind.
            EXPECT_EQ(frame->pFrameSibling, nullptr);
            EXPECT_EQ(frame->pFrameFirstChild, nullptr);
            // free goes with strdup and delete with new; the two must not be mixed.
            free(frame->Name);
            delete frame;
            ++framesDestroyed;
            return S_OK;
        }

        HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override
        {
            free(c->Name);
            c->MeshData.pMesh->Release();
            if (c->pSkinInfo)
                c->pSkinInfo->Release();
            delete c;
            ++containersDestroyed;
            return S_OK;
        }

        int framesMade = 0, framesDestroyed = 0, containersMade = 0, containersDestroyed = 0;
        // To be set before the load. Loaded makes its allocator and loads in the same constructor,
        // so a test of the failure has to call the loader with an allocator of its own.
        bool failContainer = false;
        std::vector<ContainerRecord> containers;
    };

    // A loaded file, destroyed with its callbacks at the end of the test.
    struct Loaded
    {
        // The members' initial values are set before this body runs, so the allocator is ready for
        // the callbacks. The outcome is kept in result and not checked here, which lets tests load
        // broken files too.
        Loaded(IDirect3DDevice9* device, const std::string& text, ID3DXLoadUserData* userData = nullptr,
               DWORD options = D3DXMESH_MANAGED)
        {
            result = D3DXLoadMeshHierarchyFromXInMemory(text.data(), DWORD(text.size()), options, device, &allocator,
                                                        userData, &root, &controller);
        }
        // The controller goes before the frames, whose matrices it may be animating. The device
        // must still be alive here, since the meshes are released with the tree.
        ~Loaded()
        {
            if (controller)
                controller->Release();
            if (root)
                D3DXFrameDestroy(root, &allocator);
            // Checked after failed loads as well: whatever the loader made before giving up must
            // have been destroyed again.
            EXPECT_EQ(allocator.framesMade, allocator.framesDestroyed);
            EXPECT_EQ(allocator.containersMade, allocator.containersDestroyed);
        }
        // A copy would release the controller and destroy the tree a second time.
        Loaded(const Loaded&) = delete;
        Loaded& operator=(const Loaded&) = delete;

        D3DXFRAME* Find(const char* name) const { return D3DXFrameFind(root, name); }
        // Null when the frame is missing or has no mesh container. The pointer carries no
        // reference of its own, so it is good for as long as this object lives.
        ID3DXMesh* Mesh(const char* frame) const
        {
            D3DXFRAME* f = Find(frame);
            return f && f->pMeshContainer ? f->pMeshContainer->MeshData.pMesh : nullptr;
        }

        RecordingAllocator allocator;
        HRESULT result = E_FAIL;
        D3DXFRAME* root = nullptr;
        ID3DXAnimationController* controller = nullptr;
    };
}
