// The one loaded level: the records of its file, its entity text, the visible and hearable cluster
// sets, the box tree that mesh models are traced as, and the trace under way.
#pragma once

#include "platform/String.h"
#include "platform/d3dx9math.h"
#include "BspFile.h"
#include "world/LevelObjects.h"
#include "world/TraceState.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

namespace Vandrel
{
    class FileSystem;

    class BspLevel
    {
    public:
        static constexpr float TRACE_EPSILON = 0.03125f;
        static constexpr int MAX_TRACE_HITS = 4;
        static constexpr const char* DEFAULT_LEVEL = "maps/newmap.bsp";

        BspLevel() = default;
        BspLevel(const BspLevel&) = delete;
        BspLevel& operator=(const BspLevel&) = delete;

        // Loads "maps/" + name + ".bsp" (a name with an extension is used unchanged) through the
        // file system, or the default level when there is no such file. A file that is not a
        // sound level is refused with an exception; the level is then empty and not loaded.
        void Load(String name, FileSystem& fileSystem);
        // The same from the bytes of a level file; name is used in the error texts.
        void LoadFromMemory(const String& name, const void* data, size_t size);

        bool IsLoaded() const { return m_loaded; }
        // Drops the level: afterwards it is empty and not loaded.
        void Unload();
        String GetEntities() const { return m_records.entities; }

        // Records; the counts of planes, nodes, leaves, leaf brushes, brushes and brush sides
        // include the appended box tree.
        const BspModel* GetModel(int i) const { return &m_records.models[i]; }
        const BspPlane* GetPlane(int i) const { return &m_records.planes[i]; }
        const BspNode* GetNode(int i) const { return &m_records.nodes[i]; }
        const BspLeaf* GetLeaf(int i) const { return &m_records.leaves[i]; }
        const BspFace* GetFace(int i) const { return &m_records.faces[i]; }
        const BspTexInfo* GetTexInfo(int i) const { return &m_records.texInfos[i]; }
        const BspBrush* GetBrush(int i) const { return &m_records.brushes[i]; }
        const BspPlane* GetPlanes() const { return m_records.planes.data(); }
        const BspVertex* GetVertices() const { return m_records.vertices.data(); }
        const BspNode* GetNodes() const { return m_records.nodes.data(); }
        const BspTexInfo* GetTexInfos() const { return m_records.texInfos.data(); }
        const BspFace* GetFaces() const { return m_records.faces.data(); }
        const BspLeaf* GetLeaves() const { return m_records.leaves.data(); }
        const uint16_t* GetLeafFaces() const { return m_records.leafFaces.data(); }
        const BspEdge* GetEdges() const { return m_records.edges.data(); }
        const int32_t* GetSurfEdges() const { return m_records.surfEdges.data(); }
        const uint16_t* GetLeafBrushes() const { return m_records.leafBrushes.data(); }
        const BspBrush* GetBrushes() const { return m_records.brushes.data(); }
        const BspBrushSide* GetBrushSides() const { return m_records.brushSides.data(); }
        const uint8_t* GetLighting() const { return m_records.lighting.empty() ? nullptr : m_records.lighting.data(); }

        int GetModelCount() const { return Count(m_records.models); }
        int GetPlaneCount() const { return Count(m_records.planes); }
        int GetVertexCount() const { return Count(m_records.vertices); }
        int GetNodeCount() const { return Count(m_records.nodes); }
        int GetTexInfoCount() const { return Count(m_records.texInfos); }
        int GetFaceCount() const { return Count(m_records.faces); }
        int GetLeafCount() const { return Count(m_records.leaves); }
        int GetLeafFaceCount() const { return Count(m_records.leafFaces); }
        int GetEdgeCount() const { return Count(m_records.edges); }
        int GetSurfEdgeCount() const { return Count(m_records.surfEdges); }
        int GetLeafBrushCount() const { return Count(m_records.leafBrushes); }
        int GetBrushCount() const { return Count(m_records.brushes); }
        int GetBrushSideCount() const { return Count(m_records.brushSides); }
        int GetLightingSize() const { return Count(m_records.lighting); }
        int GetClusterStride() const { return m_records.clusterStride; }

