// Loads the frame hierarchy, meshes and animation of a text .x file through the caller's
// allocation and user-data callbacks.
#include "FileData.h"

#include "../anim/AnimationController.h"
#include "../anim/KeyframedAnimationSet.h"
#include "../mesh/Mesh.h"
#include "../mesh/SkinInfo.h"
#include "../xfile/XAnimationReader.h"
#include "../xfile/XMeshReader.h"

#include "platform/d3dx9anim.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

namespace platform::hierarchy
{
    namespace
    {
        using namespace platform::xfile;

        // Applies when the file has no AnimTicksPerSecond object.
        constexpr double kDefaultTicksPerSecond = 4800.0;
        constexpr UINT kTracks = 2;
        constexpr UINT kEvents = 256;

        // A callback that failed: the load ends with its result.
        struct CallbackFailure
        {
            HRESULT result;
        };

        // Holds the state of one load. Build fills it; afterwards the caller either takes the
        // results with Root and TakeController or calls Discard. The document is held by reference
        // and must outlive the loader.
        class Loader
        {
        public:
            Loader(const Document& document, DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* allocate,
                   ID3DXLoadUserData* userData)
                : m_document(document), m_options(options), m_device(device), m_allocate(allocate), m_userData(userData)
            {
            }

            void Build(bool wantController);
            // Destroys what was built; for failed loads.
            void Discard();

            D3DXFRAME* Root() const { return m_root; }
            // Gives up the loader's reference, so the caller becomes the owner and a second call
            // yields null.
            ID3DXAnimationController* TakeController() { return m_controller.Detach(); }

        private:
            D3DXFRAME* NewFrame(const Object* object, D3DXFRAME**& tail);
            void BuildFrame(const Object& object, D3DXFRAME**& tail);
            void BuildMesh(const Object& object, D3DXFRAME* frame);
            void Check(HRESULT hr, const char* callback, int line);
            ComRef<ID3DXAnimationController> BuildController(double ticksPerSecond,
                                                             const std::vector<const Object*>& sets);

            const Document& m_document;
            DWORD m_options;
            IDirect3DDevice9* m_device;
            ID3DXAllocateHierarchy* m_allocate;
            ID3DXLoadUserData* m_userData;
            D3DXFRAME* m_root = nullptr;
            // The empty link at the end of the top-level chain.
            D3DXFRAME** m_rootTail = &m_root;
            ComRef<ID3DXAnimationController> m_controller;
        };

        // Turns a failed result into an exception, which unwinds the nested builders to the entry
        // point; there the partial tree is destroyed and the same result is returned.
        void Loader::Check(HRESULT hr, const char* callback, int line)
        {
            if (FAILED(hr))
            {
                char code[16];
                std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
                std::cerr << "X file: line " << line << ": " << callback << " failed (" << code << ")\n";
                throw CallbackFailure{hr};
            }
        }

        // Puts a new frame in the empty link *tail at a chain's end; tail moves on to the new
        // frame's sibling link, so appending takes the same time however long the chain.
        D3DXFRAME* Loader::NewFrame(const Object* object, D3DXFRAME**& tail)
        {
            D3DXFRAME* frame = nullptr;
            // An object without a name and a frame without an object both reach the callback as a
            // null name, not as an empty string.
            const char* name = object && !object->name.empty() ? object->name.c_str() : nullptr;
            Check(m_allocate->CreateFrame(name, &frame), "CreateFrame", object ? object->line : 0);
            // A callback that reports success but gives no frame also ends the load, because the
            // lines below write through the pointer.
            if (!frame)
                Check(E_FAIL, "CreateFrame", object ? object->line : 0);
            *tail = frame;
            // The tail is a reference to the caller's variable, so this moves m_rootTail or a
            // parent's childTail. The frame's own links are not cleared here: CreateFrame must
            // return them null for the chain to end properly.
            tail = &frame->pFrameSibling;
            // Stays in force for a frame that has no FrameTransformMatrix.
            D3DXMatrixIdentity(&frame->TransformationMatrix);
            return frame;
        }

