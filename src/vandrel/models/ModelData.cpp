/*
 * Loads a .x file, or the default model when that file is not found, into the frame tree and
 * animation controller that placed models clone. The tree may stay null, so its users check it
 * first.
 */
#include "models/ModelData.h"

#include "core/Check.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "graphics/Graphics.h"
#include "models/AllocateHierarchy.h"
#include "models/LoadUserData.h"
#include "platform/win32_files.h"

#include <iostream>
#include <memory>

namespace Vandrel
{
    ModelData::ModelData(const char* requested)
    {
        String name(requested);
        // A bare name such as guard becomes models/guard.x, while a name with an extension is used
        // as it stands.
        if (*PathFindExtensionA(name.GetString()) == '\0')
            name = "models/" + name + ".x";

        FileHandle fileIdx = g_FileSystem->FindFile(name);
        if (fileIdx == -1)
        {
            fileIdx = g_FileSystem->FindFile(DEFAULT_MODEL);
            VCHECK(fileIdx != -1) << DEFAULT_MODEL << " default model not found.";
            std::cerr << name << " model not found." << std::endl;
        }
        std::unique_ptr<File> file(g_FileSystem->OpenFile(fileIdx));
        std::unique_ptr<FileMapping> mapping(file->CreateMapping());

        AllocateHierarchy allocate;
        // The loader hands over the root only when it returns, so the bone boxes it reads on the
        // way wait here until the tree can take them.
        BoneBoxData records[MAX_BONE_BOXES];
        LoadUserData userData(records, MAX_BONE_BOXES);
        D3DXFRAME* root = nullptr;
        VCHECK_DX(D3DXLoadMeshHierarchyFromXInMemory(mapping->GetData(), file->GetSize(), D3DXMESH_MANAGED,
                                                     g_Graphics->GetDevice(), &allocate, &userData, &root,
                                                     m_animController.Out()));
        m_root = static_cast<Frame*>(root);
        if (!m_root)
            return;
        for (unsigned i = 0; i < userData.GetCount(); ++i)
            m_root->SetBoneBox(records[i]);
    }

    ModelData::~ModelData()
    {
        delete m_root;
    }
}
