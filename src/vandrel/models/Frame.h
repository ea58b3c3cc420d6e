// One frame of a model's tree: the D3DX frame record followed by the combined matrix and the
// bone box. Loader frames live in a ModelData; each Model owns a clone of the tree, whose root
// carries the root flag so that a model hung under another one's bone is never deleted with it.
#pragma once

#include "interface/OrientedBox.h"
#include "platform/String.h"
#include "platform/d3dx9anim.h"

namespace Vandrel
{
    struct BoneBoxData;
    class MeshContainer;

    class Frame : public D3DXFRAME
    {
    public:
        explicit Frame(const char* name);
        Frame(const Frame& source, bool isRoot);
        ~Frame();
        Frame& operator=(const Frame&) = delete;

        bool IsRoot() const { return m_isRoot; }
        const String& GetName() const { return m_name; }
        const D3DXMATRIX* GetCombined() const { return &m_combined; }
        const OrientedBox* GetBox() const { return &m_box; }
        bool HasBox() const { return m_boxExtents.x != 0.0f; }
        Frame* GetSibling() const { return static_cast<Frame*>(pFrameSibling); }
        Frame* GetFirstChild() const { return static_cast<Frame*>(pFrameFirstChild); }
        MeshContainer* GetMeshContainer() const;

        // Takes the tree of another model (its root f) off this tree wherever it hangs.
        void Unlink(Frame* f);
        // Combined matrices and world bone boxes of this frame, its siblings and their subtrees.
        void UpdateMatrices(const D3DXMATRIX* parent);
        void Render();
        void DrawBoxes();
        void LinkBones(Frame* root);
        // Every mesh of the tree fetches its textures from the cache again.
        void RequestTextures();
        void GrowBounds(D3DXVECTOR3* mins, D3DXVECTOR3* maxs);
        // The first frame whose name ends with name (letter case ignored): this frame, then the
        // siblings' subtrees, then the children's.
        Frame* Find(const String& name);
        // The name of the first frame whose box overlaps or touches box, empty when none.
        String FindTouching(const OrientedBox& box);
        // Gives the box of the record to the first frame whose name ends with the record's name.
        bool SetBoneBox(const BoneBoxData& record);

    private:
        struct ShallowCopy
        {
        };
        // What a walk does after visiting a frame.
        enum class Next
        {
            Descend,   // on to its sibling's and child's subtrees
            Skip,      // not below this frame
            Stop,      // the walk ends
        };

        // Copies the frame and its mesh chain, without sibling or child.
        Frame(const Frame& source, bool isRoot, ShallowCopy);
        // Visits this frame, then its sibling's subtree, then its first child's subtree, with the
        // matrix each frame's parent combined. Iterative, so long chains and deep trees cost heap,
        // never stack.
        template <typename Visit>
        void Walk(const D3DXMATRIX* parent, Visit visit);
        // Deletes the mesh chain and the subtrees this frame owns; the links are cleared.
        void FreeLinks();
        bool NameEndsWith(const String& name) const;

        String m_name;
        D3DXMATRIX m_combined;
        D3DXVECTOR3 m_boxCentre{0, 0, 0};
        D3DXVECTOR3 m_boxExtents{0, 0, 0};
        OrientedBox m_box{};
        bool m_orig = true;
        bool m_isRoot = false;
    };

    // True when the oriented boxes overlap or touch (separating-axis test over fifteen axes).
    bool BoxesTouch(const OrientedBox& a, const OrientedBox& b);
}
