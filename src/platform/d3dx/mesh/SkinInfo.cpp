/*
 * Splits a skinned mesh into parts that each need no more bones than a matrix palette holds, and
 * answers queries about the stored bone influences. The conversion turns the per-bone lists into
 * short per-vertex lists, groups faces by attribute and palette, duplicates vertices shared
 * between groups, then fills a new mesh and a table describing the groups. The steps share the
 * index of a combination: it is the face attribute of the output mesh, the record number in the
 * table and the key to the palette that the vertex slots refer to, so the order of combinations
 * must not change once grouping is done.
 */
#include "SkinInfo.h"

#include "Mesh.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>

namespace platform::mesh
{
    namespace
    {
        // Four matches the output layout, which has one UBYTE4 for palette slots and at most three
        // stored weights; the slots and weights arrays in FillBlendedMesh have this size too.
        constexpr DWORD kMaxInfluences = 4;
        constexpr DWORD kUnused = 0xFFFFFFFF;

        struct Influence
        {
            DWORD bone;
            float weight;
        };

        // A group of faces with one input attribute and one palette. The position of a bone in
        // bones is the slot number written into vertices, so entries are only appended, never
        // reordered.
        struct Combination
        {
            DWORD attribute;
            std::vector<DWORD> bones;          // palette slot -> bone
            std::vector<DWORD> faces;
        };