        // Visibility. Without visibility data every pair of clusters sees and hears the other.
        bool IsClusterVisible(int from, int to) const { return TestCluster(m_records.pvs, from, to); }
        bool IsClusterAudible(int from, int to) const { return TestCluster(m_records.phs, from, to); }
        // The leaf that holds p (a point on a plane belongs to its front side); -1 without a level.
        int FindLeaf(const D3DXVECTOR3& p) const;
        // Append the clusters of the leaves the box or sphere touches below node, up to
        // BspLink::MAX_CLUSTERS in all.
        void BoxLeafs(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents, int* clusters, int* count, int node) const;
        void SphereLeafs(const D3DXVECTOR3& centre, float radius, int* clusters, int* count, int node) const;

        // Recomputes the cluster list of every live model and particle system. Without a level the
        // lists are left as they are.
        template <typename ModelIt, typename ParticleIt>
        void LinkObjects(ModelIt firstModel, ModelIt lastModel, ParticleIt firstSystem, ParticleIt lastSystem) const;
        // The particle systems' share of it.
        template <typename ParticleIt>
        void LinkParticleSystems(ParticleIt firstSystem, ParticleIt lastSystem) const;

        // Sweeps the box [-extents, extents] from start to start + move through the world and the
        // given live models (in list order); models whose id lies in [ignoreFirst, ignoreLast] are
        // not tested. Every field of out is written.
        template <typename ModelIt>
        void Trace(TraceResult* out, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                   unsigned ignoreFirst, unsigned ignoreLast, ModelIt firstModel, ModelIt lastModel);
        // The same through the world alone.
        void Trace(TraceResult* out, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                   unsigned ignoreFirst, unsigned ignoreLast);

        // The planes (normal, -dist) of the one brush found by walking the front children down from
        // the brush model's head node, at most capacity of them; returns how many the brush has.
        // An unknown model (or no level) gives 0 and zero vectors.
        int GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin,
                                D3DXVECTOR3* mins, D3DXVECTOR3* maxs) const;

        // Makes the box tree the box [-e, e].
        void SetBoxHullExtents(const D3DXVECTOR3& e);

    private:
        struct Records
        {
            String entities;
            std::vector<BspModel> models;
            std::vector<BspPlane> planes;
            std::vector<BspVertex> vertices;
            std::vector<BspNode> nodes;
            std::vector<BspTexInfo> texInfos;
            std::vector<BspFace> faces;
            std::vector<BspLeaf> leaves;
            std::vector<uint16_t> leafFaces;
            std::vector<BspEdge> edges;
            std::vector<int32_t> surfEdges;
            std::vector<uint8_t> lighting;
            std::vector<uint16_t> leafBrushes;
            std::vector<BspBrush> brushes;
            std::vector<BspBrushSide> brushSides;
            int clusterStride = 0;
            int treeDepth = 0;   // nodes on the longest path down from any node
            std::vector<uint8_t> pvs;   // clusterStride x clusterStride bits, row by row
            std::vector<uint8_t> phs;
        };
        class Reader;

        template <typename T>
        static int Count(const std::vector<T>& v) { return static_cast<int>(v.size()); }
        bool TestCluster(const std::vector<uint8_t>& bits, int from, int to) const;
        static void BuildBoxHull(Records& r);

