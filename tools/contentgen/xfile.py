"""Writes DirectX text model files ("xof 0303txt 0032"): frames, meshes with normals, texture
coordinates, materials and skin weights, bone boxes and keyframed animation sets.

Matrices are given as 4 x 4 numpy arrays in column-vector form (p' = M p) and written in the
file's row-vector form (their transpose)."""
import numpy as np

BONE_BOX_GUID = "8BB1B2DB-493D-4606-BDA8-1D376A4C5457"
TICKS_PER_SECOND = 4800

HEADER = "xof 0303txt 0032\n"

TEMPLATES = """
template AnimTicksPerSecond {
 <9E415A43-7BA6-4a73-8743-B73D47E88476>
 DWORD AnimTicksPerSecond;
}

template XSkinMeshHeader {
 <3CF169CE-FF7C-44ab-93C0-F78F62D172E2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}

template SkinWeights {
 <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}

template BoneBox {
 <%s>
 DWORD flags;
 FLOAT minX;
 FLOAT minY;
 FLOAT minZ;
 FLOAT maxX;
 FLOAT maxY;
 FLOAT maxZ;
}
""" % BONE_BOX_GUID


def num(v):
    """A float in short fixed notation, always with a decimal point ("1.0", not "1": some readers
    take "1,2" in a list for one number)."""
    s = ("%.5f" % v).rstrip("0")
    s = s + "0" if s.endswith(".") else s
    return "0.0" if s == "-0.0" else s


_MATRIX = ",".join(["%.4f"] * 16) + ";;"


def matrix_text(m):
    return _MATRIX % tuple(np.asarray(m, float).T.reshape(-1).tolist())


class Frame:
    """One frame of the hierarchy: a name, a local matrix, child frames and an optional mesh."""

    def __init__(self, name, matrix=None):
        self.name = name
        self.matrix = np.eye(4) if matrix is None else np.asarray(matrix, float)
        self.children = []
        self.mesh = None

    def add(self, child):
        self.children.append(child)
        return child


class Material:
    def __init__(self, diffuse, texture=None, power=8.0, specular=(0.2, 0.2, 0.2), emissive=(0, 0, 0)):
        self.diffuse = diffuse
        self.texture = texture
        self.power = power
        self.specular = specular
        self.emissive = emissive


class Mesh:
    """Triangles with per-vertex normals and texture coordinates, one material index per face
    and, for skinned meshes, per-vertex bone influences (bone index, weight)."""

    def __init__(self, name, positions, normals, uvs, faces, materials, face_materials,
                 bones=None, influences=None, offsets=None):
        self.name = name
        self.positions = np.asarray(positions, float)
        self.normals = np.asarray(normals, float)
        self.uvs = np.asarray(uvs, float)
        self.faces = np.asarray(faces, int)
        self.materials = materials
        self.face_materials = np.asarray(face_materials, int)
        self.bones = bones or []            # bone frame names
        self.influences = influences or []  # per vertex: list of (bone index, weight)
        self.offsets = offsets or []        # per bone: mesh space -> bone space


def _vector_list(rows, fmt):
    return ",\n".join(fmt(r) for r in rows) + ";\n"


def mesh_text(mesh, indent):
    pad = " " * indent
    out = []
    out.append("%sMesh %s {\n" % (pad, mesh.name))
    out.append("%s %d;\n" % (pad, len(mesh.positions)))
    out.append(_vector_list(mesh.positions, lambda p: "%s %s;%s;%s;" % (pad, num(p[0]), num(p[1]), num(p[2]))))
    out.append("%s %d;\n" % (pad, len(mesh.faces)))
    faces = _vector_list(mesh.faces, lambda f: "%s 3;%d,%d,%d;" % (pad, f[0], f[1], f[2]))
    out.append(faces)
    out.append("%s MeshNormals {\n%s  %d;\n" % (pad, pad, len(mesh.normals)))
    out.append(_vector_list(mesh.normals, lambda n: "%s  %s;%s;%s;" % (pad, num(n[0]), num(n[1]), num(n[2]))))
    out.append("%s  %d;\n" % (pad, len(mesh.faces)))
    out.append(faces)
    out.append("%s }\n" % pad)
    out.append("%s MeshTextureCoords {\n%s  %d;\n" % (pad, pad, len(mesh.uvs)))
    out.append(_vector_list(mesh.uvs, lambda t: "%s  %s;%s;" % (pad, num(t[0]), num(t[1]))))
    out.append("%s }\n" % pad)
    out.append("%s MeshMaterialList {\n%s  %d;\n%s  %d;\n" % (pad, pad, len(mesh.materials), pad, len(mesh.faces)))
    out.append(",\n".join("%s  %d" % (pad, m) for m in mesh.face_materials) + ";\n")
    for mat in mesh.materials:
        d = mat.diffuse
        out.append("%s  Material {\n" % pad)
        out.append("%s   %s;%s;%s;%s;;\n" % (pad, num(d[0]), num(d[1]), num(d[2]), num(d[3])))
        out.append("%s   %s;\n" % (pad, num(mat.power)))
        out.append("%s   %s;%s;%s;;\n" % ((pad,) + tuple(num(v) for v in mat.specular)))
        out.append("%s   %s;%s;%s;;\n" % ((pad,) + tuple(num(v) for v in mat.emissive)))
        if mat.texture:
            out.append('%s   TextureFilename {\n%s    "%s";\n%s   }\n' % (pad, pad, mat.texture, pad))
        out.append("%s  }\n" % pad)
    out.append("%s }\n" % pad)
    if mesh.bones:
        out.append(_skin_text(mesh, pad))
    out.append("%s}\n" % pad)
    return "".join(out)


