#include "models/Frame.h"

#include "filesystem/WildcardMatch.h"
#include "graphics/PrimitiveTool.h"
#include "models/LoadUserData.h"
#include "models/MeshContainer.h"

#include <cassert>
#include <cmath>

namespace Vandrel
{
    namespace
    {
        void SetName(D3DXFRAME* frame, const String& name)
        {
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

    Frame::Frame(const Frame& source, bool isRoot)
        : m_name(source.m_name), m_combined(source.m_combined), m_boxCentre(source.m_boxCentre),
          m_boxExtents(source.m_boxExtents), m_box(source.m_box), m_orig(false), m_isRoot(isRoot)
    {
        assert(source.m_orig && "frame.m_orig");
        SetName(this, m_name);
        TransformationMatrix = source.TransformationMatrix;
        pMeshContainer = nullptr;
        pFrameSibling = nullptr;
        pFrameFirstChild = nullptr;
        // Members are set one by one so that a throw part way leaves a tree the destructor frees.
        try
        {
            if (source.GetMeshContainer())
                pMeshContainer = new MeshContainer(*source.GetMeshContainer());
            if (source.GetSibling())
                pFrameSibling = new Frame(*source.GetSibling(), false);
            if (source.GetFirstChild())
                pFrameFirstChild = new Frame(*source.GetFirstChild(), false);
        }
        catch (...)
        {
            this->~Frame();
            throw;
        }
    }

    Frame::~Frame()
    {
        delete GetMeshContainer();
        pMeshContainer = nullptr;
        if (GetSibling() && !GetSibling()->IsRoot())
            delete GetSibling();
        pFrameSibling = nullptr;
        if (GetFirstChild() && !GetFirstChild()->IsRoot())
            delete GetFirstChild();
        pFrameFirstChild = nullptr;
    }

    MeshContainer* Frame::GetMeshContainer() const { return static_cast<MeshContainer*>(pMeshContainer); }

    void Frame::Unlink(Frame* f)
    {
        if (pFrameSibling == f)
        {
            assert(GetSibling()->IsRoot() && "m_sibling->IsRoot()");
            pFrameSibling = f->pFrameSibling;
            return;
        }
        if (pFrameFirstChild == f)
        {
            assert(GetFirstChild()->IsRoot() && "m_firstChild->IsRoot()");
            pFrameFirstChild = f->pFrameSibling;
            return;
        }
        if (GetSibling())
            GetSibling()->Unlink(f);
        if (GetFirstChild())
            GetFirstChild()->Unlink(f);
    }

    void Frame::UpdateMatrices(const D3DXMATRIX* parent)
    {
        D3DXMatrixMultiply(&m_combined, &TransformationMatrix, parent);
        D3DXVec3TransformCoord(&m_box.centre, &m_boxCentre, &m_combined);
        const D3DXVECTOR3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            D3DXVec3TransformNormal(&m_box.axes[i], &axes[i], &m_combined);
        m_box.extents = m_boxExtents;
        if (GetSibling())
            GetSibling()->UpdateMatrices(parent);
        if (GetFirstChild())
            GetFirstChild()->UpdateMatrices(&m_combined);
    }

    void Frame::Render()
    {
        for (MeshContainer* c = GetMeshContainer(); c; c = c->GetNext())
            c->Render(&m_combined);
        if (GetSibling())
            GetSibling()->Render();
        if (GetFirstChild())
            GetFirstChild()->Render();
    }

    void Frame::DrawBoxes()
    {
        if (HasBox())
            PrimitiveTool::DrawBox(&m_box.centre, m_box.axes, &m_box.extents);
        if (GetSibling())
            GetSibling()->DrawBoxes();
        if (GetFirstChild())
            GetFirstChild()->DrawBoxes();
    }

    void Frame::LinkBones(Frame* root)
    {
        for (MeshContainer* c = GetMeshContainer(); c; c = c->GetNext())
            c->LinkBones(root);
        if (GetSibling())
            GetSibling()->LinkBones(root);
        if (GetFirstChild())
            GetFirstChild()->LinkBones(root);
    }

    void Frame::RequestTextures()
    {
        for (MeshContainer* c = GetMeshContainer(); c; c = c->GetNext())
            c->LoadMaterials(c->pMaterials, c->NumMaterials);
        if (GetSibling())
            GetSibling()->RequestTextures();
        if (GetFirstChild())
            GetFirstChild()->RequestTextures();
    }

    void Frame::GrowBounds(D3DXVECTOR3* mins, D3DXVECTOR3* maxs)
    {
        for (MeshContainer* c = GetMeshContainer(); c; c = c->GetNext())
            c->GrowBounds(&m_combined, mins, maxs);
        if (GetSibling())
            GetSibling()->GrowBounds(mins, maxs);
        if (GetFirstChild())
            GetFirstChild()->GrowBounds(mins, maxs);
    }

    bool Frame::NameEndsWith(const String& name) const
    {
        return WildcardMatch(("*" + name).GetString(), m_name.GetString());
    }

    Frame* Frame::Find(const String& name)
    {
        if (NameEndsWith(name))
            return this;
        Frame* found = GetSibling() ? GetSibling()->Find(name) : nullptr;
        if (!found && GetFirstChild())
            found = GetFirstChild()->Find(name);
        return found;
    }

    bool Frame::SetBoneBox(const BoneBoxData& record)
    {
        if (NameEndsWith(record.name))
        {
            m_boxCentre = (record.min + record.max) / 2.0f;
            m_boxExtents = (record.max - record.min) / 2.0f;
            return true;
        }
        if (GetSibling() && GetSibling()->SetBoneBox(record))
            return true;
        return GetFirstChild() && GetFirstChild()->SetBoneBox(record);
    }

    String Frame::FindTouching(const OrientedBox& box)
    {
        if (HasBox() && BoxesTouch(m_box, box))
            return m_name;
        String found = GetSibling() ? GetSibling()->FindTouching(box) : String();
        if (found.IsEmpty() && GetFirstChild())
            found = GetFirstChild()->FindTouching(box);
        return found;
    }

    bool BoxesTouch(const OrientedBox& a, const OrientedBox& b)
    {
        const auto radius = [](const OrientedBox& box, const D3DXVECTOR3& l) {
            return std::fabs(D3DXVec3Dot(&box.axes[0], &l)) * box.extents.x +
                   std::fabs(D3DXVec3Dot(&box.axes[1], &l)) * box.extents.y +
                   std::fabs(D3DXVec3Dot(&box.axes[2], &l)) * box.extents.z;
        };
        const D3DXVECTOR3 between = b.centre - a.centre;
        const auto separates = [&](const D3DXVECTOR3& l) {
            return std::fabs(D3DXVec3Dot(&between, &l)) > radius(a, l) + radius(b, l);
        };
        for (int i = 0; i < 3; ++i)
            if (separates(a.axes[i]) || separates(b.axes[i]))
                return false;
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
