// An independent reader of compiled levels for the tests: the records, point lookup, box traces,
// brush model planes, cluster sets and the light under a point, the way the engine uses them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace BspTest
{
    // Also the file's form of a point, three packed floats: the vertices are copied straight into
    // it, and Plane and Model contain it. Another member would shift everything read after it.
    struct V3
    {
        float x = 0, y = 0, z = 0;
        float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
        float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    };
    inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // The records below mirror the file byte for byte and are filled by memcpy, so the order and
    // width of their fields must stay as they are, and the machine must store numbers in the
    // file's byte order.
    struct Plane { V3 normal; float dist; int32_t type; };
    // A child of zero or more is another node; a negative one is leaf -1 - child, so -1 is leaf 0
    // and -5 is leaf 4.
    struct Node { int32_t plane; int32_t children[2]; int16_t mins[3], maxs[3]; uint16_t firstFace, numFaces; };
    struct TexInfo { float s[4]; float t[4]; int32_t flags; int32_t value; char texture[32]; int32_t next; };
    struct Face { uint16_t plane; int16_t side; int32_t firstEdge; uint16_t numEdges; int16_t texInfo; uint8_t styles[4]; int32_t lightOffset; };
    struct Leaf { int32_t contents; int16_t cluster, area; int16_t mins[3], maxs[3]; uint16_t firstLeafFace, numLeafFaces, firstLeafBrush, numLeafBrushes; };
    struct Edge { uint16_t v[2]; };
    struct Model { V3 mins, maxs, origin; int32_t headNode, firstFace, numFaces; };
    struct Brush { int32_t firstSide, numSides, contents; };
    struct BrushSide { uint16_t plane; int16_t texInfo; };
    // Padding or a changed field would make Read cut the lumps at the wrong places; this stops the
    // build instead.
    static_assert(sizeof(Plane) == 20 && sizeof(Node) == 28 && sizeof(TexInfo) == 76 && sizeof(Face) == 20 &&
                  sizeof(Leaf) == 28 && sizeof(Model) == 48);

    // The default is a sweep that met nothing: the whole way travelled, no normal and kind 0.
    struct TraceResult
    {
        float fraction = 1;
        V3 normal;
        int kind = 0;   // 1: started in solid, 3: stayed in solid
    };

    // Load fills the arrays once and the queries then walk them. It checks the header and the lump
    // ranges but not the indices inside the records, which the queries follow as they are, so they
    // are meant for a level whose Load returned true.
    class Level
    {
    public:
        std::string error;
        std::string entities;
        std::vector<Plane> planes;
        std::vector<V3> vertices;
        std::vector<Node> nodes;
        std::vector<TexInfo> texInfos;
        std::vector<Face> faces;
        std::vector<uint8_t> lighting;
        std::vector<Leaf> leaves;
        std::vector<uint16_t> leafFaces, leafBrushes;
        std::vector<Edge> edges;
        std::vector<int32_t> surfEdges;
        std::vector<Model> models;
        std::vector<Brush> brushes;
        std::vector<BrushSide> brushSides;
        // stride is the length of one row of the visibility tables, numClusters rounded up to a
        // multiple of 8.
        int numClusters = 0, stride = 0;
        // Row a, column b tells whether cluster b is in a's set. Both stay empty for a level
        // without visibility data.
        std::vector<bool> pvs, phs;
        int32_t lumpOffset[19] = {}, lumpLength[19] = {};

        // Stops at the first fault with its text in error. The records are copied after all
        // nineteen lump ranges have passed, because Read relies on them.
        bool Load(const std::vector<uint8_t>& file)
        {
            // The header is 40 numbers of 4 bytes: id, version, and an offset and a length for
            // each of 19 lumps, 8 + 19 * 8 = 160.
            if (file.size() < 160) return Fail("file shorter than its header");
            int32_t head[2 + 38];
            std::memcpy(head, file.data(), sizeof(head));
            if (head[0] != 0x50534249) return Fail("wrong id");
            if (head[1] != 38) return Fail("wrong version");
            for (int i = 0; i < 19; ++i)
            {
                lumpOffset[i] = head[2 + 2 * i];
                lumpLength[i] = head[3 + 2 * i];
                // The negative values are ruled out first; cast to size_t they would turn into
                // huge ones and the sum could wrap round.
                if (lumpOffset[i] < 0 || lumpLength[i] < 0 ||
                    static_cast<size_t>(lumpOffset[i]) + lumpLength[i] > file.size())
                    return Fail("lump " + std::to_string(i) + " outside the file");
                // Stricter than the range check: an empty lump whose offset equals the file size
                // passes above but is refused here.
                if (static_cast<size_t>(lumpOffset[i]) >= file.size())
                    return Fail("lump " + std::to_string(i) + " offset at the end of the file");
            }
            // The last byte, the text's terminator, is left out of the string.
            if (lumpLength[0] > 0)
                entities.assign(reinterpret_cast<const char*>(file.data() + lumpOffset[0]), lumpLength[0] - 1);
            Read(file, 1, planes);
            Read(file, 2, vertices);
            Read(file, 4, nodes);
            Read(file, 5, texInfos);
            Read(file, 6, faces);
            Read(file, 7, lighting);
            Read(file, 8, leaves);
            Read(file, 9, leafFaces);
            Read(file, 10, leafBrushes);
            Read(file, 11, edges);
            Read(file, 12, surfEdges);
            Read(file, 13, models);
            Read(file, 14, brushes);
            Read(file, 15, brushSides);
            if (lumpLength[3] > 0) DecodeVis(file.data() + lumpOffset[3], lumpLength[3]);
            return true;
        }

        // Walks down from node 0, taking child 0 when the point is in front of the plane or on it,
        // until a negative number names the leaf.
        int FindLeaf(V3 p) const
        {
            int n = 0;
            while (n >= 0)
            {
                const Plane& pl = planes[nodes[n].plane];
                n = nodes[n].children[Dot(pl.normal, p) - pl.dist >= 0 ? 0 : 1];
            }
            return -1 - n;
        }
        int ContentsAt(V3 p) const { return leaves[FindLeaf(p)].contents; }
        int ClusterAt(V3 p) const { return leaves[FindLeaf(p)].cluster; }

        bool Visible(int a, int b) const { return Bit(pvs, a, b); }
        bool Audible(int a, int b) const { return Bit(phs, a, b); }

        // A box swept from start to end through the tree of headNode against solid brushes.
        TraceResult Trace(V3 start, V3 end, V3 extents, int headNode = 0)
        {
            // The private trace functions work on these members, so each sweep starts by resetting
            // them, and one Level object can run one trace at a time.
            m_result = TraceResult{};
            m_start = start;
            m_end = end;
            m_extents = extents;
            TraceNode(headNode, 0, 1, start, end);
            // A box stuck in a brush from start to end leaves the fraction untouched in
            // ClipToBrush; here it becomes 0, no movement at all.
            if (m_result.kind == 3) m_result.fraction = 0;
            return m_result;
        }

        // The planes of a brush model as the engine hands them to the game (a, b, c, d with a x + b y + c z + d = 0).
        std::vector<std::vector<float>> BrushModelPlanes(int model) const
        {
            // Follows the first child down to a leaf and takes the first brush listed there, so
            // the planes of one brush stand for the model. The result is empty when the leaf's
            // brush index lies past the list.
            int n = models[model].headNode;
            while (n >= 0) n = nodes[n].children[0];
            const Leaf& leaf = leaves[-1 - n];
            std::vector<std::vector<float>> out;
            if (leaf.firstLeafBrush >= leafBrushes.size()) return out;
            const Brush& b = brushes[leafBrushes[leaf.firstLeafBrush]];
            for (int i = 0; i < b.numSides; ++i)
            {
                const Plane& p = planes[brushSides[b.firstSide + i].plane];
                // Planes are stored as n * p = dist, so the distance changes sign in this form:
                // the plane x = 64 becomes 1, 0, 0, -64.
                out.push_back({p.normal.x, p.normal.y, p.normal.z, -p.dist});
            }
            return out;
        }

        V3 FaceVertex(const Face& f, int i) const
        {
            // The sign gives the direction in which the face runs along the edge: 7 starts at the
            // first vertex of edge 7, -7 at its second.
            int e = surfEdges[f.firstEdge + i];
            return vertices[e >= 0 ? edges[e].v[0] : edges[-e].v[1]];
        }

        // The face's lightmap box in texels (mins, size), as the engine computes it.
        void FaceExtents(const Face& f, int mins[2], int size[2]) const
        {
            // Projects each corner on the two texture axes and widens the range to whole steps of
            // 16. Coordinates from 10 to 40 give mins 0 and size 48; floor keeps this right below
            // zero, where -5 gives -16.
            const TexInfo& ti = texInfos[f.texInfo];
            for (int a = 0; a < 2; ++a)
            {
                const float* v = a == 0 ? ti.s : ti.t;
                float lo = 32767, hi = -32768;
                for (int i = 0; i < f.numEdges; ++i)
                {
                    V3 p = FaceVertex(f, i);
                    float uv = v[0] * p.x + v[1] * p.y + v[2] * p.z + v[3];
                    lo = std::fmin(lo, uv);
                    hi = std::fmax(hi, uv);
                }
                int l = static_cast<int>(std::floor(lo / 16)), h = static_cast<int>(std::ceil(hi / 16));
                mins[a] = l * 16;
                size[a] = (h - l) * 16;
            }
        }

        // The lightmap colour (0..1) of the first face found straight below p; false when none is found.
        bool LightBelow(V3 p, V3& colour) const
        {
            // Looks 2048 units down. LightNode can also answer that it found a face without light,
            // which counts as nothing found here and leaves colour as it was.
            return LightNode(0, p, p + V3{0, 0, -2048}, colour) == 1;
        }

    private:
        // Returns false so that Load can report and leave in one statement.
        bool Fail(const std::string& e)
        {
            error = e;
            return false;
        }

        template <typename T>
        void Read(const std::vector<uint8_t>& file, int lump, std::vector<T>& out)
        {
            // Bytes at the end that do not fill a whole record are dropped. Copying, rather than
            // pointing into the file, avoids any demand on the alignment of the lump.
            out.resize(lumpLength[lump] / sizeof(T));
            if (!out.empty()) std::memcpy(out.data(), file.data() + lumpOffset[lump], out.size() * sizeof(T));
        }

        // The lump starts with the number of clusters, then holds two offsets for each, the
        // visible set's and the audible set's, counted from the start of the lump. Each leads to a
        // row of packed bits.
        void DecodeVis(const uint8_t* vis, int length)
        {
            std::memcpy(&numClusters, vis, 4);
            // A row is decoded in whole bytes, so it needs room for the unused bits of its last
            // one: 10 clusters take a row of 16.
            stride = (numClusters + 7) / 8 * 8;
            pvs.assign(static_cast<size_t>(stride) * stride, false);
            phs = pvs;
            for (int c = 0; c < numClusters; ++c)
                for (int set = 0; set < 2; ++set)
                {
                    int32_t offset;
                    std::memcpy(&offset, vis + 4 + 8 * c + 4 * set, 4);
                    std::vector<bool>& bits = set == 0 ? pvs : phs;
                    int p = offset, j = 0;
                    while (j < numClusters && p < length)
                    {
                        uint8_t b = vis[p];
                        if (b)
                        {
                            // The lowest bit is the first cluster: a byte 5 marks the first and
                            // third of its eight.
                            for (int k = 0; k < 8; ++k, ++j)
                                bits[static_cast<size_t>(c) * stride + j] = (b >> k) & 1;
                        }
                        else
                        {
                            // A zero byte is followed by the number of zero bytes it stands for. A
                            // 0 and a 2 skip 16 clusters, whose bits are already false from the
                            // assign above.
                            ++p;
                            j += 8 * vis[p];
                        }
                        ++p;
                    }
                }
        }

        bool Bit(const std::vector<bool>& bits, int a, int b) const
        {
            // Without visibility data everything sees everything, even a negative cluster, hence
            // this test comes first. With data, a negative cluster sees nothing and is not seen.
            if (bits.empty()) return true;
            if (a < 0 || b < 0) return false;
            return bits[static_cast<size_t>(a) * stride + b];
        }

        // Moves the piece of the sweep from p1 to p2 down the tree; p1f and p2f are the fractions
        // of the whole sweep at its two ends.
        void TraceNode(int node, float p1f, float p2f, V3 p1, V3 p2)
        {
            const float E = 1.0f / 32;
            // Something was already hit before this piece begins, so nothing in it can be nearer.
            if (m_result.fraction <= p1f) return;
            if (node < 0)
            {
                const Leaf& leaf = leaves[-1 - node];
                // Bit 1 marks solid contents, in leaves as in brushes.
                if (!(leaf.contents & 1)) return;
                for (int i = 0; i < leaf.numLeafBrushes && m_result.fraction > 0; ++i)
                    ClipToBrush(leafBrushes[leaf.firstLeafBrush + i]);
                return;
            }
            const Node& n = nodes[node];
            const Plane& pl = planes[n.plane];
            float t1 = Dot(pl.normal, p1) - pl.dist, t2 = Dot(pl.normal, p2) - pl.dist;
            // How far the box reaches along the plane's normal: with extents of 16 on each axis it
            // is 16 for an axial plane. Adding it to the plane lets the rest treat the box as a
            // point.
            float offset = std::fabs(pl.normal.x * m_extents.x) + std::fabs(pl.normal.y * m_extents.y) +
                           std::fabs(pl.normal.z * m_extents.z);
            if (t1 >= offset && t2 >= offset) return TraceNode(n.children[0], p1f, p2f, p1, p2);
            if (t1 < -offset && t2 < -offset) return TraceNode(n.children[1], p1f, p2f, p1, p2);
            int side;
            float frac, frac2;
            // Where the box may touch both sides, both are searched and their pieces overlap. With
            // t1 = 100, t2 = -100 and offset 16, the near side gets the sweep up to about 0.58 and
            // the far side from about 0.42.
            if (t1 < t2) { side = 1; frac = (t1 - offset + E) / (t1 - t2); frac2 = (t1 + offset + E) / (t1 - t2); }
            else if (t1 > t2) { side = 0; frac = (t1 + offset + E) / (t1 - t2); frac2 = (t1 - offset - E) / (t1 - t2); }
            else { side = 0; frac = 1; frac2 = 0; }
            frac = std::fmin(1, std::fmax(0, frac));
            // The near side goes first, so that a hit there can cut the far side short at the test
            // above.
            TraceNode(n.children[side], p1f, p1f + (p2f - p1f) * frac, p1, p1 + (p2 - p1) * frac);
            frac2 = std::fmin(1, std::fmax(0, frac2));
            TraceNode(n.children[side ^ 1], p1f + (p2f - p1f) * frac2, p2f, p1 + (p2 - p1) * frac2, p2);
        }

        // Clips the sweep against the brush's planes: the box is inside between the last plane it
        // enters and the first it leaves. The best hit so far stays in m_result, so brushes can be
        // tried in any order.
        void ClipToBrush(int bi)
        {
            const float E = 1.0f / 32;
            const Brush& b = brushes[bi];
            if (!(b.contents & 1)) return;
            float enter = -INFINITY, leave = 1;
            bool startOut = false, getOut = false;
            const Plane* clip = nullptr;
            for (int i = 0; i < b.numSides; ++i)
            {
                const Plane& p = planes[brushSides[b.firstSide + i].plane];
                V3 ofs;
                // Picks the box corner that reaches the plane first, which moves the plane
                // outwards: x = 64 with an extent of 16 becomes x = 80, and the centre can be
                // tested as a point.
                for (int k = 0; k < 3; ++k) ofs[k] = p.normal[k] < 0 ? m_extents[k] : -m_extents[k];
                float dist = p.dist - Dot(ofs, p.normal);
                float d1 = Dot(m_start, p.normal) - dist, d2 = Dot(m_end, p.normal) - dist;
                if (d2 > 0) getOut = true;
                if (d1 > 0) startOut = true;
                // In front of one plane for the whole way and not coming closer: the box cannot
                // touch this brush.
                if (d1 > 0 && d2 >= d1) return;
                if (d1 <= 0 && d2 <= 0) continue;
                if (d1 > d2)
                {
                    // Stops 1/32 short of the surface so that the next move does not start in it.
                    // From 10 in front to 10 behind, the fraction is 0.498 and not 0.5.
                    float f = (d1 - E) / (d1 - d2);
                    if (!clip || f > enter) { enter = f; clip = &p; }
                }
                else
                {
                    float f = (d1 + E) / (d1 - d2);
                    if (f < leave) leave = f;
                }
            }
            // Behind all planes at the start means that the box began inside the brush; whether it
            // got out of at least one of them decides between the two kinds.
            if (!startOut)
            {
                m_result.kind = getOut ? 1 : 3;
                return;
            }
            if (clip && enter < leave && enter < m_result.fraction)
            {
                // A start closer than 1/32 to the plane gives a negative fraction, which becomes
                // 0.
                m_result.fraction = std::fmax(enter, 0);
                m_result.normal = clip->normal;
            }
        }

        // Returns 1 with colour set, 0 for a face that has no lightmap, and -1 when no face was
        // met. Either of the first two ends the search, so an unlit face hides a lit one below it.
        int LightNode(int node, V3 start, V3 end, V3& colour) const
        {
            if (node < 0) return -1;
            const Node& n = nodes[node];
            const Plane& pl = planes[n.plane];
            float front = Dot(pl.normal, start) - pl.dist, back = Dot(pl.normal, end) - pl.dist;
            int side = front < 0 ? 1 : 0;
            if ((back < 0) == (front < 0)) return LightNode(n.children[side], start, end, colour);
            // The share of the way to the plane: from 64 in front to 192 behind is 0.25.
            float frac = front / (front - back);
            V3 mid = start + (end - start) * frac;
            // The part on the start's side is searched before the faces on this plane and the part
            // beyond it, so that the first face found is the nearest.
            int r = LightNode(n.children[side], start, mid, colour);
            if (r >= 0) return r;
            for (int i = n.firstFace; i < n.firstFace + n.numFaces; ++i)
            {
                const Face& f = faces[i];
                const TexInfo& ti = texInfos[f.texInfo];
                int mins[2], size[2];
                FaceExtents(f, mins, size);
                int s = static_cast<int>(ti.s[0] * mid.x + ti.s[1] * mid.y + ti.s[2] * mid.z + ti.s[3]);
                int t = static_cast<int>(ti.t[0] * mid.x + ti.t[1] * mid.y + ti.t[2] * mid.z + ti.t[3]);
                // The point lies on the node's plane but may be outside this face; the lightmap
                // box decides, not the face's exact outline.
                if (s < mins[0] || t < mins[1]) continue;
                int ds = s - mins[0], dt = t - mins[1];
                if (ds > size[0] || dt > size[1]) continue;
                if (f.lightOffset == -1) return 0;
                ds >>= 4;
                dt >>= 4;
                // One sample stands for 16 texture units, and a row has one more sample than
                // steps. With size[0] = 48, ds = 20 and dt = 35, the sample is column 1 of row 2,
                // 3 * (2 * 4 + 1) = 27 bytes in.
                const uint8_t* q = lighting.data() + f.lightOffset + 3 * (dt * ((size[0] >> 4) + 1) + ds);
                colour = {q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f};
                return 1;
            }
            return LightNode(n.children[1 - side], mid, end, colour);
        }

        // State of the running trace, kept here so that the recursion need not pass it along.
        TraceResult m_result;
        V3 m_start, m_end, m_extents;
    };

    // The value of a key in the entity block that holds `classname`, read the way the game's reader does
    // (quoted key and value per line; the first line whose key begins the requested key wins).
    inline std::vector<std::string> Blocks(const std::string& text)
    {
        // Cuts the text from each opening brace to the next line that starts with a closing one,
        // both included. The search goes on from there, so a brace inside a value opens no block.
        // A block without an end takes the rest of the text.
        std::vector<std::string> out;
        size_t p = 0;
        while ((p = text.find('{', p)) != std::string::npos)
        {
            size_t end = text.find("\n}", p);
            out.push_back(text.substr(p, end == std::string::npos ? std::string::npos : end - p + 2));
            p = end == std::string::npos ? text.size() : end;
        }
        return out;
    }

    inline bool Value(const std::string& block, const std::string& key, std::string& out)
    {
        // Skips the line of the opening brace. The loop ends at a line that starts with the
        // closing one, so the block should end as Blocks cuts it.
        size_t p = block.find('\n') + 1;
        while (p < block.size() && block[p] != '}')
        {
            size_t line = block.find('\n', p);
            size_t k0 = block.find('"', p);
            size_t k1 = k0 == std::string::npos ? k0 : block.find('"', k0 + 1);
            // Both quotes of the key must be on this line; otherwise the line is passed over.
            if (k1 != std::string::npos && k1 < line)
            {
                std::string fileKey = block.substr(k0 + 1, k1 - k0 - 1);
                // Compares as many characters as the file's key has, ignoring case: a line with
                // "light" answers a request for "light_level", but not the other way round. The
                // order of the lines therefore matters.
                if (strncasecmp(fileKey.c_str(), key.c_str(), fileKey.size()) == 0)
                {
                    size_t v0 = block.find('"', k1 + 1), v1 = block.find('"', v0 + 1);
                    out = block.substr(v0 + 1, v1 - v0 - 1);
                    return true;
                }
            }
            p = line + 1;
        }
        // No key matched; out keeps what it held.
        return false;
    }
}
