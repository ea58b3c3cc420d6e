// Reads the bone boxes of a .x file: top-level data objects of the bone-box template, each named
// after its bone, into the caller's table.
#pragma once

#include "platform/String.h"
#include "platform/d3dx9anim.h"

namespace Vandrel
{
    struct BoneBoxData
    {
        String name;
        DWORD id = 0;
        D3DXVECTOR3 min{0, 0, 0};
        D3DXVECTOR3 max{0, 0, 0};
    };

    // {8BB1B2DB-493D-4606-BDA8-1D376A4C5457}
    extern const GUID kBoneBoxTemplate;

    class LoadUserData : public ID3DXLoadUserData
    {
    public:
        static constexpr DWORD RECORD_SIZE = 28;

        LoadUserData(BoneBoxData* records, unsigned capacity) : m_records(records), m_capacity(capacity) {}

        HRESULT LoadTopLevelData(IDirectXFileData* data) override;
        HRESULT LoadFrameChildData(D3DXFRAME* frame, IDirectXFileData* data) override;
        HRESULT LoadMeshChildData(D3DXMESHCONTAINER* meshContainer, IDirectXFileData* data) override;

        unsigned GetCount() const { return m_count; }

    private:
        BoneBoxData* m_records;
        unsigned m_count = 0;
        unsigned m_capacity;
    };
}
