// The level clusters an object touches, recomputed by the level every fixed step.
#pragma once

namespace Vandrel
{
    class BspLink
    {
    public:
        static constexpr int MAX_CLUSTERS = 31;

        BspLink() { m_clusters[0] = -1; }

        // Up to MAX_CLUSTERS cluster numbers, ended by -1; a cluster may repeat.
        int* GetClusters() { return m_clusters; }
        const int* GetClusters() const { return m_clusters; }

    private:
        int m_clusters[MAX_CLUSTERS + 1];
    };
}
