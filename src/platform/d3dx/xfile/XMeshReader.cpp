/*
 * Turns a parsed Mesh object into a triangle mesh with materials, adjacency and bone weights.
 * ReadMesh takes the mesh's own positions and faces first, since the child readers check their
 * counts and indices against them. The children fill MeshParts, still numbered as in the file, and
 * only when all are read does BuildTriangles renumber the vertices. BuildBones then uses the
 * origin list from that step to carry the weights over to the new numbers.
 */
#include "XMeshReader.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace platform::xfile
{
    namespace
    {
        // One index per corner in each list. normals stays empty unless the mesh has MeshNormals,
        // and then has the length of positions.
        struct Face
        {
            std::vector<DWORD> positions, normals;
        };

        // Serves the faces of the mesh and those of MeshNormals alike; for the latter the normal
        // indices come back in positions. Each returned face has at least 3 corners and only
        // indices below limit, so later code can index with them unchecked. A count of 0 gives an
        // empty list.
        std::vector<Face> ReadFaces(ValueReader& r, DWORD limit, const char* what)
        {
            // The sizes of the faces are not known yet, so the count is checked against the least
            // a face can take, its own vertex count.
            const DWORD count = r.ReadCount("the face count", 1);
            std::vector<Face> faces(count);
            for (DWORD f = 0; f < count; ++f)
            {
                const DWORD corners = r.ReadCount("the vertex count of a face", 1);
                if (corners < 3)
                    r.Fail("face " + std::to_string(f) + " has fewer than 3 vertices");
                faces[f].positions.resize(corners);
                for (DWORD& index : faces[f].positions)
                {
                    index = r.ReadUInt("a face index");
                    if (index >= limit)
                        r.Fail("face " + std::to_string(f) + " uses " + what + " " + std::to_string(index) + " of " +
                               std::to_string(limit));
                }
            }
            return faces;
        }

        D3DXVECTOR3 ReadVector(ValueReader& r, const char* what)
        {
            D3DXVECTOR3 v;
            // Separate statements fix the order of the reads; as arguments of a constructor call
            // they could be evaluated in any order.
            v.x = r.ReadFloat(what);
            v.y = r.ReadFloat(what);
            v.z = r.ReadFloat(what);
            return v;
        }

        MeshMaterial ReadMaterial(const Object& object)
        {
            ValueReader r(object);
            MeshMaterial m;
            D3DMATERIAL9& d = m.material;
            d.Diffuse.r = r.ReadFloat("the face colour");
            d.Diffuse.g = r.ReadFloat("the face colour");
            d.Diffuse.b = r.ReadFloat("the face colour");
            d.Diffuse.a = r.ReadFloat("the face colour");
            d.Power = r.ReadFloat("the power");
            // Braces guarantee evaluation from left to right, which these reads depend on;
            // parentheses would not. The file gives three components here, so alpha is set to 1.
            d.Specular = D3DCOLORVALUE{r.ReadFloat("the specular colour"), r.ReadFloat("the specular colour"),
                                       r.ReadFloat("the specular colour"), 1.0f};
            d.Emissive = D3DCOLORVALUE{r.ReadFloat("the emissive colour"), r.ReadFloat("the emissive colour"),
                                       r.ReadFloat("the emissive colour"), 1.0f};
            // The texture name may be nested or referenced. If there are several, the last one
            // stays.
            for (const Child& child : object.children)
                if (child.object && IsTemplate(*child.object, "TextureFilename"))
                {
                    ValueReader t(*child.object);
                    m.texture = t.ReadString("the texture file name");
                    m.hasTexture = true;
                }
            return m;
        }

        // What the children of a Mesh add to its positions and faces, as the file gives it.
        struct MeshParts
        {
            std::vector<D3DXVECTOR3> positions;
            std::vector<Face> faces;
            std::vector<D3DXVECTOR3> normals;
            std::vector<D3DXVECTOR2> texCoords;
            std::vector<DWORD> faceMaterials;   // per face
            // Vertices and weights run in parallel, entry i of one belonging to entry i of the
            // other. The vertices are numbered as in the file, before any split.
            struct Weights
            {
                std::string bone;
                std::vector<DWORD> vertices;
                std::vector<float> weights;
                D3DXMATRIX offset;
            };
            std::vector<Weights> skin;
        };

        // MeshNormals: the normals and, per face of the mesh, the normal of each of its corners.
        void ReadNormals(const Object& c, MeshParts& parts, MeshBuild& build)
        {
            ValueReader cr(c);
            std::vector<Face>& faces = parts.faces;
            const DWORD count = cr.ReadCount("the normal count", 3);
            parts.normals.resize(count);
            for (D3DXVECTOR3& n : parts.normals)
                n = ReadVector(cr, "a normal");
            std::vector<Face> normalFaces = ReadFaces(cr, count, "normal");
            // Faces are matched by position in the list, so both the number of faces and the
            // corner count of each must agree with the mesh. BuildTriangles indexes normals by the
            // mesh's corners and relies on this.
            if (normalFaces.size() != faces.size())
                cr.Fail("has " + std::to_string(normalFaces.size()) + " faces, the mesh " + std::to_string(faces.size()));
            for (size_t f = 0; f < faces.size(); ++f)
            {
                if (normalFaces[f].positions.size() != faces[f].positions.size())
                    cr.Fail("face " + std::to_string(f) + " has a different vertex count than the mesh's");
                faces[f].normals = std::move(normalFaces[f].positions);
            }
            build.hasNormals = true;
        }

        // MeshTextureCoords: one coordinate pair per position.
        void ReadTexCoords(const Object& c, MeshParts& parts, MeshBuild& build)
        {
            ValueReader cr(c);
            const DWORD numPositions = DWORD(parts.positions.size());
            const DWORD count = cr.ReadCount("the texture coordinate count", 2);
            // The pairs belong to positions, not to face corners, so the counts have to be equal.
            // It is also why a vertex need not be split by texture coordinate later.
            if (count != numPositions)
                cr.Fail("has " + std::to_string(count) + " coordinates for " + std::to_string(numPositions) +
                        " vertices");
            parts.texCoords.resize(count);
            for (D3DXVECTOR2& t : parts.texCoords)
            {
                t.x = cr.ReadFloat("a texture coordinate");
                t.y = cr.ReadFloat("a texture coordinate");
            }
            build.hasTexCoords = true;
        }

        // MeshMaterialList: a material per face (the last one given goes on to the faces after it) and
        // the Material children.
        void ReadMaterialList(const Object& c, MeshParts& parts, MeshBuild& build)
        {
            ValueReader cr(c);
            const size_t numFaces = parts.faces.size();
            std::vector<DWORD>& faceMaterials = parts.faceMaterials;
            const DWORD count = cr.ReadUInt("the material count");
            const DWORD indices = cr.ReadCount("the face index count", 1);
            if (indices > numFaces)
                cr.Fail("has " + std::to_string(indices) + " face indices for " + std::to_string(numFaces) + " faces");
            // The fill below repeats entry indices - 1, which does not exist when the list is
            // empty.
            if (indices == 0)
                cr.Fail("has no face indices");
            for (DWORD f = 0; f < indices; ++f)
            {
                faceMaterials[f] = cr.ReadUInt("a material index");
                if (faceMaterials[f] >= count)
                    cr.Fail("face " + std::to_string(f) + " uses material " + std::to_string(faceMaterials[f]) + " of " +
                            std::to_string(count));
            }
            // With 5 faces and the indices 0, 1 the result is 0, 1, 1, 1, 1; a single index thus
            // covers the whole mesh.
            for (size_t f = indices; f < numFaces; ++f)
                faceMaterials[f] = faceMaterials[indices - 1];
            for (const Child& m : c.children)
            {
                // An unresolved reference has to throw here: skipping it would shift the materials
                // after it against their indices.
                if (!m.object)
                    throw XFileError(m.line, c.Describe() + ": reference to unknown material " + m.referenceName);
                if (IsTemplate(*m.object, "Material"))
                    build.materials.push_back(ReadMaterial(*m.object));
            }
            // Together with the test of each index against count, this makes every face's material
            // a valid index into build.materials.
            if (build.materials.size() != count)
                cr.Fail("names " + std::to_string(count) + " materials but holds " + std::to_string(build.materials.size()));
        }

        // XSkinMeshHeader: its three counts are read and not kept.
        void ReadSkinHeader(const Object& c)
        {
            ValueReader cr(c);
            // Reading the fields still checks them: a missing, negative or fractional one throws.
            for (const char* field : {"nMaxSkinWeightsPerVertex", "nMaxSkinWeightsPerFace", "nBones"})
                cr.ReadUInt(field);
        }

        // SkinWeights: one bone's weights on the file's positions and its offset matrix.
        void ReadSkinWeights(const Object& c, MeshParts& parts)
        {
            ValueReader cr(c);
            const DWORD numPositions = DWORD(parts.positions.size());
            MeshParts::Weights w;
            w.bone = cr.ReadString("the bone name");
            // Each weight takes two values, a vertex index and a factor. They come as two whole
            // lists, all indices before all factors, hence the two loops.
            const DWORD count = cr.ReadCount("the weight count", 2);
            w.vertices.resize(count);
            w.weights.resize(count);
            for (DWORD& v : w.vertices)
            {
                v = cr.ReadUInt("a vertex index");
                if (v >= numPositions)
                    cr.Fail("weights vertex " + std::to_string(v) + " of " + std::to_string(numPositions));
            }
            for (float& f : w.weights)
            {
                f = cr.ReadFloat("a weight");
                // Allows for a little rounding above 1. Written as a negated range so that NaN,
                // for which both comparisons are false, is refused too.
                if (!(f >= 0.0f && f <= 1.0001f))
                    cr.Fail("has a weight outside 0..1");
            }
            // Sixteen values row by row: the value with i = 6 goes to m[1][2].
            for (int i = 0; i < 16; ++i)
                w.offset.m[i / 4][i % 4] = cr.ReadFloat("the offset matrix");
            parts.skin.push_back(std::move(w));
        }

        // Splits the file's vertices by (position, normal), triangulates each face as a fan and sorts
        // the triangles by material (stable); origin gets the file position of each result vertex.
        void BuildTriangles(const MeshParts& parts, MeshBuild& build, std::vector<DWORD>& origin)
        {
            // Maps a pair of position and normal to its result vertex. Corners that agree in both
            // share one vertex: a cube of 8 positions with a normal per side becomes 24 vertices.
            std::map<std::pair<DWORD, DWORD>, DWORD> vertexOf;
            struct Triangle
            {
                DWORD v[3];
                DWORD p[3];
                DWORD material;
            };
            std::vector<Triangle> triangles;
            for (size_t f = 0; f < parts.faces.size(); ++f)
            {
                const Face& face = parts.faces[f];
                std::vector<DWORD> corner(face.positions.size());
                for (size_t k = 0; k < corner.size(); ++k)
                {
                    // Without normals the second half of the key is always 0, so vertices are
                    // split by position alone, that is, not at all.
                    const DWORD n = build.hasNormals ? face.normals[k] : 0;
                    // The next free number is the current length of origin. If the pair is known,
                    // emplace changes nothing and returns the existing entry.
                    auto [it, added] = vertexOf.emplace(std::make_pair(face.positions[k], n), DWORD(origin.size()));
                    if (added)
                    {
                        // origin, positions and the optional normals and texCoords grow together,
                        // so one vertex number fits them all. Vertices are numbered by first use,
                        // and a position no face uses is left out.
                        origin.push_back(face.positions[k]);
                        build.positions.push_back(parts.positions[face.positions[k]]);
                        if (build.hasNormals)
                            build.normals.push_back(parts.normals[n]);
                        if (build.hasTexCoords)
                            build.texCoords.push_back(parts.texCoords[face.positions[k]]);
                    }
                    corner[k] = it->second;
                }
                // A fan around corner 0 keeps the winding and gives two triangles fewer than
                // corners: 0 1 2 3 becomes 0 1 2 and 0 2 3. The positions are carried along for
                // the adjacency.
                for (size_t k = 1; k + 1 < corner.size(); ++k)
                    triangles.push_back(Triangle{{corner[0], corner[k], corner[k + 1]},
                                                 {face.positions[0], face.positions[k], face.positions[k + 1]},
                                                 parts.faceMaterials[f]});
            }
            // Puts the triangles of one material in one run. It must come before the index lists
            // are written, so that indices, attributes and adjacency share the same triangle
            // order. A stable sort keeps the file's order within a material.
            std::stable_sort(triangles.begin(), triangles.end(),
                             [](const Triangle& a, const Triangle& b) { return a.material < b.material; });
            std::vector<DWORD> pointIndices;
            for (const Triangle& t : triangles)
            {
                build.indices.insert(build.indices.end(), t.v, t.v + 3);
                pointIndices.insert(pointIndices.end(), t.p, t.p + 3);
                build.attributes.push_back(t.material);
            }
            build.adjacency.resize(pointIndices.size());
            // Uses the file's position numbers rather than the split vertices. Two faces meeting
            // at a hard edge have different vertices there but the same positions, and would
            // otherwise not count as neighbours.
            mesh::ComputeAdjacency(pointIndices, build.adjacency.data());
        }

        // Skin weights follow every vertex split from a file vertex.
        void BuildBones(const MeshParts& parts, const std::vector<DWORD>& origin, MeshBuild& build)
        {
            if (parts.skin.empty())
                return;
            // Inverts origin: for each file position, the result vertices made from it. The list
            // is empty for a position no face uses, and its weights then drop out.
            std::vector<std::vector<DWORD>> splits(parts.positions.size());
            for (DWORD v = 0; v < origin.size(); ++v)
                splits[origin[v]].push_back(v);
            for (const MeshParts::Weights& w : parts.skin)
            {
                mesh::Bone bone;
                bone.name = w.bone;
                bone.offset = w.offset;
                // If position 5 became vertices 5 and 9, a weight of 0.5 on it is given to both,
                // so the copies move together when the mesh is skinned.
                for (size_t i = 0; i < w.vertices.size(); ++i)
                    for (DWORD v : splits[w.vertices[i]])
                    {
                        bone.vertices.push_back(v);
                        bone.weights.push_back(w.weights[i]);
                    }
                build.bones.push_back(std::move(bone));
            }
            build.skinned = true;
        }
    }

    // The result points into the document through userChildren, so the Document must outlive it.
    MeshBuild ReadMesh(const Object& object)
    {
        MeshBuild build;
        build.name = object.name;
        ValueReader r(object);
        MeshParts parts;
        const DWORD numPositions = r.ReadCount("the vertex count", 3);
        parts.positions.resize(numPositions);
        for (D3DXVECTOR3& p : parts.positions)
            p = ReadVector(r, "a vertex");
        parts.faces = ReadFaces(r, numPositions, "vertex");
        // Also covers a mesh without vertices: any face index would already have failed against a
        // limit of 0.
        if (parts.faces.empty())
            r.Fail("the mesh has no faces");
        // Material 0 for every face unless a material list says otherwise.
        parts.faceMaterials.assign(parts.faces.size(), 0);

        // The children may come in any order, because each reader needs only the positions and
        // faces read above and nothing is combined until the loop is done.
        for (const Child& child : object.children)
        {
            // A reference that names no object is passed over here, unlike one in a material list,
            // which throws.
            if (!child.object)
                continue;
            const Object& c = *child.object;
            if (IsTemplate(c, "MeshNormals"))
                ReadNormals(c, parts, build);
            else if (IsTemplate(c, "MeshTextureCoords"))
                ReadTexCoords(c, parts, build);
            else if (IsTemplate(c, "MeshMaterialList"))
                ReadMaterialList(c, parts, build);
            else if (IsTemplate(c, "XSkinMeshHeader"))
                ReadSkinHeader(c);
            else if (IsTemplate(c, "SkinWeights"))
                ReadSkinWeights(c, parts);
            else if (IsTemplate(c, "VertexDuplicationIndices") || IsTemplate(c, "MeshVertexColors"))
            {
                // nothing the meshes here keep
            }
            else
                build.userChildren.push_back(&c);
        }
        std::vector<DWORD> origin;
        // Needs hasNormals, hasTexCoords and the face materials in their final state, and fills
        // origin for BuildBones.
        BuildTriangles(parts, build, origin);
        BuildBones(parts, origin, build);
        return build;
    }
}