        // The frame is linked into the tree before its children are read, so Discard can reach it
        // if one of them fails.
        void Loader::BuildFrame(const Object& object, D3DXFRAME**& tail)
        {
            D3DXFRAME* frame = NewFrame(&object, tail);
            D3DXFRAME** childTail = &frame->pFrameFirstChild;
            for (const Child& child : object.children)
            {
                // A reference whose target was not found ends the load, even if its kind would
                // have been skipped below.
                if (!child.object)
                    throw XFileError(child.line, object.Describe() + ": reference to unknown object " + child.referenceName);
                const Object& c = *child.object;
                if (child.IsReference() && !IsTemplate(c, "Mesh"))
                    continue;   // references to anything but meshes carry nothing for the hierarchy
                if (IsTemplate(c, "FrameTransformMatrix"))
                {
                    ValueReader r(c);
                    // Values are stored row by row: number 6, counted from 0, goes to row 1,
                    // column 2.
                    for (int i = 0; i < 16; ++i)
                        frame->TransformationMatrix.m[i / 4][i % 4] = r.ReadFloat("the frame matrix");
                }
                else if (IsTemplate(c, "Frame"))
                    BuildFrame(c, childTail);
                else if (IsTemplate(c, "Mesh"))
                    BuildMesh(c, frame);
                else if (m_userData)
                {
                    // The wrapper is held only for the length of the call; a callback that wants
                    // to keep it must add its own reference.
                    const ComRef<FileData> data(new FileData(m_document, c));
                    const HRESULT hr = m_userData->LoadFrameChildData(frame, data.Get());
                    Check(hr, "LoadFrameChildData", c.line);
                }
            }
        }

        // Copies the parsed mesh into a device mesh, offers it to the caller with its materials
        // and skin, then links the container to the frame. A mesh referenced from several frames
        // is built anew for each.
        void Loader::BuildMesh(const Object& object, D3DXFRAME* frame)
        {
            const MeshBuild build = ReadMesh(object);
            // These flags fix the vertex layout that the loop below fills: position at byte 0,
            // then the normal, then the texture coordinates. With both extras a vertex takes 12 +
            // 12 + 8 = 32 bytes; with texture coordinates alone it takes 20.
            const DWORD fvf =
                D3DFVF_XYZ | (build.hasNormals ? D3DFVF_NORMAL : 0) | (build.hasTexCoords ? D3DFVF_TEX1 : 0);
            ComRef<ID3DXMesh> d3dxMesh;
            // The device is tested here and not at the entry point, so a file that holds only
            // frames and animation loads without one.
            if (!m_device)
                Check(D3DERR_INVALIDCALL, "creating a mesh without a device", object.line);
            Check(D3DXCreateMeshFVF(DWORD(build.attributes.size()), DWORD(build.positions.size()), m_options, fvf,
                                    m_device, d3dxMesh.Out()),
                  "creating the mesh", object.line);
            // The cast holds because D3DXCreateMeshFVF makes a mesh::Mesh; it gives access to
            // members that ID3DXMesh does not offer.
            auto* mesh = static_cast<mesh::Mesh*>(d3dxMesh.Get());
            uint8_t* vertices = mesh->Vertices();
            const UINT stride = mesh->GetNumBytesPerVertex();
            for (size_t v = 0; v < build.positions.size(); ++v)
            {
                // The pointer advances through one vertex in layout order, so the writes must stay
                // in the order position, normal, texture coordinates.
                float* p = reinterpret_cast<float*>(vertices + v * stride);
                *p++ = build.positions[v].x;
                *p++ = build.positions[v].y;
                *p++ = build.positions[v].z;
                if (build.hasNormals)
                {
                    *p++ = build.normals[v].x;
                    *p++ = build.normals[v].y;
                    *p++ = build.normals[v].z;
                }
                if (build.hasTexCoords)
                {
                    *p++ = build.texCoords[v].x;
                    *p++ = build.texCoords[v].y;
                }
            }
            for (size_t i = 0; i < build.indices.size(); ++i)
                mesh->SetIndex(DWORD(i), build.indices[i]);
            mesh->Attributes() = build.attributes;
            // Must come after both the indices and the attributes are set. The table made at
            // creation knew only attribute 0 and could not know these vertex ranges.
            mesh->RebuildAttributeTable();

            std::vector<D3DXMATERIAL> materials(build.materials.size());
            // One empty effect per material keeps both arrays at the count passed to the callback.
            std::vector<D3DXEFFECTINSTANCE> effects(build.materials.size(), D3DXEFFECTINSTANCE{nullptr, 0, nullptr});
            for (size_t m = 0; m < materials.size(); ++m)
            {
                materials[m].MatD3D = build.materials[m].material;
                // Points into the build data, which dies when this method returns, so the callback
                // must copy the file name to keep it.
                materials[m].pTextureFilename =
                    build.materials[m].hasTexture ? const_cast<char*>(build.materials[m].texture.c_str()) : nullptr;
            }
            // The skin is null for a mesh without bones, and the callback must expect that.
            const ComRef<ID3DXSkinInfo> skin(build.skinned ? new mesh::SkinInfo(DWORD(build.positions.size()), build.bones)
                                                           : nullptr);
            D3DXMESHDATA data{D3DXMESHTYPE_MESH, mesh};
            D3DXMESHCONTAINER* container = nullptr;
            const HRESULT hr = m_allocate->CreateMeshContainer(
                object.name.empty() ? nullptr : object.name.c_str(), &data, materials.empty() ? nullptr : materials.data(),
                effects.empty() ? nullptr : effects.data(), DWORD(materials.size()), build.adjacency.data(), skin.Get(),
                &container);
            Check(hr, "CreateMeshContainer", object.line);
            // Here, unlike with frames, a null result is accepted: the mesh is dropped, and its
            // child data is not reported because there is no container to attach it to.
            if (!container)
                return;
            D3DXMESHCONTAINER** slot = &frame->pMeshContainer;
            // The container joins the end of the chain before the child data callbacks run, so a
            // failure in one of them still lets Discard find and destroy it.
            while (*slot)
                slot = &(*slot)->pNextMeshContainer;
            *slot = container;
            if (m_userData)
                for (const Object* child : build.userChildren)
                {
                    const ComRef<FileData> file(new FileData(m_document, *child));
                    const HRESULT childResult = m_userData->LoadMeshChildData(container, file.Get());
                    Check(childResult, "LoadMeshChildData", child->line);
                }
        }

