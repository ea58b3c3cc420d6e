/*
 * Answers visibility and location questions on a loaded BSP level: which leaf holds a point, which
 * clusters a box or sphere reaches, and whether one cluster's bit is set for another. Points and
 * volumes descend the same node tree by signed plane distance; a negative child ends the descent
 * and encodes leaf i as -1 - i. An unloaded level gives leaf -1 and leaves the cluster outputs
 * untouched.
 */
#include "world/BspLevel.h"
#include "world/BspLink.h"

#include <cmath>

namespace Vandrel
{
    bool BspLevel::TestCluster(const std::vector<uint8_t>& bits, int from, int to) const
    {
        // An empty table restricts nothing: it passes even negative clusters, since this test
        // precedes the range check.
        if (bits.empty())
            return true;
        const int stride = m_records.clusterStride;
        if (from < 0 || to < 0 || from >= stride || to >= stride)
            return false;
        // Rows follow each other without padding to whole bytes, lowest bit first: stride 10, from
        // 2, to 3 is bit 23, so byte 2, bit 7.
        const size_t bit = size_t(from) * stride + to;
        return (bits[bit >> 3] >> (bit & 7)) & 1;
    }

    int BspLevel::FindLeaf(const D3DXVECTOR3& p) const
    {
        if (!m_loaded)
            return -1;
        int node = 0;
        while (node >= 0)
        {
            const BspNode& n = m_records.nodes[node];
            const BspPlane& plane = m_records.planes[n.plane];
            const float d = plane.normal[0] * p.x + plane.normal[1] * p.y + plane.normal[2] * p.z - plane.dist;
            node = n.children[d >= 0 ? 0 : 1];
        }
        return -1 - node;
    }

    namespace
    {
        // Descends into the children whose side of each plane the volume reaches; radius gives the
        // volume's reach along a plane's normal.
        template <typename Reach>
        void VolumeLeafs(const BspNode* nodes, const BspPlane* planes, const BspLeaf* leaves, const D3DXVECTOR3& centre,
                         const Reach& reach, int* clusters, int* count, int node)
        {
            while (node >= 0)
            {
                const BspNode& n = nodes[node];
                const BspPlane& plane = planes[n.plane];
                const float d = plane.normal[0] * centre.x + plane.normal[1] * centre.y + plane.normal[2] * centre.z - plane.dist;
                const float r = reach(plane);
                if (d > r)
                    node = n.children[0];
                else if (d < -r)
                    node = n.children[1];
                else
                {
                    VolumeLeafs(nodes, planes, leaves, centre, reach, clusters, count, n.children[0]);
                    node = n.children[1];
                }
            }
            // A cluster met in several leaves is listed again. A full list stops the adding, not
            // the walk. The count is not reset here, so the caller sets its start value.
            const int cluster = leaves[-1 - node].cluster;
            if (cluster != -1 && *count < BspLink::MAX_CLUSTERS)
                clusters[(*count)++] = cluster;
        }
    }

    void BspLevel::BoxLeafs(const D3DXVECTOR3& centre, const D3DXVECTOR3& e, int* clusters, int* count, int node) const
    {
        if (!m_loaded)
            return;
        VolumeLeafs(m_records.nodes.data(), m_records.planes.data(), m_records.leaves.data(), centre,
                    [&e](const BspPlane& p) {
                        // Half extents projected on the normal: normal (0.6, 0.8, 0) with e (10,
                        // 5, 0) reaches 6 + 4 = 10.
                        return std::fabs(p.normal[0] * e.x) + std::fabs(p.normal[1] * e.y) + std::fabs(p.normal[2] * e.z);
                    },
                    clusters, count, node);
    }

    void BspLevel::SphereLeafs(const D3DXVECTOR3& centre, float radius, int* clusters, int* count, int node) const
    {
        if (!m_loaded)
            return;
        VolumeLeafs(m_records.nodes.data(), m_records.planes.data(), m_records.leaves.data(), centre,
                    [radius](const BspPlane&) { return radius; }, clusters, count, node);
    }
}
