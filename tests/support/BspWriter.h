// Compact writer of level files (identifier "IBSP", version 38) for tests, with a builder that
// turns axis-aligned box brushes into a BSP tree: the world at node 0, then one subtree per brush
// model. Records are written field by field in little-endian order.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace TestBsp
{
    // Turns lists of level records into the bytes of a level file, and can fill those lists from
    // plain boxes. BoxLevel::Build lays out brushes first, then cuts a region into nodes and
    // leaves per model, and returns a Writer whose lists refer to each other by index. A test may
    // add to or alter that Writer before Write puts each list into its lump and joins the lumps
    // behind a header. SetLump and GetLump then work on the finished bytes. No step checks that an
    // index points at an existing record.
    struct Vec3
    {
        float x, y, z;
        float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
        float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    };

    // These structs are only the in-memory form. Write puts out their members one at a time, so
    // compiler padding does not reach the file, but a changed member type changes the record size
    // there.
    struct Plane { float normal[3]; float dist; int32_t type; };
    // A child of 0 or more is a node index; a negative child c means leaf -1 - c, so -1 is leaf 0
    // and -3 is leaf 2. children[0] is the side the plane's normal points to.
    struct Node { int32_t plane; int32_t children[2]; int16_t mins[3]; int16_t maxs[3]; uint16_t firstFace, numFaces; };
    struct TexInfo { float s[4]; float t[4]; int32_t flags; int32_t value; std::string texture; int32_t next; };
    struct Face { uint16_t plane; int16_t side; int32_t firstEdge; uint16_t numEdges; int16_t texInfo; uint8_t styles[4]; int32_t lightOffset; };
    struct Leaf { int32_t contents; int16_t cluster; int16_t area; int16_t mins[3]; int16_t maxs[3];
                  uint16_t firstLeafFace, numLeafFaces, firstLeafBrush, numLeafBrushes; };
    struct Model { float mins[3]; float maxs[3]; float origin[3]; int32_t headNode, firstFace, numFaces; };
    struct Brush { int32_t firstSide, numSides, contents; };
    struct BrushSide { uint16_t plane; int16_t texInfo; };

    class Bytes
    {
    public:
        // The argument's type alone decides how many bytes are written, so pass a value of exactly
        // the field's width; a bare int literal would take four bytes.
        template <typename T>
        void Put(T v)
        {
            uint8_t b[sizeof(T)];
            std::memcpy(b, &v, sizeof(T));   // the test machines are little-endian
            data.insert(data.end(), b, b + sizeof(T));
        }
        // Writes exactly width bytes: a shorter string is padded with zeros, a longer one is cut.
        // A string that fills the width has no terminating zero.
        void PutChars(const std::string& s, size_t width)
        {
            for (size_t i = 0; i < width; ++i)
                data.push_back(i < s.size() ? uint8_t(s[i]) : 0);
        }
        std::vector<uint8_t> data;
    };

    // One visibility row as the file codes it: a byte per eight clusters, runs of zero bytes as
    // 0 and a count.
    inline std::vector<uint8_t> CodeRow(const std::vector<bool>& bits)
    {
        // Rounded up so that a partly used last byte is kept: 9 clusters take 2 bytes.
        std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
        // The lowest bit of a byte is its first cluster, so cluster 10 sets the value 4 in byte 1.
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                bytes[i / 8] |= uint8_t(1 << (i % 8));
        std::vector<uint8_t> out;
        for (size_t i = 0; i < bytes.size();)
        {
            if (bytes[i] != 0)
            {
                out.push_back(bytes[i++]);
                continue;
            }
            // The count must fit in one byte, so a run stops at 255 and the outer loop begins a
            // new pair for the rest: 300 zero bytes become 0, 255, 0, 45. Bytes 5, 0, 0, 0, 1
            // become 5, 0, 3, 1.
            size_t run = 0;
            while (i < bytes.size() && bytes[i] == 0 && run < 255)
                ++i, ++run;
            out.push_back(0);
            out.push_back(uint8_t(run));
        }
        return out;
    }

    // The visibility lump of visible[a][b] and audible[a][b] (cluster b seen or heard from a).
    inline std::vector<uint8_t> CodeVisibility(const std::vector<std::vector<bool>>& visible,
                                               const std::vector<std::vector<bool>>& audible)
    {
        // The cluster count comes from visible alone; audible needs at least as many rows.
        const int32_t n = int32_t(visible.size());
        Bytes out;
        out.Put(n);
        std::vector<uint8_t> rows;
        std::vector<int32_t> offsets;
        // Offsets count from the start of the lump, and the rows follow the count and two 4-byte
        // offsets per cluster. With 2 clusters the first row is at 4 + 16 = 20.
        const int32_t base = 4 + 8 * n;
        for (int c = 0; c < n; ++c)
        {
            // The two rows of a cluster stay side by side, so offset 2c is the visible row of
            // cluster c and offset 2c + 1 the audible one.
            for (const auto* set : {&visible, &audible})
            {
                offsets.push_back(base + int32_t(rows.size()));
                const auto row = CodeRow((*set)[c]);
                rows.insert(rows.end(), row.begin(), row.end());
            }
        }
        for (int32_t o : offsets)
            out.Put(o);
        out.data.insert(out.data.end(), rows.begin(), rows.end());
        return out.data;
    }

    struct Writer
    {
        std::string entities;   // written with its terminating zero
        std::vector<Plane> planes;
        std::vector<Vec3> vertices;
        std::vector<uint8_t> visibility;
        std::vector<Node> nodes;
        std::vector<TexInfo> texInfos;
        std::vector<Face> faces;
        std::vector<uint8_t> lighting;
        std::vector<Leaf> leaves;
        std::vector<uint16_t> leafFaces;
        std::vector<uint16_t> leafBrushes;
        std::vector<std::array<uint16_t, 2>> edges;
        std::vector<int32_t> surfEdges;
        std::vector<Model> models;
        std::vector<Brush> brushes;
        std::vector<BrushSide> brushSides;
        // Written low byte first, this gives the characters I, B, S, P. Both header values are
        // plain members, so a test can write a file with a different identifier or version.
        int32_t id = 0x50534249;
        int32_t version = 38;

        // 4 bytes of identifier, 4 of version, and 19 lump entries of 8 bytes each: 8 + 152 = 160.
        static constexpr size_t HEADER = 160;

        std::vector<uint8_t> Write() const
        {
            // The position in this array is the lump's number in the file. Lumps 16 to 18 are not
            // filled here and come out with length 0.
            std::array<Bytes, 19> lumps;
            lumps[0].PutChars(entities, entities.size() + 1);
            for (const Plane& p : planes)
            {
                for (float f : p.normal) lumps[1].Put(f);
                lumps[1].Put(p.dist);
                lumps[1].Put(p.type);
            }
            for (const Vec3& v : vertices)
                lumps[2].Put(v.x), lumps[2].Put(v.y), lumps[2].Put(v.z);
            lumps[3].data = visibility;
            for (const Node& n : nodes)
            {
                lumps[4].Put(n.plane);
                lumps[4].Put(n.children[0]);
                lumps[4].Put(n.children[1]);
                for (int16_t v : n.mins) lumps[4].Put(v);
                for (int16_t v : n.maxs) lumps[4].Put(v);
                lumps[4].Put(n.firstFace);
                lumps[4].Put(n.numFaces);
            }
            for (const TexInfo& t : texInfos)
            {
                for (float f : t.s) lumps[5].Put(f);
                for (float f : t.t) lumps[5].Put(f);
                lumps[5].Put(t.flags);
                lumps[5].Put(t.value);
                // The name takes a fixed 32 bytes, which keeps the records equally long.
                lumps[5].PutChars(t.texture, 32);
                lumps[5].Put(t.next);
            }
            for (const Face& f : faces)
            {
                lumps[6].Put(f.plane);
                lumps[6].Put(f.side);
                lumps[6].Put(f.firstEdge);
                lumps[6].Put(f.numEdges);
                lumps[6].Put(f.texInfo);
                for (uint8_t s : f.styles) lumps[6].Put(s);
                lumps[6].Put(f.lightOffset);
            }
            lumps[7].data = lighting;
            for (const Leaf& l : leaves)
            {
                lumps[8].Put(l.contents);
                lumps[8].Put(l.cluster);
                lumps[8].Put(l.area);
                for (int16_t v : l.mins) lumps[8].Put(v);
                for (int16_t v : l.maxs) lumps[8].Put(v);
                lumps[8].Put(l.firstLeafFace);
                lumps[8].Put(l.numLeafFaces);
                lumps[8].Put(l.firstLeafBrush);
                lumps[8].Put(l.numLeafBrushes);
            }
            for (uint16_t v : leafFaces) lumps[9].Put(v);
            for (uint16_t v : leafBrushes) lumps[10].Put(v);
            for (const auto& e : edges) lumps[11].Put(e[0]), lumps[11].Put(e[1]);
            for (int32_t v : surfEdges) lumps[12].Put(v);
            for (const Model& m : models)
            {
                for (float f : m.mins) lumps[13].Put(f);
                for (float f : m.maxs) lumps[13].Put(f);
                for (float f : m.origin) lumps[13].Put(f);
                lumps[13].Put(m.headNode);
                lumps[13].Put(m.firstFace);
                lumps[13].Put(m.numFaces);
            }
            for (const Brush& b : brushes)
                lumps[14].Put(b.firstSide), lumps[14].Put(b.numSides), lumps[14].Put(b.contents);
            for (const BrushSide& s : brushSides)
                lumps[15].Put(s.plane), lumps[15].Put(s.texInfo);

            Bytes file;
            file.Put(id);
            file.Put(version);
            // Lumps are packed without alignment gaps. With the 30 bytes of entities that Build
            // produces, terminating zero included, lump 1 starts at 190.
            int32_t offset = int32_t(HEADER);
            for (const Bytes& l : lumps)
            {
                // An empty lump points inside the file, as a packed level needs.
                file.Put(l.data.empty() ? int32_t(HEADER) : offset);
                file.Put(int32_t(l.data.size()));
                offset += int32_t(l.data.size());
            }
            // The bodies must follow in the same order as the entries above, since the offsets
            // were summed in that order.
            for (const Bytes& l : lumps)
                file.data.insert(file.data.end(), l.data.begin(), l.data.end());
            return file.data;
        }

        void Save(const std::string& path) const
        {
            // The temporary stream closes at the end of the next statement, so the file can be
            // opened again once Save returns.
            const auto bytes = Write();
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    };

    // The lump entry of a written file, to make broken files from good ones.
    inline void SetLump(std::vector<uint8_t>& file, int lump, int32_t offset, int32_t length)
    {
        // Entries start after the 8 bytes of identifier and version, offset first, then length:
        // lump 3 has them at bytes 32 and 36. The buffer must already hold the full header; only
        // the entry changes, not the lump's data.
        std::memcpy(file.data() + 8 + 8 * lump, &offset, 4);
        std::memcpy(file.data() + 12 + 8 * lump, &length, 4);
    }
    inline std::pair<int32_t, int32_t> GetLump(const std::vector<uint8_t>& file, int lump)
    {
        int32_t offset, length;
        std::memcpy(&offset, file.data() + 8 + 8 * lump, 4);
        std::memcpy(&length, file.data() + 12 + 8 * lump, 4);
        return {offset, length};
    }

    // mins must lie below maxs on each axis. The contents value is copied to the brush and
    // combined into the leaves that the box fills.
    struct Box
    {
        Vec3 mins, maxs;
        int32_t contents = 1;
    };

    // Builds the tree of a set of box brushes inside a region: every face of a brush that cuts a
    // region splits it (the one nearest the region's middle first), a region inside brushes is a
    // solid leaf that lists them, the rest are empty leaves. The world comes first (node 0), then
    // each brush model with its own subtree; the box of every brush becomes six sides.
    class BoxLevel
    {
    public:
        // Cluster of an empty leaf from its region; -1 by default for solid leaves.
        std::function<int(const Vec3& mins, const Vec3& maxs)> cluster = [](const Vec3&, const Vec3&) { return 0; };
        // The region the world tree divides, also stored as the bounds of model 0. Boxes should
        // overlap it, because the root's brush list does not pass through Inside.
        Vec3 worldMins{-4096, -4096, -4096}, worldMaxs{4096, 4096, 4096};

        void AddWorldBrush(const Box& b) { m_world.push_back(b); }
        // Returns the model's number ("*N").
        int AddBrushModel(const std::vector<Box>& boxes)
        {
            // Model 0 is the world, so the size after the push is the new model's number: the
            // first call returns 1. Give at least one box, since Build reads the first one to
            // start the bounds.
            m_models.push_back(boxes);
            return int(m_models.size());
        }

        Writer Build() const
        {
            Writer w;
            // The stored numbers point into the planes of one Writer; kept from an earlier Build,
            // they would name planes that the new Writer does not have.
            m_planeIndex.clear();
            w.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
            std::vector<const std::vector<Box>*> sets{&m_world};
            for (const auto& m : m_models)
                sets.push_back(&m);
            // Brushes first, so leaves can name them.
            std::vector<int> firstBrush;
            // Brush numbers run through the world first, then the models in order. With 3 world
            // boxes and a model of 2, firstBrush is 0, 3; BoxOf relies on this same order.
            for (const auto* set : sets)
            {
                firstBrush.push_back(int(w.brushes.size()));
                for (const Box& b : *set)
                    AddBrush(w, b);
            }
            for (size_t s = 0; s < sets.size(); ++s)
            {
                // Each tree gets only the brushes of its own set, so a model's boxes do not cut
                // the world.
                std::vector<int> ids;
                for (size_t i = 0; i < sets[s]->size(); ++i)
                    ids.push_back(firstBrush[s] + int(i));
                Vec3 lo = worldMins, hi = worldMaxs;
                Model m{};
                if (s > 0)
                {
                    lo = hi = sets[s]->front().mins;
                    hi = sets[s]->front().maxs;
                    for (const Box& b : *sets[s])
                        for (int a = 0; a < 3; ++a)
                            lo[a] = std::min(lo[a], b.mins[a]), hi[a] = std::max(hi[a], b.maxs[a]);
                    // The model's bounds are taken before the margin is added, so they fit its
                    // boxes exactly.
                    for (int a = 0; a < 3; ++a)
                        m.mins[a] = lo[a], m.maxs[a] = hi[a];
                    // Split ignores faces on the region's border. Without this margin a single box
                    // would fill its whole region and give one solid leaf; with it, a cube from 0
                    // to 32 is cut from a region of -64 to 96 into 6 nodes and 7 leaves, one of
                    // them solid.
                    for (int a = 0; a < 3; ++a)
                        lo[a] -= 64, hi[a] += 64;
                }
                else
                {
                    for (int a = 0; a < 3; ++a)
                        m.mins[a] = lo[a], m.maxs[a] = hi[a];
                }
                // Split adds its own node before those of its children, so the root will get this
                // number. If nothing cuts the region there is no node, and the negative leaf code
                // replaces it: an empty world gives -1.
                m.headNode = int32_t(w.nodes.size());
                const int root = Split(w, lo, hi, ids, s == 0);
                if (root < 0)
                    m.headNode = root;
                w.models.push_back(m);
            }
            return w;
        }

        // Returns the number of an existing plane with the same axis, sign and distance, or adds
        // one, so brush sides and nodes share planes. The distances must match exactly. w must be
        // the Writer that the stored numbers belong to.
        int PlaneIndex(Writer& w, int axis, float sign, float dist) const
        {
            const auto key = std::make_tuple(axis, sign, dist);
            if (auto it = m_planeIndex.find(key); it != m_planeIndex.end())
                return it->second;
            m_planeIndex[key] = int(w.planes.size());
            Plane p{};
            p.normal[axis] = sign;
            p.dist = dist;
            // Types 0 to 2 are the positive axes and 3 to 5 the negative ones, so a plane facing
            // down z gets 5.
            p.type = sign > 0 ? axis : 3 + axis;
            w.planes.push_back(p);
            return int(w.planes.size() - 1);
        }

    private:
        void AddBrush(Writer& w, const Box& b) const
        {
            Brush brush{int32_t(w.brushSides.size()), 6, b.contents};
            for (int a = 0; a < 3; ++a)
            {
                // The normals point out of the box, so the inside is behind all six planes. A box
                // from 16 to 48 on x gets +x at 48 and -x at -16. Sides name texInfo 0, while
                // Build leaves that list empty for the caller to fill.
                w.brushSides.push_back({uint16_t(PlaneIndex(w, a, 1.0f, b.maxs[a])), 0});
                w.brushSides.push_back({uint16_t(PlaneIndex(w, a, -1.0f, -b.mins[a])), 0});
            }
            w.brushes.push_back(brush);
        }

        // Finds the box behind a brush number by stepping over the world's boxes and then each
        // model's. With 3 world boxes, id 4 is the second box of the first model.
        const Box& BoxOf(int id) const
        {
            if (id < int(m_world.size()))
                return m_world[id];
            id -= int(m_world.size());
            for (const auto& m : m_models)
            {
                if (id < int(m.size()))
                    return m[id];
                id -= int(m.size());
            }
            return m_world.front();
        }

        // Clamping comes first because converting a float outside the 16-bit range is undefined.
        static int16_t Clamp16(float v) { return int16_t(std::clamp(v, -32768.0f, 32767.0f)); }

        // Returns the node index, or -1 - leaf for a leaf.
        int Split(Writer& w, const Vec3& lo, const Vec3& hi, const std::vector<int>& ids, bool world) const
        {
            int bestAxis = -1;
            float bestValue = 0, bestScore = 0;
            for (int id : ids)
            {
                const Box& b = BoxOf(id);
                for (int a = 0; a < 3; ++a)
                {
                    for (float v : {b.mins[a], b.maxs[a]})
                    {
                        // Only faces strictly inside count. Both halves are then smaller than the
                        // region, and a face already used as a cut lies on the border and is not
                        // chosen again, which ends the recursion.
                        if (v <= lo[a] || v >= hi[a])
                            continue;
                        // Distance from the middle as a share of the region's length, so that axes
                        // of different length compare fairly. In a region of -64 to 96, faces at 0
                        // and 32 both score 16 / 160 = 0.1; the strict comparison keeps the first
                        // found.
                        const float score = std::abs(v - (lo[a] + hi[a]) / 2) / (hi[a] - lo[a]);
                        if (bestAxis < 0 || score < bestScore)
                            bestAxis = a, bestValue = v, bestScore = score;
                    }
                }
            }
            // No face lies inside the region, so a box that overlaps it must cover all of it, and
            // the region is either wholly solid or wholly empty.
            if (bestAxis < 0)
            {
                Leaf leaf{};
                for (int a = 0; a < 3; ++a)
                    leaf.mins[a] = Clamp16(lo[a]), leaf.maxs[a] = Clamp16(hi[a]);
                // The leaf's brushes are appended in one run, so this start and the count below
                // describe them.
                leaf.firstLeafBrush = uint16_t(w.leafBrushes.size());
                leaf.firstLeafFace = uint16_t(w.leafFaces.size());
                for (int id : ids)
                {
                    leaf.contents |= BoxOf(id).contents;
                    w.leafBrushes.push_back(uint16_t(id));
                }
                leaf.numLeafBrushes = uint16_t(ids.size());
                // Only empty leaves of the world ask the callback. Solid leaves and all leaves of
                // brush models get -1.
                leaf.cluster = int16_t(ids.empty() && world ? cluster(lo, hi) : -1);
                w.leaves.push_back(leaf);
                // Taken after the push, the negated size equals -1 - index: the first leaf returns
                // -1, which cannot be confused with node 0.
                return -int(w.leaves.size());
            }
            // The node is reached by index throughout, because the recursive calls grow w.nodes
            // and may move its elements, leaving a reference invalid.
            const int index = int(w.nodes.size());
            w.nodes.push_back(Node{});
            // The normal is positive even when the cut comes from a box's lower face, so the front
            // child is the side with larger values.
            w.nodes[index].plane = PlaneIndex(w, bestAxis, 1.0f, bestValue);
            for (int a = 0; a < 3; ++a)
                w.nodes[index].mins[a] = Clamp16(lo[a]), w.nodes[index].maxs[a] = Clamp16(hi[a]);
            // A cut at 32 in a region of -64 to 96 gives the front 32 to 96 and the back -64 to
            // 32.
            Vec3 frontLo = lo, backHi = hi;
            frontLo[bestAxis] = bestValue;
            backHi[bestAxis] = bestValue;
            const int front = Split(w, frontLo, hi, Inside(ids, frontLo, hi), world);
            w.nodes[index].children[0] = front;
            const int back = Split(w, lo, backHi, Inside(ids, lo, backHi), world);
            w.nodes[index].children[1] = back;
            return index;
        }

        // Strict comparisons leave out a box that only touches the region: one ending at 32 is not
        // in a region starting there. A box that crosses the cut goes to both halves, so one brush
        // can be listed by several leaves.
        std::vector<int> Inside(const std::vector<int>& ids, const Vec3& lo, const Vec3& hi) const
        {
            std::vector<int> out;
            for (int id : ids)
            {
                const Box& b = BoxOf(id);
                bool overlap = true;
                for (int a = 0; a < 3; ++a)
                    overlap = overlap && b.mins[a] < hi[a] && b.maxs[a] > lo[a];
                if (overlap)
                    out.push_back(id);
            }
            return out;
        }

        std::vector<Box> m_world;
        std::vector<std::vector<Box>> m_models;
        // Mutable because Build and PlaneIndex are const yet fill it. It is working state of a
        // single Build, not part of the level's description.
        mutable std::map<std::tuple<int, float, float>, int> m_planeIndex;
    };
}