        // A node or brush side as the trace reads it: the plane copied beside the children, and
        // which axis the normal is when it is one (AXIS_X..AXIS_Z, the negated axes after them).
        enum PlaneAxis : int32_t
        {
            AXIS_X,
            AXIS_Y,
            AXIS_Z,
            AXIS_NEG_X,
            AXIS_NEG_Y,
            AXIS_NEG_Z,
            AXIS_NONE,
        };
        // A node's axis when its normal is none; the walk's bounds there are NaNs, which no test
        // passes.
        static constexpr int32_t NODE_OFF_AXIS = 3;
        // A child that is a leaf no trace can meet anything in.
        static constexpr int32_t EMPTY_LEAF = INT32_MIN;
        struct alignas(32) TraceNodeRecord
        {
            float normal[3];
            float dist;
            int32_t axis;   // AXIS_X..AXIS_Z or NODE_OFF_AXIS
            // A node as its byte offset in the records, a solid leaf that lists brushes as
            // -1 - leaf, any other leaf as EMPTY_LEAF.
            int32_t children[2];
        };
        int32_t TraceChild(int child) const;
        struct TraceSideRecord
        {
            float normal[3];
            float dist;
            int32_t axis;   // AXIS_X..AXIS_Z, the sign apart, or AXIS_NONE
            float sign;     // of the normal along the axis
        };
        // A brush as the trace reads it. A box (six axial sides, one facing each way along each
        // axis) keeps per axis the distance of its side facing up the axis (high) and of the one
        // facing down it (low), lane 3 zero, and has all six clipped at once.
        struct alignas(16) TraceBrushRecord
        {
            float high[4];
            float low[4];
            int32_t firstSide, numSides, contents;
            uint32_t walk;         // the last walk that clipped it
            bool box;
            uint8_t sideOf[8];     // which of the brush's sides lane i of high (i < 4) or low (4 + i) is
        };
        void BuildTraceRecords();
        void CopyTracePlanes(int firstNode, int firstSide);
        void BuildTraceBrushes(int first);

        // The world part of a trace and the clipping of a swept model.
        void BeginTrace(TraceResult* out, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                        unsigned ignoreFirst, unsigned ignoreLast);
        void StartWalk(const D3DXVECTOR3& extents);
        // The walk from node (as a child in the trace records) with the segment from start to end.
        void TraceNode(ptrdiff_t node, const D3DXVECTOR3& start, const D3DXVECTOR3& end);
        void TraceLeaf(int leaf);
        // box: the swept box's start, end, both negated, and its extents, four floats each
        void ClipToBrush(const TraceBrushRecord& b, const float (&box)[5][4]);
        void TraceModel(const D3DXVECTOR3& position, const D3DXVECTOR3& extents, int brushModel,
                        const D3DXVECTOR3& centreOffset, const D3DXVECTOR3& start, const D3DXVECTOR3& end);
        template <typename ModelIt>
        void Collide(ModelIt firstModel, ModelIt lastModel);