        // The heaviest influences of each vertex (at most kMaxInfluences), renormalised; returns the
        // largest count a vertex keeps (at least 1).
        DWORD HeaviestInfluences(const std::vector<Bone>& skin, DWORD numVertices,
                                 std::vector<std::vector<Influence>>& influences)
        {
            influences.assign(numVertices, {});
            // Walking bone by bone turns the per-bone lists into per-vertex ones, in ascending
            // bone order. Weights of zero or less are dropped, so they take up no palette slot and
            // the sum below is positive for a vertex that has influences.
            for (DWORD b = 0; b < skin.size(); ++b)
                for (size_t i = 0; i < skin[b].vertices.size(); ++i)
                    if (skin[b].weights[i] > 0.0f)
                        influences[skin[b].vertices[i]].push_back(Influence{b, skin[b].weights[i]});
            DWORD maxInfluences = 1;
            for (auto& list : influences)
            {
                // The stable sort keeps equal weights in bone order, so which influence is cut at
                // the limit does not vary between runs.
                std::stable_sort(list.begin(), list.end(),
                                 [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
                if (list.size() > kMaxInfluences)
                    list.resize(kMaxInfluences);
                // Dividing by the sum makes up for the influences cut off. Weights 0.4, 0.2, 0.2,
                // 0.1, 0.1 lose the last one, sum to 0.9 and become about 0.44, 0.22, 0.22, 0.11.
                // An empty list skips the division.
                float sum = 0.0f;
                for (const Influence& i : list)
                    sum += i.weight;
                for (Influence& i : list)
                    i.weight /= sum;
                maxInfluences = std::max<DWORD>(maxInfluences, DWORD(list.size()));
            }
            return maxInfluences;
        }

        // Faces into combinations, in face order: a face joins the open combination of its
        // attribute while the palette holds its bones, else opens a new one.
        HRESULT GroupFaces(Mesh& mesh, const std::vector<std::vector<Influence>>& influences, DWORD paletteSize,
                           std::vector<Combination>& combinations)
        {
            const DWORD numVertices = mesh.GetNumVertices();
            // Only the newest combination of an attribute is open. Once a face does not fit, the
            // older one is closed for good, even if a later face would have fitted there.
            std::map<DWORD, size_t> open;   // attribute -> its open combination
            const std::vector<DWORD>& attributes = mesh.Attributes();
            for (DWORD f = 0; f < mesh.GetNumFaces(); ++f)
            {
                // The set merges bones shared by the three corners, so a face needs at most 12
                // distinct bones, four for each corner.
                std::set<DWORD> bones;
                for (int k = 0; k < 3; ++k)
                {
                    const DWORD v = mesh.Index(f * 3 + k);
                    if (v >= numVertices)
                        return D3DERR_INVALIDCALL;
                    for (const Influence& i : influences[v])
                        bones.insert(i.bone);
                }
                // A face cannot be divided, so one that exceeds an empty palette fails the whole
                // conversion. Passing this check also guarantees that a newly opened combination
                // can take the face.
                if (bones.size() > paletteSize)
                    return D3DXERR_TOOMANYINFLUENCES;
                // Counts just the bones the palette lacks. With a palette size of 4 and bones 1,
                // 2, 3 held, a face using 2 and 5 adds one and fits (4), while one using 5 and 6
                // adds two and does not (5).
                const auto fits = [&](const Combination& c) {
                    size_t extra = 0;
                    for (DWORD b : bones)
                        if (std::find(c.bones.begin(), c.bones.end(), b) == c.bones.end())
                            ++extra;
                    return c.bones.size() + extra <= paletteSize;
                };
                auto it = open.find(attributes[f]);
                if (it == open.end() || !fits(combinations[it->second]))
                {
                    combinations.push_back(Combination{attributes[f], {}, {}});
                    // The map holds an index rather than a pointer, because push_back may move the
                    // combinations.
                    it = open.insert_or_assign(attributes[f], combinations.size() - 1).first;
                }
                Combination& c = combinations[it->second];
                for (DWORD b : bones)
                    if (std::find(c.bones.begin(), c.bones.end(), b) == c.bones.end())
                        c.bones.push_back(b);
                c.faces.push_back(f);
            }
            return D3D_OK;
        }

        // The output layout: the input's elements, then the weights (one fewer than the influences;
        // none for one) and the palette indices.
        struct BlendedLayout
        {
            std::vector<D3DVERTEXELEMENT9> elements;
            WORD weightsOffset;
            WORD indicesOffset;
        };

        // Appends the blend elements behind the input vertex, so the input bytes keep their
        // offsets and can be copied as one block.
        BlendedLayout LayoutOf(Mesh& mesh, DWORD maxInfluences)
        {
            BlendedLayout layout{mesh.Elements(), 0, 0};
            WORD offset = WORD(mesh.GetNumBytesPerVertex());
            layout.weightsOffset = offset;
            if (maxInfluences > 1)
            {
                // The float types are consecutive, so two influences give FLOAT1 and four give
                // FLOAT3. The last weight can be left out because the weights of a vertex sum to
                // one.
                layout.elements.push_back(D3DVERTEXELEMENT9{0, offset, BYTE(D3DDECLTYPE_FLOAT1 + maxInfluences - 2),
                                                            D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0});
                offset = WORD(offset + 4 * (maxInfluences - 1));
            }
            layout.indicesOffset = offset;
            layout.elements.push_back(D3DVERTEXELEMENT9{0, offset, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT,
                                                        D3DDECLUSAGE_BLENDINDICES, 0});
            return layout;
        }

        // Vertices per combination, each input vertex once per combination that uses it.
        struct SplitVertices
        {
            std::vector<std::pair<DWORD, DWORD>> sources;   // (combination, input vertex) per output vertex
            std::vector<DWORD> indices;                     // per corner of the faces in combination order
            std::vector<DWORD> start;                       // the first output vertex of each combination
        };

        // A vertex shared by two combinations needs two copies, as the same bone may sit in
        // different slots of their palettes. Working through one combination at a time also keeps
        // its output vertices contiguous, which the vertex ranges in the table depend on.
        SplitVertices SplitByCombination(Mesh& mesh, const std::vector<Combination>& combinations)
        {
            SplitVertices split;
            split.start.resize(combinations.size());
            for (size_t c = 0; c < combinations.size(); ++c)
            {
                split.start[c] = DWORD(split.sources.size());
                // Starts empty for each combination, so vertices are shared within a combination
                // but never across two.
                std::map<DWORD, DWORD> placed;
                for (DWORD f : combinations[c].faces)
                    for (int k = 0; k < 3; ++k)
                    {
                        const DWORD v = mesh.Index(f * 3 + k);
                        // The current size of sources is the index the vertex gets if it is new.
                        // If it was placed before, emplace leaves the map alone and returns the
                        // earlier index.
                        auto [it, added] = placed.emplace(v, DWORD(split.sources.size()));
                        if (added)
                            split.sources.emplace_back(DWORD(c), v);
                        split.indices.push_back(it->second);
                    }
            }
            return split;
        }

        // Copies each output vertex from its input vertex with its weights and palette slots, and the
        // faces in combination order, each with its combination as attribute.
        void FillBlendedMesh(Mesh& mesh, const std::vector<std::vector<Influence>>& influences, DWORD maxInfluences,
                             const std::vector<Combination>& combinations, const BlendedLayout& layout,
                             const SplitVertices& split, Mesh& out)
        {
            const UINT inStride = mesh.GetNumBytesPerVertex();
            const UINT outStride = out.GetNumBytesPerVertex();
            const uint8_t* in = mesh.Vertices();
            uint8_t* dst = out.Vertices();
            for (size_t o = 0; o < split.sources.size(); ++o)
            {
                const auto [c, v] = split.sources[o];
                uint8_t* vertex = dst + o * outStride;
                // Copies the input stride only; the blend data behind it is written separately
                // below.
                std::memcpy(vertex, in + size_t(v) * inStride, inStride);
                const std::vector<DWORD>& palette = combinations[c].bones;
                // The defaults serve a vertex without influences: full weight on slot 0. For other
                // vertices they leave zeros in the unused places, so with a maximum of four,
                // weights 0.7 and 0.3 are stored as 0.7, 0.3, 0.
                BYTE slots[4] = {0, 0, 0, 0};
                float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
                for (size_t i = 0; i < influences[v].size(); ++i)
                {
                    // The search finds the bone, since GroupFaces put every bone of the face's
                    // corners into this palette.
                    slots[i] = BYTE(std::find(palette.begin(), palette.end(), influences[v][i].bone) - palette.begin());
                    weights[i] = influences[v][i].weight;
                }
                if (maxInfluences > 1)
                    std::memcpy(vertex + layout.weightsOffset, weights, 4 * (maxInfluences - 1));
                std::memcpy(vertex + layout.indicesOffset, slots, 4);
            }
            std::vector<DWORD>& outAttributes = out.Attributes();
            // Runs on across combinations, matching the order in which SplitByCombination appended
            // the indices, three for each face.
            DWORD face = 0;
            for (size_t c = 0; c < combinations.size(); ++c)
                for (size_t i = 0; i < combinations[c].faces.size(); ++i, ++face)
                {
                    outAttributes[face] = DWORD(c);
                    for (int k = 0; k < 3; ++k)
                        out.SetIndex(face * 3 + k, split.indices[size_t(face) * 3 + k]);
                }
            // Must come after the attributes are written, as the table is derived from them.
            out.RebuildAttributeTable();
        }

        // The table: the records, then each record's palette (unused slots kUnused).
        HRESULT BuildCombinationTable(const std::vector<Combination>& combinations, const SplitVertices& split,
                                      DWORD paletteSize, ID3DXBuffer** tableOut)
        {
            ID3DXBuffer* table = nullptr;
            // Records and palettes share one buffer, so the caller releases a single object. The
            // BoneId pointers lead into that buffer and are valid only as long as it lives.
            const size_t records = combinations.size() * sizeof(D3DXBONECOMBINATION);
            if (FAILED(D3DXCreateBuffer(DWORD(records + combinations.size() * paletteSize * sizeof(DWORD)), &table)))
                return E_OUTOFMEMORY;
            auto* bytes = static_cast<uint8_t*>(table->GetBufferPointer());
            auto* record = reinterpret_cast<D3DXBONECOMBINATION*>(bytes);
            auto* ids = reinterpret_cast<DWORD*>(bytes + records);
            DWORD face = 0;
            for (size_t c = 0; c < combinations.size(); ++c)
            {
                const DWORD faces = DWORD(combinations[c].faces.size());
                // The vertices of a combination end where the next one's begin, or at the total
                // for the last. Starts of 0 and 30 with 50 vertices give counts of 30 and 20.
                const DWORD vertexEnd = c + 1 < combinations.size() ? split.start[c + 1] : DWORD(split.sources.size());
                record[c] = D3DXBONECOMBINATION{combinations[c].attribute, face, faces, split.start[c],
                                                vertexEnd - split.start[c], ids + c * paletteSize};
                for (DWORD slot = 0; slot < paletteSize; ++slot)
                    record[c].BoneId[slot] = slot < combinations[c].bones.size() ? combinations[c].bones[slot] : kUnused;
                face += faces;
            }
            *tableOut = table;
            return D3D_OK;
        }
    }

    // The name belongs to this object, so the pointer must not outlive it. A bone out of range
    // gives null.
    const char* SkinInfo::GetBoneName(DWORD bone) { return bone < m_bones.size() ? m_bones[bone].name.c_str() : nullptr; }

    // Points at the stored matrix, not a copy, so writing through it changes the skin.
    D3DXMATRIX* SkinInfo::GetBoneOffsetMatrix(DWORD bone) { return bone < m_bones.size() ? &m_bones[bone].offset : nullptr; }

    DWORD SkinInfo::GetNumBoneInfluences(DWORD bone)
    {
        return bone < m_bones.size() ? DWORD(m_bones[bone].vertices.size()) : 0;
    }

    HRESULT SkinInfo::GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights)
    {
        if (bone >= m_bones.size() || !vertices || !weights)
            return D3DERR_INVALIDCALL;
        // Nothing here checks the size of the caller's arrays; both need room for
        // GetNumBoneInfluences(bone) entries.
        std::copy(m_bones[bone].vertices.begin(), m_bones[bone].vertices.end(), vertices);
        std::copy(m_bones[bone].weights.begin(), m_bones[bone].weights.end(), weights);
        return D3D_OK;
    }

