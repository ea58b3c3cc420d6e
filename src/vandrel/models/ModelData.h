// A .x model loaded once per name: its frame tree with meshes and bone boxes, and its animation
// controller (null when the file has no animation). Every Model clones both.
#pragma once

#include "graphics/Cached.h"
#include "graphics/ComRef.h"
#include "models/Frame.h"
#include "platform/d3dx9anim.h"

namespace Vandrel
{
    class ModelData : public Cached<ModelData>
    {
    public:
        static constexpr unsigned MAX_BONE_BOXES = 20;
        static constexpr const char* DEFAULT_MODEL = "models/dawn.x";

        // A name without extension is the file "models/" + name + ".x"; a missing file is replaced
        // by the default model with a warning.
        explicit ModelData(const char* name);
        ~ModelData();
        ModelData(const ModelData&) = delete;
        ModelData& operator=(const ModelData&) = delete;

        Frame* GetRoot() const { return m_root; }
        ID3DXAnimationController* GetAnimController() const { return m_animController.Get(); }

    private:
        Frame* m_root = nullptr;
        ComRef<ID3DXAnimationController> m_animController;
    };
}