        Records m_records;
        bool m_loaded = false;
        std::vector<TraceNodeRecord> m_traceNodes;   // one per node
        std::vector<TraceSideRecord> m_traceSides;   // one per brush side
        std::vector<TraceBrushRecord> m_traceBrushes;   // one per brush
        // The far parts of the segment the walk comes back to, one per node on its path at most:
        // each end's coordinates, then its fraction of the move.
        struct alignas(16) PendingPart
        {
            float p1[4], p2[4];
            int node;
        };
        std::vector<PendingPart> m_pending;
        uint32_t m_walk = 0;                         // numbers the node walks of the traces
        TraceState m_trace;
        TraceResult m_scratch{};
    };

    // True when the boxes overlap or touch on all three axes.
    inline bool BoxesOverlap(const D3DXVECTOR3& aMin, const D3DXVECTOR3& aMax, const D3DXVECTOR3& bMin, const D3DXVECTOR3& bMax)
    {
        return aMin.x <= bMax.x && aMin.y <= bMax.y && aMin.z <= bMax.z && aMax.x >= bMin.x && aMax.y >= bMin.y && aMax.z >= bMin.z;
    }

    template <typename ModelIt, typename ParticleIt>
    void BspLevel::LinkObjects(ModelIt firstModel, ModelIt lastModel, ParticleIt firstSystem, ParticleIt lastSystem) const
    {
        if (!m_loaded)
            return;
        for (; firstModel != lastModel; ++firstModel)
        {
            LinkedModel auto* model = *firstModel;
            int* clusters = model->GetClusters();
            int count = 0;
            BoxLeafs(LevelVector(model->GetPosition()), LevelVector(model->GetExtents()), clusters, &count, 0);
            clusters[count] = -1;
        }
        LinkParticleSystems(firstSystem, lastSystem);
    }

    template <typename ParticleIt>
    void BspLevel::LinkParticleSystems(ParticleIt firstSystem, ParticleIt lastSystem) const
    {
        if (!m_loaded)
            return;
        for (; firstSystem != lastSystem; ++firstSystem)
        {
            LinkedParticleSystem auto* system = *firstSystem;
            int* clusters = system->GetClusters();
            int count = 0;
            SphereLeafs(LevelVector(system->GetPosition()), system->GetRadius(), clusters, &count, 0);
            clusters[count] = -1;
        }
    }

    template <typename ModelIt>
    void BspLevel::Trace(TraceResult* out, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                         unsigned ignoreFirst, unsigned ignoreLast, ModelIt firstModel, ModelIt lastModel)
    {
        BeginTrace(out, start, extents, move, ignoreFirst, ignoreLast);
        Collide(firstModel, lastModel);
        if (out->kind == TRACE_ALLSOLID)
            out->fraction = 0.0f;
    }

    template <typename ModelIt>
    void BspLevel::Collide(ModelIt firstModel, ModelIt lastModel)
    {
        TraceResult& result = *m_trace.m_result;
        const D3DXVECTOR3 start = m_trace.m_start;
        const D3DXVECTOR3 end = m_trace.m_end;
        const D3DXVECTOR3& e = m_trace.m_extents;
        const D3DXVECTOR3 lo(std::min(start.x, end.x) - e.x, std::min(start.y, end.y) - e.y, std::min(start.z, end.z) - e.z);
        const D3DXVECTOR3 hi(std::max(start.x, end.x) + e.x, std::max(start.y, end.y) + e.y, std::max(start.z, end.z) + e.z);

        float best = result.fraction;
        IModel* blocker = nullptr;
        float blockNormal[3] = {0, 0, 0};
        float blockD = 0.0f;
        int32_t blockKind = TRACE_FREE;
        IModel* triggers[MAX_TRACE_HITS] = {};
        int triggerCount = 0;

        m_scratch = TraceResult{};
        m_scratch.fraction = 1.0f;
        m_trace.m_result = &m_scratch;

        const auto tested = [&](auto* model, int collisionType) {
            const unsigned id = static_cast<unsigned>(model->GetId());
            return model->GetCollisionType() == collisionType && !(id >= m_trace.m_ignoreFirst && id <= m_trace.m_ignoreLast) &&
                   BoxesOverlap(LevelVector(model->GetBoxMin()), LevelVector(model->GetBoxMax()), lo, hi);
        };
        const auto sweep = [&](auto* model) {
            TraceModel(LevelVector(model->GetPosition()), LevelVector(model->GetExtents()), model->GetBrushModel(),
                       LevelVector(model->GetCentreOffset()), start, end);
        };

        for (ModelIt it = firstModel; it != lastModel; ++it)
        {
            LinkedModel auto* model = *it;
            if (!tested(model, 0))
                continue;
            sweep(model);
            if (m_scratch.kind == TRACE_ALLSOLID || m_scratch.fraction < best)
            {
                best = m_scratch.fraction;
                std::copy(m_scratch.normal, m_scratch.normal + 3, blockNormal);
                blockD = m_scratch.d;
                blockKind = m_scratch.kind;
                blocker = TraceHit(model);
            }
        }
        for (ModelIt it = firstModel; it != lastModel; ++it)
        {
            LinkedModel auto* model = *it;
            if (!tested(model, 1))
                continue;
            m_scratch.fraction = best;
            m_scratch.kind = TRACE_FREE;
            sweep(model);
            if (m_scratch.kind == TRACE_ALLSOLID || m_scratch.fraction < best)
            {
                if (triggerCount == MAX_TRACE_HITS)
                    std::cerr << "Hit more than 4 triggers in a single collision test. Whoopsie" << std::endl;
                else
                    triggers[triggerCount++] = TraceHit(model);
            }
        }

        m_trace.m_result = &result;
        if (!blocker)
        {
            std::copy(triggers, triggers + MAX_TRACE_HITS, result.hits);
            return;
        }
        std::copy(blockNormal, blockNormal + 3, result.normal);
        result.d = blockD;
        result.kind = blockKind;
        result.fraction = best;
        result.hits[0] = blocker;
        std::copy(triggers, triggers + MAX_TRACE_HITS - 1, result.hits + 1);
    }
}