        // Needs at least one set and a finished frame tree: it takes the first set for track 0 and
        // counts the named frames for the number of outputs.
        ComRef<ID3DXAnimationController> Loader::BuildController(double ticksPerSecond,
                                                                 const std::vector<const Object*>& sets)
        {
            // Every set is read before any is made.
            std::vector<std::vector<anim::Animation>> animations;
            // The results stay in the order of the sets, so the loop below can pair a set with its
            // animations by index.
            for (const Object* set : sets)
                animations.push_back(ReadAnimationSet(*set, ticksPerSecond));
            std::vector<ComRef<anim::KeyframedAnimationSet>> made;
            for (size_t i = 0; i < sets.size(); ++i)
                made.emplace_back(new anim::KeyframedAnimationSet(sets[i]->name, std::move(animations[i])));
            // A tree with no named frame still asks for one output, so the controller is not
            // created with a capacity of 0.
            const UINT outputs = std::max<UINT>(1, D3DXFrameNumNamedMatrices(m_root));
            ComRef<anim::AnimationController> controller(
                new anim::AnimationController(outputs, UINT(made.size()), kTracks, kEvents));
            for (const auto& set : made)
                controller->RegisterAnimationSet(set.Get());
            controller->SetTrackAnimationSet(0, made.front().Get());
            // Track 0 starts enabled at position 0 with weight 1 and speed 1, so the file's first
            // set plays without further setup by the caller.
            const D3DXTRACK_DESC track{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
            controller->SetTrackDesc(0, &track);
            // Gives the controller the address of each named frame's matrix, so the frames must
            // stay alive for as long as the controller writes to them.
            D3DXFrameRegisterNamedMatrices(m_root, controller.Get());
            return controller;
        }

        // Goes through the top-level objects in file order. Frames and meshes are built at once, a
        // mesh getting an unnamed frame of its own; animation sets wait until the loop ends.
        void Loader::Build(bool wantController)
        {
            double ticksPerSecond = kDefaultTicksPerSecond;
            // Sets are only collected here, because an AnimTicksPerSecond may follow them in the
            // file and has to apply to them too. If there are several, the last one counts.
            std::vector<const Object*> sets;
            for (const Object* object : m_document.TopLevel())
            {
                if (IsTemplate(*object, "AnimTicksPerSecond"))
                {
                    ValueReader r(*object);
                    ticksPerSecond = r.ReadUInt("the ticks per second");
                    // Zero is refused because key times in ticks cannot be turned into seconds
                    // with it.
                    if (ticksPerSecond <= 0.0)
                        r.Fail("must be above 0");
                }
                else if (IsTemplate(*object, "AnimationSet"))
                    sets.push_back(object);
                else if (IsTemplate(*object, "Frame"))
                    BuildFrame(*object, m_rootTail);
                else if (IsTemplate(*object, "Mesh"))
                    BuildMesh(*object, NewFrame(nullptr, m_rootTail));
                else if (IsTemplate(*object, "Material"))
                    continue;   // referenced by the material lists
                else if (m_userData)
                {
                    const ComRef<FileData> data(new FileData(m_document, *object));
                    const HRESULT hr = m_userData->LoadTopLevelData(data.Get());
                    Check(hr, "LoadTopLevelData", object->line);
                }
            }
            // Materials, animation sets or user data alone do not make a hierarchy.
            if (!m_root)
                throw XFileError(1, "the file holds no frame and no mesh");
            // Without a wanted controller the sets are still read and the results dropped, so a
            // malformed set fails the load in both cases.
            if (!sets.empty() && wantController)
                m_controller = BuildController(ticksPerSecond, sets);
            else
                for (const Object* set : sets)
                    ReadAnimationSet(*set, ticksPerSecond);
        }

        void Loader::Discard()
        {
            // The controller goes first, since it holds the addresses of matrices inside the
            // frames.
            m_controller.Reset();
            if (m_root)
                D3DXFrameDestroy(m_root, m_allocate);
            // Resetting the root and its tail leaves an empty loader, so a second call does
            // nothing.
            m_root = nullptr;
            m_rootTail = &m_root;
        }
    }
}

// Both outputs are nulled once the arguments pass and are filled only after a complete load, so a
// failed load hands out neither frames nor a controller.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* allocate, ID3DXLoadUserData* userData,
                                           D3DXFRAME** frameHierarchy, ID3DXAnimationController** controller)
{
    using namespace platform::hierarchy;
    if (!memory || !allocate || !frameHierarchy)
        return D3DERR_INVALIDCALL;
    *frameHierarchy = nullptr;
    if (controller)
        *controller = nullptr;
    // Declared outside the try block so that the handlers can reach the loader, and in this order
    // so that the loader is destroyed before the document it refers to.
    std::unique_ptr<platform::xfile::Document> document;
    std::unique_ptr<Loader> loader;
    try
    {
        document = std::make_unique<platform::xfile::Document>(
            std::string_view(static_cast<const char*>(memory), size));
        loader = std::make_unique<Loader>(*document, options, device, allocate, userData);
        loader->Build(controller != nullptr);
    }
    catch (const platform::xfile::XFileError& e)
    {
        std::cerr << "X file: " << e.what() << '\n';
        // The loader is still null when the document itself failed to parse.
        if (loader)
            loader->Discard();
        return D3DXERR_INVALIDDATA;
    }
    catch (const CallbackFailure& failure)
    {
        // No null test is needed: this failure is thrown only by the loader's own methods, so the
        // loader exists.
        loader->Discard();
        return failure.result;
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "X file: out of memory\n";
        if (loader)
            loader->Discard();
        return E_OUTOFMEMORY;
    }
    *frameHierarchy = loader->Root();
    if (controller)
        *controller = loader->TakeController();
    return D3D_OK;
}
