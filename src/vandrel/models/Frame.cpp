/*
 * Clones, searches, updates and frees trees of frames, in which each frame links to its next
 * sibling and its first child. Searches and updates go through Walk, which hands a visitor one
 * frame at a time and lets it descend, skip or stop. UpdateMatrices must run before Render,
 * DrawBoxes, GrowBounds and FindTouching, since these use the combined matrices or world boxes it
 * leaves in the frames. A tree hung in another one is told by its root flag: walks enter it,
 * FreeLinks does not.
 */
#include "models/Frame.h"

#include "filesystem/WildcardMatch.h"
#include "graphics/PrimitiveTool.h"
#include "models/LoadUserData.h"
#include "models/MeshContainer.h"

#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

namespace Vandrel
{
    namespace
    {
        void SetName(D3DXFRAME* frame, const String& name)
        {
            // Name points into the frame's own string, so it must be set again for each copy and
            // whenever that string changes. Unnamed frames get null.
            frame->Name = name.IsEmpty() ? nullptr : const_cast<char*>(name.GetString());
        }
    }

    Frame::Frame(const char* name) : m_name(name ? name : "")
    {
        SetName(this, m_name);
        D3DXMatrixIdentity(&TransformationMatrix);
        D3DXMatrixIdentity(&m_combined);
        pMeshContainer = nullptr;
        pFrameSibling = nullptr;
        pFrameFirstChild = nullptr;
    }

    Frame::Frame(const Frame& source, bool isRoot, ShallowCopy)
        : m_name(source.m_name), m_combined(source.m_combined), m_boxCentre(source.m_boxCentre),
          m_boxExtents(source.m_boxExtents), m_box(source.m_box), m_orig(false), m_isRoot(isRoot)
    {
        // Only loader frames may be cloned; a clone clears m_orig and so cannot be a source
        // itself.
        assert(source.m_orig && "frame.m_orig");
        SetName(this, m_name);
        TransformationMatrix = source.TransformationMatrix;
        pMeshContainer = nullptr;
        pFrameSibling = nullptr;
        pFrameFirstChild = nullptr;
        // Copying the first container copies the rest of its chain too.
        if (source.GetMeshContainer())
            pMeshContainer = new MeshContainer(*source.GetMeshContainer());
    }

    // Pairs of a source frame and its finished copy wait in the list until their links are copied.
    // Only the top copy can get the root flag; all frames below and beside it are made without it.
    Frame::Frame(const Frame& source, bool isRoot) : Frame(source, isRoot, ShallowCopy{})
    {
        // This frame is whole once the shallow copy is made: a throw below runs the destructor,
        // which frees the part of the tree linked so far.
        std::vector<std::pair<const Frame*, Frame*>> pending{{&source, this}};
        while (!pending.empty())
        {
            const auto [from, to] = pending.back();
            pending.pop_back();
            if (from->GetSibling())
            {
                // The copy is linked before it is queued, so it already has an owner if queuing
                // throws.
                to->pFrameSibling = new Frame(*from->GetSibling(), false, ShallowCopy{});
                pending.emplace_back(from->GetSibling(), to->GetSibling());
            }
            if (from->GetFirstChild())
            {
                to->pFrameFirstChild = new Frame(*from->GetFirstChild(), false, ShallowCopy{});
                pending.emplace_back(from->GetFirstChild(), to->GetFirstChild());
            }
        }
    }

    Frame::~Frame() { FreeLinks(); }

    // A root hung in another tree must be taken off with Unlink before it is deleted: its sibling
    // link may lead to frames of the host, which carry no root flag and would be deleted here.
    void Frame::FreeLinks()
    {
        // Owned frames are taken off their links before they are deleted, so each destructor
        // finds nothing more to free and the stack stays flat.
        std::vector<Frame*> owned;
        Frame* frame = this;
        for (;;)
        {
            delete frame->GetMeshContainer();
            frame->pMeshContainer = nullptr;
            if (frame->GetSibling() && !frame->GetSibling()->IsRoot())
                owned.push_back(frame->GetSibling());
            frame->pFrameSibling = nullptr;
            if (frame->GetFirstChild() && !frame->GetFirstChild()->IsRoot())
                owned.push_back(frame->GetFirstChild());
            frame->pFrameFirstChild = nullptr;
            // The starting frame is already being destroyed by its caller; only the frames
            // gathered on the way are deleted here.
            if (frame != this)
                delete frame;
            if (owned.empty())
                return;
            frame = owned.back();
            owned.pop_back();
        }
    }

