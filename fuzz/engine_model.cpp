// A text .x file through the engine's model code: the model data loaded (frames, meshes, bone
// boxes, materials and their textures, the animation controller), two instances made, their
// tracks set to the file's animations and run, one attached to a bone of the other and detached
// again, their bones looked up, and both drawn on the recording device.
#include "FuzzSupport.h"
#include "engine_scene.h"

#include "models/Frame.h"
#include "models/Model.h"
#include "models/ModelData.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

VANDREL_FUZZ_QUIET()

namespace
{
    // The names of the first frames of a tree, depth first.
    void FrameNames(const Vandrel::Frame* frame, std::vector<String>& names, int depth = 0)
    {
        for (; frame && names.size() < 8 && depth < 16; frame = frame->GetSibling())
        {
            names.push_back(frame->GetName());
            FrameNames(frame->GetFirstChild(), names, depth + 1);
        }
    }

    std::vector<String> AnimationNames(ID3DXAnimationController* controller)
    {
        std::vector<String> names;
        for (UINT i = 0; controller && i < controller->GetNumAnimationSets() && i < 4; ++i)
        {
            ID3DXAnimationSet* set = nullptr;
            if (SUCCEEDED(controller->GetAnimationSet(i, &set)) && set)
            {
                names.push_back(set->GetName() ? set->GetName() : "");
                set->Release();
            }
        }
        return names;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VandrelFuzz::EngineScene& world = VandrelFuzz::EngineScene::Get();
    world.WriteFile("models/fuzz.x", data, size);
    std::unique_ptr<Vandrel::Model> a, b;
    try
    {
        a = std::make_unique<Vandrel::Model>("fuzz", 1);
        b = std::make_unique<Vandrel::Model>("fuzz", 2);
    }
    catch (const std::exception&)
    {
    }
    if (a && b)
    {
        VandrelFuzz::Tail tail(data, size);
        std::vector<String> bones;
        FrameNames(a->GetRoot(), bones);
        const std::vector<String> animations = AnimationNames(a->GetAnimController());

        a->SetPosition(D3DXVECTOR3(0, 0, 0));
        a->SetForward(D3DXVECTOR3(tail.Take<int8_t>(), tail.Take<int8_t>(), 0));
        a->FitExtentsToMesh();
        b->SetPosition(D3DXVECTOR3(24, 0, 0));
        for (UINT track = 0; track < Vandrel::Model::NUM_TRACKS; ++track)
        {
            if (!animations.empty())
                a->SetTrackAnimation(track, animations[tail.Take<uint8_t>() % animations.size()]);
            a->SetTrackEnable(track, track < 2);
            a->SetTrackSpeed(track, float(tail.Take<uint8_t>()) / 64);
            a->SetTrackWeight(track, float(tail.Take<uint8_t>()) / 255);
            a->KeyTrackWeight(track, 0.5f, 0.1, 0.2, D3DXTRANSITION_LINEAR);
            a->GetTrackLength(track);
            a->GetTrackAnimation(track);
        }
        if (!bones.empty())
            a->AttachModel(bones[tail.Take<uint8_t>() % bones.size()], b.get());
        for (int step = 0; step < 3; ++step)
        {
            a->SetTime(a->GetTime() + double(tail.Take<uint8_t>()) / 100);
            b->SetTime(b->GetTime() + 1.0 / 30);
        }
        for (const String& bone : bones)
        {
            a->GetBonePosition(bone);
            if (const Vandrel::OrientedBox* box = a->GetBoneBox(bone))
                b->FindBoneTouching(*box);
        }
        a->DetachModel(b.get());
        a->SetTime(a->GetTime() + 0.5);

        world.Graphics().BeginScene();
        a->SetAlpha(tail.Take<uint8_t>());
        a->Render();
        b->Render();
        a->DrawBoundingBoxes();
        world.Graphics().EndScene();
        a->ResetTime();
    }
    a.reset();
    b.reset();
    VandrelFuzz::EngineScene::Purge();
    return 0;
}
