/*
 * Flattens compiled trees into arrays of file records and joins them into one BSP image. AddModel
 * runs once per model and walks its tree, appending nodes, leaves, faces, edges and shared
 * vertices, with indices linking the records. Lighting then works on the list from Faces(), which
 * runs parallel to the face records, and Finish must come after it to pick up the light offsets.
 * Finish also resolves the leaves' face pointers, checks counts against the format's limits and
 * lays out the lumps behind the header. Planes, brushes and texture infos are read only then, so
 * the referenced sets must live until that call.
 */
#include "BspWriter.h"
#include "Faces.h"
#include "MapFile.h"
#include "Portals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace LevelCompiler
{
    static_assert(std::endian::native == std::endian::little, "the file is written in the host's byte order");

    namespace
    {
        // Rounds away from the box, down for mins and up for maxs, so the stored box never becomes
        // smaller than the real one: 10.3 gives 10 as a minimum and 11 as a maximum. Values
        // outside the 16-bit range are clamped, since converting them directly would be undefined.
        int16_t ToShort(double v, bool up)
        {
            double r = up ? std::ceil(v) : std::floor(v);
            return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
        }

        // Pulls coordinates that are almost whole onto the whole number, so that corners computed
        // by different cuts meet in one vertex: 63.995 becomes 64, while 63.98 stays.
        double Snap(double v)
        {
            double r = std::round(v);
            return std::fabs(v - r) < 0.01 ? r : v;
        }

        void CheckCount(size_t n, size_t limit, const char* what)
        {
            if (n > limit)
                throw CompileError(std::string("the level has too many ") + what + ": " + std::to_string(n) +
                                   " (at most " + std::to_string(limit) + ")");
        }
    }

    BspWriter::BspWriter(PlaneSet& planes, const TexInfoSet& texinfos, const std::vector<Brush>& brushes)
        : m_planes(planes), m_texinfos(texinfos), m_allBrushes(brushes)
    {
        m_edges.push_back(BspEdge{{0, 0}});   // edge 0 cannot be used backwards
    }

    // Appends one model. Its position in the model lump is the order of the calls, so the world
    // has to come first and the brush models in the order of their "*N" numbers.
    void BspWriter::AddModel(Tree& tree, const Vec3& mins, const Vec3& maxs)
    {
        BspModel m{};
        for (int k = 0; k < 3; ++k)
        {
            m.mins[k] = static_cast<float>(mins[k]);
            m.maxs[k] = static_cast<float>(maxs[k]);
        }
        m.firstFace = static_cast<int32_t>(m_faces.size());
        if (tree.head->IsLeaf())
        {
            // A model needs a node: split its single leaf by a plane far outside it.
            m.headNode = static_cast<int32_t>(m_nodes.size());
            BspNode fn{};
            // Find may add this plane to the set, which is why the set is not const and is written
            // out only in Finish.
            fn.plane = m_planes.Find(Vec3{0, 0, 1}, -kWorldLimit);
            m_nodes.push_back(fn);
            int leaf = EmitLeaf(tree.head);
            // Both children name the same leaf, so the side of the plane does not matter.
            m_nodes[m.headNode].children[0] = -1 - leaf;
            m_nodes[m.headNode].children[1] = -1 - leaf;
        }
        else
            m.headNode = EmitNode(tree.head);
        // The faces of one model lie in one unbroken range, because nothing else adds faces during
        // the walk.
        m.numFaces = static_cast<int32_t>(m_faces.size()) - m.firstFace;
        m_models.push_back(m);
    }

    // Returns the child reference for the parent: a node gives its index, a leaf -1 - index, so
    // leaf 0 becomes -1 and leaf 5 becomes -6. The two kinds cannot collide, as node indices are
    // never negative.
    int BspWriter::EmitNode(Node* n)
    {
        if (n->IsLeaf()) return -1 - EmitLeaf(n);
        int index = static_cast<int>(m_nodes.size());
        BspNode fn{};
        fn.plane = n->plane;
        for (int k = 0; k < 3; ++k)
        {
            fn.mins[k] = ToShort(n->mins[k], false);
            fn.maxs[k] = ToShort(n->maxs[k], true);
        }
        // Saturates instead of wrapping. A level that large fails the face count check in Finish,
        // so the clamped value does not reach a file.
        fn.firstFace = static_cast<uint16_t>(std::min<size_t>(m_faces.size(), 65535));
        // The slot is taken before the children are emitted, so a parent precedes its subtree and
        // the head comes first.
        m_nodes.push_back(fn);
        size_t first = m_faces.size();
        for (Face* f : n->faces)
        {
            // The face that absorbed this one is written in its place.
            if (f->merged) continue;
            std::vector<Face*> pieces;
            CollectFragments(f, pieces);
            for (Face* p : pieces) EmitFace(p);
        }
        // Counted from the growth of the list, since EmitFace may drop a degenerate piece. The
        // node is reached by index here and below because the recursion can move the vector's
        // storage.
        m_nodes[index].numFaces = static_cast<uint16_t>(std::min<size_t>(m_faces.size() - first, 65535));
        int c0 = EmitNode(n->children[0]);
        int c1 = EmitNode(n->children[1]);
        m_nodes[index].children[0] = c0;
        m_nodes[index].children[1] = c1;
        return index;
    }

    // Appends a leaf with its brushes, and collects the faces seen through its portals. Returns
    // the plain leaf index; the callers encode it.
    int BspWriter::EmitLeaf(Node* n)
    {
        int index = static_cast<int>(m_leaves.size());
        BspLeaf l{};
        l.contents = n->contents;
        l.cluster = static_cast<int16_t>(n->cluster);
        for (int k = 0; k < 3; ++k)
        {
            l.mins[k] = ToShort(n->mins[k], false);
            l.maxs[k] = ToShort(n->maxs[k], true);
        }
        std::vector<Face*> faces;
        // A portal sits in the lists of both its leaves, so the next link and the face must be
        // taken for the side this leaf is on.
        for (Portal* p = n->portals; p; p = p->next[SideOf(p, n)])
        {
            Face* f = p->face[SideOf(p, n)];
            if (!f) continue;
            std::vector<Face*> pieces;
            CollectFragments(f, pieces);
            // A piece reached through more than one portal is listed once.
            for (Face* piece : pieces)
                if (std::find(faces.begin(), faces.end(), piece) == faces.end()) faces.push_back(piece);
        }
        // Kept as pointers, one list per leaf in the order of m_leaves. Finish turns them into
        // face indices and leaves out pieces that were never written.
        m_leafFaceRefs.push_back(std::move(faces));
        l.firstLeafBrush = static_cast<uint16_t>(std::min<size_t>(m_leafBrushes.size(), 65535));
        // These index the brush list given to the constructor, which Finish writes in the same
        // order.
        for (int b : n->brushes) m_leafBrushes.push_back(static_cast<uint16_t>(b));
        l.numLeafBrushes = static_cast<uint16_t>(n->brushes.size());
        m_leaves.push_back(l);
        return index;
    }

    // Returns the index of the vertex with exactly these float coordinates, adding it if it is
    // new. Rounding happens earlier, in EmitFace.
    int BspWriter::Vertex(const Vec3& p)
    {
        auto key = std::make_tuple(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        auto it = m_vertexIndex.find(key);
        if (it != m_vertexIndex.end()) return it->second;
        int i = static_cast<int>(m_vertices.size());
        m_vertices.push_back(BspVertex{std::get<0>(key), std::get<1>(key), std::get<2>(key)});
        m_vertexIndex.emplace(key, i);
        return i;
    }

    // Returns a signed reference to an edge from a to b. If a face already made the edge from b to
    // a, that one is reused backwards as a negative number. Should Edge(3, 7) make edge 5, then
    // Edge(7, 3) returns -5.
    int BspWriter::Edge(int a, int b)
    {
        auto it = m_edgeIndex.find({b, a});
        if (it != m_edgeIndex.end())
        {
            int e = it->second;
            // An edge is shared by at most two faces, so after its backward use it is no longer on
            // offer, and a further face gets a new one.
            m_edgeIndex.erase(it);
            return -e;
        }
        int e = static_cast<int>(m_edges.size());
        m_edges.push_back(BspEdge{{static_cast<uint16_t>(a), static_cast<uint16_t>(b)}});
        m_edgeIndex.emplace(std::make_pair(a, b), e);
        return e;
    }

    // Writes a face once, however often it is reached. Returns false when nothing remains of it
    // after snapping; its outputIndex then stays -1, which keeps it out of the leaves' lists.
    bool BspWriter::EmitFace(Face* f)
    {
        if (f->outputIndex >= 0) return true;
        Winding w = f->winding;
        for (Vec3& p : w.points)
            for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(Snap(p[k]));
        w.RemoveColinearPoints();
        if (w.Empty()) return false;
        std::vector<int> verts;
        for (const Vec3& p : w.points) verts.push_back(Vertex(p));
        BspFace ff{};
        // The record holds the even plane of the pair and a bit for the direction: plane 7 is
        // stored as plane 6 with side 1.
        ff.plane = static_cast<uint16_t>(f->plane & ~1);
        ff.side = static_cast<int16_t>(f->plane & 1);
        ff.firstEdge = static_cast<int32_t>(m_surfEdges.size());
        // The modulo closes the loop from the last vertex back to the first.
        for (size_t i = 0; i < verts.size(); ++i)
            m_surfEdges.push_back(Edge(verts[i], verts[(i + 1) % verts.size()]));
        ff.numEdges = static_cast<uint16_t>(verts.size());
        ff.texInfo = static_cast<int16_t>(f->texinfo);
        bool lit = m_texinfos[f->texinfo].HasLightmap();
        ff.styles[0] = lit ? 0 : 255;
        ff.styles[1] = ff.styles[2] = ff.styles[3] = 255;
        ff.lightOffset = -1;
        f->outputIndex = static_cast<int>(m_faces.size());
        m_faces.push_back(ff);
        LitFace lf;
        lf.vertices = w.points;
        // Uses the face's own plane rather than the even one, so the normal points to the side
        // from which the face is seen.
        const Plane& pl = m_planes[f->plane];
        lf.normal = pl.normal;
        lf.dist = pl.dist;
        lf.texinfo = f->texinfo;
        // Must be added together with m_faces, because Finish matches the two lists by index.
        m_lit.push_back(std::move(lf));
        return true;
    }

    // Call once lighting is done and the last model is added. Counts are checked before the first
    // lump is laid out, so a level that is too large raises an error instead of returning a
    // damaged image.
    std::vector<uint8_t> BspWriter::Finish(const std::string& entities, const std::vector<uint8_t>& visibility,
                                           const std::vector<uint8_t>& lighting)
    {
        for (size_t i = 0; i < m_faces.size(); ++i)
            if (m_lit[i].lightOffset >= 0)
                m_faces[i].lightOffset = m_lit[i].lightOffset;

        std::vector<uint16_t> leafFaces;
        for (size_t i = 0; i < m_leaves.size(); ++i)
        {
            m_leaves[i].firstLeafFace = static_cast<uint16_t>(std::min<size_t>(leafFaces.size(), 65535));
            for (Face* f : m_leafFaceRefs[i])
                if (f->outputIndex >= 0) leafFaces.push_back(static_cast<uint16_t>(f->outputIndex));
            m_leaves[i].numLeafFaces =
                static_cast<uint16_t>(std::min<size_t>(leafFaces.size() - m_leaves[i].firstLeafFace, 65535));
        }

        std::vector<BspPlane> planes;
        // The order is kept, since nodes, faces and brush sides refer to planes by their position
        // in the set.
        for (const Plane& p : m_planes.Planes())
            planes.push_back(BspPlane{{static_cast<float>(p.normal.x), static_cast<float>(p.normal.y),
                                        static_cast<float>(p.normal.z)},
                                       static_cast<float>(p.dist), p.type});
        std::vector<BspTexInfo> texinfos;
        for (const TexInfo& t : m_texinfos.List())
        {
            BspTexInfo ft{};
            std::memcpy(ft.s, t.vecs[0], sizeof(ft.s));
            std::memcpy(ft.t, t.vecs[1], sizeof(ft.t));
            ft.flags = t.flags;
            ft.value = t.value;
            // The record starts zeroed and the last byte is never copied to, so a long name is cut
            // but still terminated.
            std::strncpy(ft.texture, t.texture.c_str(), sizeof(ft.texture) - 1);
            ft.next = -1;
            texinfos.push_back(ft);
        }
        std::vector<BspBrush> brushes;
        std::vector<BspBrushSide> sides;
        for (const Brush& b : m_allBrushes)
        {
            brushes.push_back(BspBrush{static_cast<int32_t>(sides.size()), static_cast<int32_t>(b.sides.size()),
                                        b.contents});
            for (const BrushSide& s : b.sides)
                sides.push_back(BspBrushSide{static_cast<uint16_t>(s.plane), static_cast<int16_t>(s.texinfo)});
        }

        // The largest signed 16-bit value, so the counts checked here fit both signed and unsigned
        // short fields.
        const size_t limit = 32767;
        CheckCount(planes.size(), limit, "planes");
        CheckCount(m_vertices.size(), limit, "vertices");
        CheckCount(m_nodes.size(), limit, "nodes");
        CheckCount(texinfos.size(), limit, "texture infos");
        CheckCount(m_faces.size(), limit, "faces");
        CheckCount(m_leaves.size(), limit, "leaves");
        CheckCount(leafFaces.size(), limit, "leaf faces");
        CheckCount(m_leafBrushes.size(), limit, "leaf brushes");
        CheckCount(m_edges.size(), limit, "edges");
        CheckCount(brushes.size(), limit, "brushes");

        Vandrel::BspHeader header{};
        header.id = Vandrel::BSP_ID;
        header.version = Vandrel::BSP_VERSION;
        // Reserves room for the header, whose lump table is known only after the last lump.
        std::vector<uint8_t> out(sizeof(header), 0);
        // Appends a block and records where it lies. Padding puts each start on a multiple of 4
        // and is not part of the length: at size 165 three bytes are added and the lump begins at
        // 168.
        auto lump = [&](int i, const void* data, size_t bytes) {
            while (out.size() % 4) out.push_back(0);
            header.lumps[i].offset = static_cast<int32_t>(out.size());
            header.lumps[i].length = static_cast<int32_t>(bytes);
            const uint8_t* p = static_cast<const uint8_t*>(data);
            out.insert(out.end(), p, p + bytes);
        };
        using namespace Vandrel;
        std::string text = entities;
        // The terminator counts towards the length of the entity lump.
        text.push_back('\0');
        lump(LUMP_ENTITIES, text.data(), text.size());
        lump(LUMP_PLANES, planes.data(), planes.size() * sizeof(BspPlane));
        lump(LUMP_VERTICES, m_vertices.data(), m_vertices.size() * sizeof(BspVertex));
        lump(LUMP_VISIBILITY, visibility.data(), visibility.size());
        lump(LUMP_NODES, m_nodes.data(), m_nodes.size() * sizeof(BspNode));
        lump(LUMP_TEXINFO, texinfos.data(), texinfos.size() * sizeof(BspTexInfo));
        lump(LUMP_FACES, m_faces.data(), m_faces.size() * sizeof(BspFace));
        lump(LUMP_LIGHTING, lighting.data(), lighting.size());
        lump(LUMP_LEAVES, m_leaves.data(), m_leaves.size() * sizeof(BspLeaf));
        lump(LUMP_LEAFFACES, leafFaces.data(), leafFaces.size() * sizeof(uint16_t));
        lump(LUMP_LEAFBRUSHES, m_leafBrushes.data(), m_leafBrushes.size() * sizeof(uint16_t));
        lump(LUMP_EDGES, m_edges.data(), m_edges.size() * sizeof(BspEdge));
        lump(LUMP_SURFEDGES, m_surfEdges.data(), m_surfEdges.size() * sizeof(int32_t));
        lump(LUMP_MODELS, m_models.data(), m_models.size() * sizeof(BspModel));
        lump(LUMP_BRUSHES, brushes.data(), brushes.size() * sizeof(BspBrush));
        lump(LUMP_BRUSHSIDES, sides.data(), sides.size() * sizeof(BspBrushSide));
        // Lumps the engine does not read stay empty, but point inside the file.
        for (BspLump& l : header.lumps)
            if (l.length == 0) l.offset = header.lumps[LUMP_ENTITIES].offset;
        // Has to come last, because the lambda fills in the local header and not the bytes in the
        // buffer.
        std::memcpy(out.data(), &header, sizeof(header));
        return out;
    }
}