    MeshContainer* Frame::GetMeshContainer() const { return static_cast<MeshContainer*>(pMeshContainer); }

    // With a frame A that has child B and sibling C, the order is A, C with its subtree, then B.
    // The links are read after the visit, so a visitor may change them.
    template <typename Visit>
    void Frame::Walk(const D3DXMATRIX* parent, Visit visit)
    {
        // Last in, first out: the sibling is pushed last so that its subtree comes before the
        // child's.
        std::vector<std::pair<Frame*, const D3DXMATRIX*>> pending{{this, parent}};
        while (!pending.empty())
        {
            const auto [frame, above] = pending.back();
            pending.pop_back();
            const Next next = visit(*frame, above);
            if (next == Next::Stop)
                return;
            if (next == Next::Skip)
                continue;
            // The child gets the address of this frame's combined matrix, not a copy, so it sees
            // the value the visitor has just written.
            if (frame->GetFirstChild())
                pending.emplace_back(frame->GetFirstChild(), &frame->m_combined);
            // A sibling shares the parent, so it gets the same matrix as this frame.
            if (frame->GetSibling())
                pending.emplace_back(frame->GetSibling(), above);
        }
    }

    // The frame that links to f is joined to f's next sibling instead, which keeps the host's
    // chain whole. Nothing is deleted, and nothing changes when f does not hang here.
    void Frame::Unlink(Frame* f)
    {
        Walk(nullptr, [f](Frame& frame, const D3DXMATRIX*) {
            if (frame.pFrameSibling == f)
            {
                assert(frame.GetSibling()->IsRoot() && "m_sibling->IsRoot()");
                frame.pFrameSibling = f->pFrameSibling;
            }
            else if (frame.pFrameFirstChild == f)
            {
                assert(frame.GetFirstChild()->IsRoot() && "m_firstChild->IsRoot()");
                frame.pFrameFirstChild = f->pFrameSibling;
            }
            else
                return Next::Descend;
            // The detached tree keeps nothing of the one it hung in.
            f->pFrameSibling = nullptr;
            // Frames already waiting are still visited; only the links of the matched frame are
            // not followed.
            return Next::Skip;
        });
    }

    // The parent matrix must not be null here, unlike in the other walks, which never read it.
    void Frame::UpdateMatrices(const D3DXMATRIX* parent)
    {
        Walk(parent, [](Frame& frame, const D3DXMATRIX* above) {
            // D3DX uses row vectors, so the frame's own transformation comes first and the
            // parent's second.
            D3DXMatrixMultiply(&frame.m_combined, &frame.TransformationMatrix, above);
            D3DXVec3TransformCoord(&frame.m_box.centre, &frame.m_boxCentre, &frame.m_combined);
            const D3DXVECTOR3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            // Axes are turned as directions, without translation, and are not normalized. Any
            // scale stays in their length while the extents remain unscaled: scale 2 with half
            // size 3 reaches 6 units in the world.
            for (int i = 0; i < 3; ++i)
                D3DXVec3TransformNormal(&frame.m_box.axes[i], &axes[i], &frame.m_combined);
            frame.m_box.extents = frame.m_boxExtents;
            return Next::Descend;
        });
    }

    void Frame::Render()
    {
        Walk(nullptr, [](Frame& frame, const D3DXMATRIX*) {
            for (MeshContainer* c = frame.GetMeshContainer(); c; c = c->GetNext())
                c->Render(&frame.m_combined);
            return Next::Descend;
        });
    }

    void Frame::DrawBoxes()
    {
        Walk(nullptr, [](Frame& frame, const D3DXMATRIX*) {
            if (frame.HasBox())
                PrimitiveTool::DrawBox(&frame.m_box.centre, frame.m_box.axes, &frame.m_box.extents);
            return Next::Descend;
        });
    }

