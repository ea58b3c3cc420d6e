// A level file: loaded from memory, then asked what the game asks of it (leaves, clusters, traces,
// brush model planes) at points taken from the level's own records.
#include "FuzzSupport.h"
#include "world/BspLevel.h"
#include "world/BspLink.h"
#include "interface/TraceResult.h"

#include <cmath>
#include <exception>

// Loads each input as a level and stops there if the loader throws. Otherwise up to eight model
// records supply boxes whose centres and corners feed the leaf, cluster, trace and plane queries,
// while the sizes of the traced boxes come from the input's last bytes.
VANDREL_FUZZ_QUIET()

namespace
{
    // Takes its vector by value, so the level's own record stays as loaded: (NaN, 5, infinity)
    // comes back as (0, 5, 0).
    D3DXVECTOR3 Finite(D3DXVECTOR3 v)
    {
        for (float* c : {&v.x, &v.y, &v.z})
            if (!std::isfinite(*c))
                *c = 0.0f;
        return v;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Vandrel::BspLevel level;
    try
    {
        level.LoadFromMemory("fuzz.bsp", data, size);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    VandrelFuzz::Tail tail(data, size);
    const int models = level.GetModelCount();
    for (int i = 0; i < models && i < 8; ++i)
    {
        const Vandrel::BspModel* model = level.GetModel(i);
        const D3DXVECTOR3 mins = Finite(D3DXVECTOR3(model->mins[0], model->mins[1], model->mins[2]));
        const D3DXVECTOR3 maxs = Finite(D3DXVECTOR3(model->maxs[0], model->maxs[1], model->maxs[2]));
        const D3DXVECTOR3 centre = (mins + maxs) * 0.5f;
        const int leaf = level.FindLeaf(centre);
        (void)leaf;
        int clusters[Vandrel::BspLink::MAX_CLUSTERS + 1];
        int count = 0;
        level.BoxLeafs(centre, D3DXVECTOR3(16, 16, 16), clusters, &count, 0);
        count = 0;
        level.SphereLeafs(centre, 24.0f, clusters, &count, 0);
        // Checks the sphere query's clusters, the box query's count having been reset. With none
        // found the loop is skipped, so clusters[0] is not read unset.
        for (int c = 0; c < count; ++c)
        {
            level.IsClusterVisible(clusters[0], clusters[c]);
            level.IsClusterAudible(clusters[c], clusters[0]);
        }

        Vandrel::TraceResult result;
        // The remainders keep the extents within 0 to 31, 0 to 31 and 0 to 63; an input with no
        // bytes left gives zeros.
        const D3DXVECTOR3 extents(tail.Take<uint8_t>() % 32, tail.Take<uint8_t>() % 32, tail.Take<uint8_t>() % 64);
        D3DXVECTOR3 move = maxs - mins;
        level.Trace(&result, &mins, &extents, &move, 0, 0);
        const D3DXVECTOR3 zero(0, 0, 0);
        level.Trace(&result, &centre, &zero, &move, 0, 0);

        D3DXPLANE planes[32];
        D3DXVECTOR3 origin, bmins, bmaxs;
        level.GetBrushModelPlanes(i, planes, 32, &origin, &bmins, &bmaxs);
    }
    level.SetBoxHullExtents(D3DXVECTOR3(8, 8, 8));
    return 0;
}
