/*
 * Turns the bytes of a level file into checked records and adds a box-shaped tree to them. Load
 * finds and maps the file, and LoadFromMemory has Reader copy the lumps into a fresh Records,
 * throwing at the first count, offset or index that does not fit. Room for the box is then
 * appended, BuildBoxHull links it up, and the finished records are moved into the level before the
 * trace's own copies are built. m_loaded is false from the start of a load to its last step, so a
 * load that fails leaves the level marked as not loaded.
 */
#include "world/BspLevel.h"

#include "core/Check.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "platform/win32_files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace Vandrel
{
    namespace
    {
        // Longest chain of nodes a level may have; the traces and the walks recurse once per node.
        constexpr int MAX_TREE_DEPTH = 4096;
        // Cluster numbers are 16-bit.
        constexpr int MAX_CLUSTERS = 32768;
        // Each of the box's six sides takes one node, one brush side and a pair of opposite
        // planes, hence 12 planes.
        constexpr int BOX_PLANES = 12, BOX_NODES = 6, BOX_SIDES = 6;
    }

    // Reads the lumps of one file into fresh records and checks every count, offset and index, so
    // that nothing that walks the records later can leave them.
    class BspLevel::Reader
    {
    public:
        // Keeps only a reference to the name and a pointer to the bytes, so both must outlive the
        // reader. The records it fills are copies and do not depend on either afterwards.
        Reader(const String& name, const uint8_t* data, size_t size) : m_name(name), m_data(data), m_size(size) {}

        void Read(Records& r)
        {
            // Must come before the bytes are touched: Load passes a null pointer along with the
            // size of a file that is too short.
            VCHECK(m_size >= sizeof(BspHeader)) << m_name << " is too short for a level header (" << m_size << " bytes).";
            BspHeader hdr;
            std::memcpy(&hdr, m_data, sizeof hdr);
            VCHECK(hdr.id == BSP_ID) << m_name << " has ID " << hdr.id << ", but " << BSP_ID << " was expected.";
            VCHECK(hdr.version == BSP_VERSION) << m_name << " has version " << hdr.version << ", but " << BSP_VERSION << " was expected.";
            for (int i = 0; i < BSP_LUMP_COUNT; ++i)
            {
                const BspLump& lump = hdr.lumps[i];
                // The signs are tested first because a negative number would turn into a huge
                // unsigned one. The sum is taken in 64 bits, since an offset and a length of
                // 2,000,000,000 each would overflow an int.
                VCHECK(lump.offset >= 0 && lump.length >= 0 && uint64_t(lump.offset) + uint64_t(lump.length) <= m_size)
                    << m_name << ": lump " << i << " (offset " << lump.offset << ", length " << lump.length
                    << ") does not lie inside the file of " << m_size << " bytes.";
            }
            m_hdr = hdr;

            const BspLump& ents = hdr.lumps[LUMP_ENTITIES];
            // The lump's last byte, the terminator of the text, is left out, so a lump of 0 or 1
            // bytes gives an empty text.
            if (ents.length > 1)
                r.entities = String(reinterpret_cast<const char*>(m_data + ents.offset), ents.length - 1);
            ReadLump(r.planes, LUMP_PLANES);
            ReadLump(r.vertices, LUMP_VERTICES);
            ReadLump(r.nodes, LUMP_NODES);
            ReadLump(r.texInfos, LUMP_TEXINFO);
            ReadLump(r.faces, LUMP_FACES);
            ReadLump(r.lighting, LUMP_LIGHTING);
            ReadLump(r.leaves, LUMP_LEAVES);
            ReadLump(r.leafFaces, LUMP_LEAFFACES);
            ReadLump(r.leafBrushes, LUMP_LEAFBRUSHES);
            ReadLump(r.edges, LUMP_EDGES);
            ReadLump(r.surfEdges, LUMP_SURFEDGES);
            ReadLump(r.models, LUMP_MODELS);
            ReadLump(r.brushes, LUMP_BRUSHES);
            ReadLump(r.brushSides, LUMP_BRUSHSIDES);

            // The three steps depend on their order: the records are checked first,
            // DecodeVisibility then sets m_numClusters, and CheckClusters holds the leaves against
            // that number.
            CheckRecords(r);
            const BspLump& vis = hdr.lumps[LUMP_VISIBILITY];
            if (vis.length > 0)
                DecodeVisibility(r, m_data + vis.offset, vis.length);
            CheckClusters(r);
        }

    private:
        template <typename T>
        void ReadLump(std::vector<T>& records, int lump)
        {
            const BspLump& l = m_hdr.lumps[lump];
            // The division drops an incomplete record at the end of the lump: 50 bytes of 20-byte
            // records give 2. T must have exactly the layout of the file, as the bytes are copied
            // straight in.
            records.resize(size_t(l.length) / sizeof(T));
            if (!records.empty())
                std::memcpy(records.data(), m_data + l.offset, records.size() * sizeof(T));
        }

        // True when [first, first + count) lies within [0, size).
        static bool InRange(int64_t first, int64_t count, size_t size)
        {
            // The 64-bit sum of two 32-bit values cannot overflow. With size 10, first 8 and count
            // 2 pass and count 3 fails; an empty range may start at 10. A count of 1 makes this a
            // plain index test.
            return first >= 0 && count >= 0 && first + count <= int64_t(size);
        }

        void CheckRecords(Records& r)
        {
            const size_t planes = r.planes.size(), nodes = r.nodes.size(), leaves = r.leaves.size();
            const size_t faces = r.faces.size(), brushes = r.brushes.size();

            // Walks of the world start at node 0, so there must be one.
            VCHECK(nodes > 0) << m_name << " has no nodes.";
            // The box tree sends everything outside the box to a leaf with contents 0, and
            // BuildBoxHull's search for that leaf has no bound of its own.
            VCHECK(std::any_of(r.leaves.begin(), r.leaves.end(), [](const BspLeaf& l) { return l.contents == 0; }))
                << m_name << " has no empty leaf.";
            // The box tree is appended to the arrays and named by 16-bit indices.
            VCHECK(planes + BOX_PLANES <= 0x10000 && brushes < 0xFFFF && r.leafBrushes.size() < 0xFFFF)
                << m_name << " has too many planes, brushes or leaf brushes.";

            for (size_t i = 0; i < nodes; ++i)
            {
                const BspNode& n = r.nodes[i];
                VCHECK(InRange(n.plane, 1, planes)) << m_name << ": node " << i << " names plane " << n.plane << " of " << planes << ".";
                for (int c = 0; c < 2; ++c)
                {
                    const int child = n.children[c];
                    // A child of 0 or more is a node, a negative one is the leaf -1 - child: -1 is
                    // leaf 0 and -5 is leaf 4.
                    VCHECK(child >= 0 ? size_t(child) < nodes : size_t(-1 - int64_t(child)) < leaves)
                        << m_name << ": node " << i << " has child " << child << " with " << nodes << " nodes and " << leaves << " leaves.";
                }
                VCHECK(InRange(n.firstFace, n.numFaces, faces)) << m_name << ": node " << i << " names faces " << n.firstFace
                                                                << " to " << n.firstFace + n.numFaces << " of " << faces << ".";
            }
            // Runs only after the loop above, because it uses the children as indices without
            // testing them again.
            CheckTree(r);

            // A zero byte inside the fixed array makes sure that reading the name as a C string
            // stops within it.
            for (size_t i = 0; i < r.texInfos.size(); ++i)
                VCHECK(std::memchr(r.texInfos[i].texture, 0, sizeof r.texInfos[i].texture))
                    << m_name << ": the texture name of texture info " << i << " is not terminated.";

            for (size_t i = 0; i < faces; ++i)
            {
                const BspFace& f = r.faces[i];
                VCHECK(f.plane < planes) << m_name << ": face " << i << " names plane " << f.plane << " of " << planes << ".";
                VCHECK(InRange(f.firstEdge, f.numEdges, r.surfEdges.size()))
                    << m_name << ": face " << i << " names face edges " << f.firstEdge << " to " << int64_t(f.firstEdge) + f.numEdges
                    << " of " << r.surfEdges.size() << ".";
                VCHECK(InRange(f.texInfo, 1, r.texInfos.size()))
                    << m_name << ": face " << i << " names texture info " << f.texInfo << " of " << r.texInfos.size() << ".";
                // A level compiled without samples may still name an offset: its faces are lit
                // full white.
                VCHECK(f.lightOffset == -1 || (r.lighting.empty() && f.lightOffset >= 0) ||
                       InRange(f.lightOffset, 1, r.lighting.size()))
                    << m_name << ": face " << i << " has light offset " << f.lightOffset << " in " << r.lighting.size() << " bytes of lightmaps.";
            }

            for (size_t i = 0; i < leaves; ++i)
            {
                const BspLeaf& l = r.leaves[i];
                // Only the lower bound can be tested here, where -1 stands for a leaf in no
                // cluster; the number of clusters is not known until the visibility lump is read.
                VCHECK(l.cluster >= -1) << m_name << ": leaf " << i << " has cluster " << l.cluster << ".";
                VCHECK(InRange(l.firstLeafFace, l.numLeafFaces, r.leafFaces.size()))
                    << m_name << ": leaf " << i << " names leaf faces " << l.firstLeafFace << " to " << l.firstLeafFace + l.numLeafFaces
                    << " of " << r.leafFaces.size() << ".";
                VCHECK(InRange(l.firstLeafBrush, l.numLeafBrushes, r.leafBrushes.size()))
                    << m_name << ": leaf " << i << " names leaf brushes " << l.firstLeafBrush << " to "
                    << l.firstLeafBrush + l.numLeafBrushes << " of " << r.leafBrushes.size() << ".";
            }
            for (size_t i = 0; i < r.leafFaces.size(); ++i)
                VCHECK(r.leafFaces[i] < faces) << m_name << ": leaf face " << i << " names face " << r.leafFaces[i] << " of " << faces << ".";
            for (size_t i = 0; i < r.leafBrushes.size(); ++i)
                VCHECK(r.leafBrushes[i] < brushes)
                    << m_name << ": leaf brush " << i << " names brush " << r.leafBrushes[i] << " of " << brushes << ".";

            for (size_t i = 0; i < r.edges.size(); ++i)
                VCHECK(r.edges[i].v[0] < r.vertices.size() && r.edges[i].v[1] < r.vertices.size())
                    << m_name << ": edge " << i << " names vertices " << r.edges[i].v[0] << " and " << r.edges[i].v[1] << " of "
                    << r.vertices.size() << ".";
            for (size_t i = 0; i < r.surfEdges.size(); ++i)
            {
                // The sign only tells in which direction the edge is run through, so the size of
                // the number is what gets checked. It is widened first because the lowest 32-bit
                // value has no positive counterpart.
                const int64_t e = r.surfEdges[i];
                VCHECK((e < 0 ? -e : e) < int64_t(r.edges.size()))
                    << m_name << ": face edge " << i << " names edge " << e << " of " << r.edges.size() << ".";
            }

            for (size_t i = 0; i < r.models.size(); ++i)
            {
                const BspModel& m = r.models[i];
                // Coded like a node's child, so a model may consist of a single leaf and have no
                // node at all.
                const int head = m.headNode;
                VCHECK(head >= 0 ? size_t(head) < nodes : size_t(-1 - int64_t(head)) < leaves)
                    << m_name << ": model " << i << " has head node " << head << " with " << nodes << " nodes and " << leaves << " leaves.";
                VCHECK(InRange(m.firstFace, m.numFaces, faces))
                    << m_name << ": model " << i << " names faces " << m.firstFace << " to " << int64_t(m.firstFace) + m.numFaces
                    << " of " << faces << ".";
            }

            for (size_t i = 0; i < brushes; ++i)
            {
                const BspBrush& b = r.brushes[i];
                VCHECK(InRange(b.firstSide, b.numSides, r.brushSides.size()))
                    << m_name << ": brush " << i << " names sides " << b.firstSide << " to " << int64_t(b.firstSide) + b.numSides
                    << " of " << r.brushSides.size() << ".";
            }
            for (size_t i = 0; i < r.brushSides.size(); ++i)
                VCHECK(r.brushSides[i].plane < planes)
                    << m_name << ": brush side " << i << " names plane " << r.brushSides[i].plane << " of " << planes << ".";
        }

        // The node graph must be a forest, free of cycles and no deeper than the walks can recurse.
        // A node below two parents would be walked once per path, which doubles with every such
        // node above it.
        void CheckTree(Records& r)
        {
            const int nodes = Count(r.nodes);
            // This pass gives each node at most one parent, which does not yet rule out a cycle:
            // nodes 0 and 1 naming each other have one parent each. The walk below finds those.
            std::vector<int> parent(nodes, -1);
            for (int i = 0; i < nodes; ++i)
                for (int child : r.nodes[i].children)
                {
                    if (child < 0)
                        continue;
                    VCHECK(parent[child] == -1)
                        << m_name << ": node " << child
                        << (parent[child] == i ? " is both children of node " + std::to_string(i)
                                               : " lies below node " + std::to_string(parent[child]) + " and node " + std::to_string(i))
                        << "; the nodes must form a tree.";
                    parent[child] = i;
                }
            std::vector<int> depth(nodes, 0);   // 0 unseen, -1 on the path, else the subtree's depth
            // Keeping the path in a vector means that a very long chain in the file cannot exhaust
            // the call stack before its depth has been measured and refused.
            std::vector<std::pair<int, int>> path;   // node, next child to visit
            // Every node is tried as a root because the file may hold several separate trees. A
            // node measured earlier is not walked again: if node 5 is the parent of node 2, node 2
            // is done first and node 5 reuses its depth.
            for (int root = 0; root < nodes; ++root)
            {
                if (depth[root] != 0)
                    continue;
                depth[root] = -1;
                path.emplace_back(root, 0);
                while (!path.empty())
                {
                    // These are references into the vector's last element. The emplace_back below
                    // may move the elements, so neither name may be used after it.
                    auto& [node, next] = path.back();
                    if (next == 2)
                    {
                        // Both children are finished, so their depths are final. A node with two
                        // leaves has depth 1, its parent 2; leaves add nothing.
                        int d = 1;
                        for (int child : r.nodes[node].children)
                            if (child >= 0)
                                d = std::max(d, depth[child] + 1);
                        VCHECK(d <= MAX_TREE_DEPTH) << m_name << ": the node tree is deeper than " << MAX_TREE_DEPTH << " nodes.";
                        depth[node] = d;
                        r.treeDepth = std::max(r.treeDepth, d);
                        path.pop_back();
                        continue;
                    }
                    const int child = r.nodes[node].children[next++];
                    if (child < 0)
                        continue;
                    // A child still marked -1 is an ancestor on the current path, so following it
                    // would go round for ever.
                    VCHECK(depth[child] != -1) << m_name << ": node " << child << " lies below itself.";
                    if (depth[child] == 0)
                    {
                        depth[child] = -1;
                        path.emplace_back(child, 0);
                    }
                }
            }
        }

        // Visible and hearable rows: run-length coded bits, one per cluster, a zero byte followed
        // by a count of zero bytes.
        void DecodeVisibility(Records& r, const uint8_t* vis, int length)
        {
            VCHECK(length >= 4) << m_name << ": the visibility lump of " << length << " bytes has no cluster count.";
            int32_t numClusters;
            std::memcpy(&numClusters, vis, 4);
            // The lump starts with the count and two 4-byte offsets for each cluster, so 3
            // clusters need at least 28 bytes. The upper limit also bounds the two tables
            // allocated below.
            VCHECK(numClusters >= 0 && numClusters <= MAX_CLUSTERS && 4 + 8 * int64_t(numClusters) <= length)
                << m_name << ": the visibility lump of " << length << " bytes cannot hold " << numClusters << " clusters.";

            m_numClusters = numClusters;
            // Rows are rounded up to whole bytes: 10 clusters give a stride of 16 and rows of 2
            // bytes.
            const int stride = (numClusters + 7) & ~7;
            r.clusterStride = stride;
            const size_t rowBytes = size_t(stride) / 8;
            // The tables are square in the stride, so the padding clusters have rows too, all
            // zero. A count of 0 leaves both tables empty, just as if there were no visibility
            // lump.
            r.pvs.assign(rowBytes * stride, 0);
            r.phs.assign(rowBytes * stride, 0);
            for (int c = 0; c < numClusters; ++c)
            {
                for (int set = 0; set < 2; ++set)
                {
                    int32_t offset;
                    // Offsets count from the start of the lump, the visible row's before the
                    // hearable row's: for cluster 2 they lie at bytes 20 and 24. They are copied
                    // out because the address may not be aligned.
                    std::memcpy(&offset, vis + 4 + 8 * c + 4 * set, 4);
                    uint8_t* row = (set == 0 ? r.pvs : r.phs).data() + rowBytes * c;
                    int p = offset;
                    // j is the cluster whose bit comes next and p the byte being read. With 20
                    // clusters the bytes 5, 0, 1, 128 put 5 in row byte 0, skip byte 1 and put 128
                    // in byte 2; j is then 24 and the row ends. The row's length is not stored, so
                    // p is tested at each step.
                    for (int j = 0; j < numClusters; ++p)
                    {
                        VCHECK(p >= 0 && p < length) << m_name << ": the " << (set == 0 ? "visible" : "hearable") << " row of cluster "
                                                     << c << " runs outside the visibility lump.";
                        const uint8_t b = vis[p];
                        if (b != 0)
                        {
                            row[j / 8] = b;   // j is a multiple of 8 below the stride
                            j += 8;
                            continue;
                        }
                        ++p;
                        VCHECK(p < length) << m_name << ": the " << (set == 0 ? "visible" : "hearable") << " row of cluster " << c
                                           << " runs outside the visibility lump.";
                        // A run longer than the row just ends the loop, as nothing is written for
                        // it. A count of 0 leaves j where it is, but p still moves on, so the loop
                        // ends at the latest at the lump's end.
                        j += 8 * vis[p];   // the bits are zero already
                    }
                }
            }
        }

        void CheckClusters(const Records& r)
        {
            // Without rows there is no number of clusters to hold the leaves against.
            if (r.pvs.empty())
                return;
            for (size_t i = 0; i < r.leaves.size(); ++i)
                VCHECK(r.leaves[i].cluster < m_numClusters)
                    << m_name << ": leaf " << i << " has cluster " << r.leaves[i].cluster << " of " << m_numClusters << ".";
        }

        const String& m_name;
        const uint8_t* m_data;
        size_t m_size;
        BspHeader m_hdr{};
        // Stays 0 until DecodeVisibility has read the count.
        int m_numClusters = 0;
    };

    void BspLevel::Load(String name, FileSystem& fileSystem)
    {
        m_loaded = false;
        try
        {
            // PathFindExtensionA points at the terminating zero when the name has no extension, so
            // "base" becomes "maps/base.bsp".
            if (*PathFindExtensionA(name) == '\0')
                name = "maps/" + name + ".bsp";
            String fileName = name;
            FileHandle fileIdx = fileSystem.FindFile(name, -1);
            if (fileIdx == -1)
            {
                fileIdx = fileSystem.FindFile(DEFAULT_LEVEL, -1);
                VCHECK(fileIdx != -1) << "Could not find default level " << DEFAULT_LEVEL;
                std::cerr << "Could not find level " << name << std::endl;
                // The error texts of the reader then name the file that is really read, not the
                // one asked for.
                fileName = DEFAULT_LEVEL;
            }
            const std::unique_ptr<File> file(fileSystem.OpenFile(fileIdx));
            const unsigned size = file->GetSize();
            // Handled before the mapping is made, because Windows cannot map an empty file.
            if (size < sizeof(BspHeader))
            {
                LoadFromMemory(fileName, nullptr, size);   // refused as too short
                return;
            }
            // The view must stay open until LoadFromMemory returns; it can close after that, since
            // the records are copies.
            const std::unique_ptr<FileMapping> mapping(file->CreateMapping());
            LoadFromMemory(fileName, mapping->GetData(), size);
        }
        catch (...)
        {
            // Also covers failures before LoadFromMemory is reached, such as a missing default
            // level, so the previous level's records do not remain.
            m_records = Records();
            throw;
        }
    }

    void BspLevel::Unload()
    {
        m_records = Records();
        m_loaded = false;
    }

    void BspLevel::LoadFromMemory(const String& name, const void* data, size_t size)
    {
        m_loaded = false;
        // The trace copies describe the old level, so they go before the new file is read and stay
        // empty if it is refused.
        m_traceNodes.clear();
        m_traceSides.clear();
        m_traceBrushes.clear();
        Records records;
        try
        {
            Reader(name, static_cast<const uint8_t*>(data), size).Read(records);
        }
        catch (...)
        {
            m_records = Records();
            throw;
        }
        // The box goes behind the file's own records, so that indices from the file keep their
        // meaning. All arrays grow before BuildBoxHull runs, because it holds references into them
        // and derives its positions from their new sizes.
        records.planes.resize(records.planes.size() + BOX_PLANES, BspPlane{});
        records.nodes.resize(records.nodes.size() + BOX_NODES, BspNode{});
        records.leaves.resize(records.leaves.size() + 1, BspLeaf{});
        records.leafBrushes.resize(records.leafBrushes.size() + 1, 0);
        records.brushes.resize(records.brushes.size() + 1, BspBrush{});
        records.brushSides.resize(records.brushSides.size() + BOX_SIDES, BspBrushSide{});
        BuildBoxHull(records);
        m_records = std::move(records);
        // Works on m_records, so it has to follow the move, and it must see the box records as
        // well.
        BuildTraceRecords();
        m_loaded = true;
    }

    // Links the appended records into a chain of six nodes around one solid leaf with one brush.
    // The planes' distances stay 0 here; SetBoxHullExtents gives the box its size.
    void BspLevel::BuildBoxHull(Records& r)
    {
        // Index of the first appended record of each kind; the amounts subtracted must match those
        // LoadFromMemory appended.
        const int F = Count(r.planes) - BOX_PLANES, H = Count(r.nodes) - BOX_NODES, L = Count(r.leaves) - 1;
        const int B = Count(r.brushes) - 1, E = Count(r.leafBrushes) - 1, S = Count(r.brushSides) - BOX_SIDES;

        r.brushes[B] = BspBrush{S, BOX_SIDES, CONTENTS_SOLID};
        BspLeaf& box = r.leaves[L];
        box.contents = CONTENTS_SOLID;
        box.firstLeafBrush = uint16_t(E);
        box.numLeafBrushes = 1;
        r.leafBrushes[E] = uint16_t(B);

        int emptyLeaf = 0;
        while (r.leaves[emptyLeaf].contents != 0)
            ++emptyLeaf;   // the reader made sure there is one

        // Each node splits off one outer side: the child on that side is the empty leaf, the other
        // leads to the next node and, after the sixth, to the solid leaf. For i = 3, side is 1 and
        // axis is 1 (y): node H + 3 uses plane F + 6, its back child is empty and its front child
        // is H + 4.
        for (int i = 0; i < 6; ++i)
        {
            const int side = i & 1, axis = i >> 1;
            // The brush side needs the plane that faces out of the box, so odd sides take the
            // second, negated plane of the pair, while the node uses the first. The index fits 16
            // bits because the reader let at most 65524 planes through, which makes the last one
            // 65535.
            r.brushSides[S + i].plane = uint16_t(F + 2 * i + side);
            BspNode& node = r.nodes[H + i];
            node.plane = F + 2 * i;
            node.children[side] = -1 - emptyLeaf;
            node.children[side ^ 1] = i < 5 ? H + i + 1 : -1 - L;
            BspPlane& front = r.planes[F + 2 * i];
            BspPlane& back = r.planes[F + 2 * i + 1];
            front = BspPlane{};
            back = BspPlane{};
            front.type = axis;
            front.normal[axis] = 1.0f;
            back.type = 3 + axis;
            back.normal[axis] = -1.0f;
        }
    }
}