def _skin_text(mesh, pad):
    per_bone = [([], []) for _ in mesh.bones]
    most = 0
    for v, infl in enumerate(mesh.influences):
        most = max(most, len(infl))
        for bone, weight in infl:
            per_bone[bone][0].append(v)
            per_bone[bone][1].append(weight)
    per_face = 0
    for f in mesh.faces:
        per_face = max(per_face, len({b for v in f for b, _ in mesh.influences[v]}))
    out = ["%s XSkinMeshHeader {\n%s  %d;\n%s  %d;\n%s  %d;\n%s }\n"
           % (pad, pad, most, pad, per_face, pad, len(mesh.bones), pad)]
    for bone, name in enumerate(mesh.bones):
        verts, weights = per_bone[bone]
        out.append('%s SkinWeights {\n%s  "%s";\n%s  %d;\n' % (pad, pad, name, pad, len(verts)))
        out.append("%s  %s;\n" % (pad, ",".join(str(v) for v in verts)))
        out.append("%s  %s;\n" % (pad, ",".join(num(w) for w in weights)))
        out.append("%s  %s\n" % (pad, matrix_text(mesh.offsets[bone])))
        out.append("%s }\n" % pad)
    return "".join(out)


def frame_text(frame, indent=0):
    pad = " " * indent
    out = ["%sFrame %s {\n" % (pad, frame.name),
           "%s FrameTransformMatrix {\n%s  %s\n%s }\n" % (pad, pad, matrix_text(frame.matrix), pad)]
    if frame.mesh is not None:
        out.append(mesh_text(frame.mesh, indent + 1))
    for child in frame.children:
        out.append(frame_text(child, indent + 1))
    out.append("%s}\n" % pad)
    return "".join(out)


def bone_box_text(name, lo, hi, flags=0):
    return "BoneBox %s {\n %d;\n %s;\n}\n" % (
        name, flags, ";".join(num(v) for v in list(lo) + list(hi)))


def animation_set_text(name, tracks):
    """tracks: list of (frame name, [(time in seconds, 4 x 4 local matrix), ...]), written as
    matrix keys (key type 4)."""
    out = ["AnimationSet %s {\n" % name]
    for frame_name, keys in tracks:
        out.append(" Animation {\n  {%s}\n  AnimationKey {\n   4;\n   %d;\n" % (frame_name, len(keys)))
        out.append(",\n".join("   %d;16;%s" % (int(round(t * TICKS_PER_SECOND)), matrix_text(m))
                              for t, m in keys))
        out.append(";\n  }\n }\n")
    out.append("}\n")
    return "".join(out)


def file_text(root, boxes=(), animation_sets=()):
    """root: the top Frame; boxes: (name, min, max); animation_sets: (name, tracks)."""
    out = [HEADER, TEMPLATES, "\nAnimTicksPerSecond {\n %d;\n}\n\n" % TICKS_PER_SECOND if animation_sets else "\n"]
    out.append(frame_text(root))
    for name, lo, hi in boxes:
        out.append(bone_box_text(name, lo, hi))
    for name, tracks in animation_sets:
        out.append(animation_set_text(name, tracks))
    return "".join(out)