    HRESULT SkinInfo::GetMaxVertexInfluences(DWORD* maxInfluences)
    {
        if (!maxInfluences)
            return D3DERR_INVALIDCALL;
        // Counts every stored influence, including zero weights and those beyond the limit of
        // four. A vertex listed by five bones gives 5 here, while the conversion keeps at most 4.
        std::vector<DWORD> counts(m_numVertices, 0);
        for (const Bone& bone : m_bones)
            for (DWORD v : bone.vertices)
                ++counts[v];
        *maxInfluences = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        return D3D_OK;
    }

    HRESULT SkinInfo::ConvertToIndexedBlendedMesh(ID3DXMesh* d3dxMesh, DWORD options, DWORD paletteSize,
                                                  const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                                  ID3DXBuffer** vertexRemap, DWORD* maxFaceInfluences,
                                                  DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                                  ID3DXMesh** meshOut)
    {
        // The mesh must be one created by this layer, since the steps below use members that
        // ID3DXMesh does not have. A null pointer stays null through the cast and is caught next.
        auto* mesh = static_cast<Mesh*>(d3dxMesh);
        // Adjacency and remap outputs are not produced, so a call that asks for one is refused
        // rather than left with unfilled data.
        if (!mesh || !meshOut || !boneCombinationTable || paletteSize == 0 || adjacencyOut || faceRemap || vertexRemap)
            return D3DERR_INVALIDCALL;
        *meshOut = nullptr;
        *boneCombinationTable = nullptr;
        // The influence lists are indexed by mesh vertex, so both counts must agree.
        if (mesh->GetNumVertices() != m_numVertices)
            return D3DERR_INVALIDCALL;

        std::vector<std::vector<Influence>> influences;
        const DWORD maxInfluences = HeaviestInfluences(m_bones, m_numVertices, influences);
        std::vector<Combination> combinations;
        if (const HRESULT grouped = GroupFaces(*mesh, influences, paletteSize, combinations); grouped != D3D_OK)
            return grouped;
        const BlendedLayout layout = LayoutOf(*mesh, maxInfluences);
        const SplitVertices split = SplitByCombination(*mesh, combinations);

        ComRef<IDirect3DDevice9> device;
        mesh->GetDevice(device.Out());
        ComRef<Mesh> out;
        // The number of faces stays the same; only vertices are duplicated. The vertex cache flag
        // asks for an optimisation and is no creation option, so it is removed.
        const HRESULT hr = Mesh::Create(mesh->GetNumFaces(), DWORD(split.sources.size()),
                                        options & ~DWORD(D3DXMESHOPT_VERTEXCACHE), layout.elements, device.Get(),
                                        out.Out());
        if (FAILED(hr))
            return hr;
        FillBlendedMesh(*mesh, influences, maxInfluences, combinations, layout, split, *out.Get());

        // The table is the last step that reports failure, and the outputs are assigned after it,
        // so an error leaves both at null.
        ID3DXBuffer* table = nullptr;
        if (FAILED(BuildCombinationTable(combinations, split, paletteSize, &table)))
            return E_OUTOFMEMORY;
        // This is the largest count any single vertex keeps, the number the weight element was
        // sized for, not the number of bones in a face.
        if (maxFaceInfluences)
            *maxFaceInfluences = maxInfluences;
        if (numBoneCombinations)
            *numBoneCombinations = DWORD(combinations.size());
        *boneCombinationTable = table;
        *meshOut = out.Detach();
        return D3D_OK;
    }
}