    void Frame::LinkBones(Frame* root)
    {
        Walk(nullptr, [root](Frame& frame, const D3DXMATRIX*) {
            for (MeshContainer* c = frame.GetMeshContainer(); c; c = c->GetNext())
                c->LinkBones(root);
            return Next::Descend;
        });
    }

    void Frame::RequestTextures()
    {
        Walk(nullptr, [](Frame& frame, const D3DXMATRIX*) {
            for (MeshContainer* c = frame.GetMeshContainer(); c; c = c->GetNext())
                c->LoadMaterials(c->pMaterials, c->NumMaterials);
            return Next::Descend;
        });
    }

    // The bounds are only widened, so the caller sets their starting values.
    void Frame::GrowBounds(D3DXVECTOR3* mins, D3DXVECTOR3* maxs)
    {
        Walk(nullptr, [mins, maxs](Frame& frame, const D3DXMATRIX*) {
            for (MeshContainer* c = frame.GetMeshContainer(); c; c = c->GetNext())
                c->GrowBounds(&frame.m_combined, mins, maxs);
            return Next::Descend;
        });
    }

    // The leading star lets exporter prefixes pass: "Hand" finds "Rig_Hand" but not "Hand_End".
    bool Frame::NameEndsWith(const String& name) const
    {
        return WildcardMatch(("*" + name).GetString(), m_name.GetString());
    }

    // The frame returned still belongs to the tree; null means that no name matched.
    Frame* Frame::Find(const String& name)
    {
        Frame* found = nullptr;
        Walk(nullptr, [&](Frame& frame, const D3DXMATRIX*) {
            if (!frame.NameEndsWith(name))
                return Next::Descend;
            found = &frame;
            return Next::Stop;
        });
        return found;
    }

    bool Frame::SetBoneBox(const BoneBoxData& record)
    {
        Frame* frame = Find(record.name);
        if (!frame)
            return false;
        // For x from -2 to 6 the centre is 2 and the half size 4. The world box follows at the
        // next UpdateMatrices. HasBox looks at x alone, so a box without width in x counts as
        // none.
        frame->m_boxCentre = (record.min + record.max) / 2.0f;
        frame->m_boxExtents = (record.max - record.min) / 2.0f;
        return true;
    }

    String Frame::FindTouching(const OrientedBox& box)
    {
        String found;
        Walk(nullptr, [&](Frame& frame, const D3DXMATRIX*) {
            if (!frame.HasBox() || !BoxesTouch(frame.m_box, box))
                return Next::Descend;
            found = frame.m_name;
            return Next::Stop;
        });
        return found;
    }

    bool BoxesTouch(const OrientedBox& a, const OrientedBox& b)
    {
        // Half the length of the box's shadow on l. Neither l nor the axes need unit length: the
        // distance it is compared with grows by the same factor as l.
        const auto radius = [](const OrientedBox& box, const D3DXVECTOR3& l) {
            return std::fabs(D3DXVec3Dot(&box.axes[0], &l)) * box.extents.x +
                   std::fabs(D3DXVec3Dot(&box.axes[1], &l)) * box.extents.y +
                   std::fabs(D3DXVec3Dot(&box.axes[2], &l)) * box.extents.z;
        };
        const D3DXVECTOR3 between = b.centre - a.centre;
        const auto separates = [&](const D3DXVECTOR3& l) {
            // Strictly greater, so touching boxes count as overlapping: with half sizes of 1 and
            // centres 2 apart, 2 > 1 + 1 is false.
            return std::fabs(D3DXVec3Dot(&between, &l)) > radius(a, l) + radius(b, l);
        };
        for (int i = 0; i < 3; ++i)
            if (separates(a.axes[i]) || separates(b.axes[i]))
                return false;
        // Edge against edge: two boxes can be apart although none of their six face axes shows it.
        // Parallel edges give a zero vector, for which 0 > 0 is false, so they never separate the
        // boxes.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                D3DXVECTOR3 l;
                D3DXVec3Cross(&l, &a.axes[i], &b.axes[j]);
                if (separates(l))
                    return false;
            }
        return true;
    }
}
