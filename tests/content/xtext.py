"""A small reader of DirectX text model files, written for the content tests (it shares no code
with the generators): templates, frames, meshes with skin weights and materials, top-level data
objects and animation sets with key types 0 (rotation w, x, y, z), 1 (scale), 2 (position) and
4 (matrix). Matrices are returned in column-vector form (p' = M p)."""
import re

import numpy as np

TOKEN = re.compile(r'\s+|//[^\n]*|#[^\n]*|"(?P<str>[^"]*)"|<(?P<guid>[0-9A-Fa-f-]+)>'
                   r'|(?P<num>[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)|(?P<name>[A-Za-z_][A-Za-z0-9_.-]*)|(?P<punct>[{};,\[\]])')


class XError(Exception):
    pass


class Node:
    def __init__(self, kind, name):
        self.kind, self.name = kind, name
        self.values = []     # numbers and strings in file order
        self.raw = []        # the same as written
        self.children = []   # nested data objects
        self.refs = []       # {name} references

    def child(self, kind):
        found = [c for c in self.children if c.kind == kind]
        return found[0] if found else None

    def all(self, kind):
        return [c for c in self.children if c.kind == kind]


def tokens(text):
    pos, out = 0, []
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise XError("bad character at %d: %r" % (pos, text[pos:pos + 20]))
        pos = m.end()
        for kind in ("str", "guid", "num", "name", "punct"):
            if m.group(kind) is not None:
                out.append((kind, m.group(kind)))
                break
    return out


def parse(text):
    """(templates {name: (guid, member lines)}, top-level nodes)."""
    if not text.startswith("xof 0303txt 0032"):
        raise XError("not a text .x file of version 3.3 with 32-bit floats")
    toks = tokens(text[16:])
    templates, top = {}, []
    i = 0

    def expect(i, value):
        if i >= len(toks) or toks[i][1] != value:
            raise XError("expected %r at token %d, got %r" % (value, i, toks[i] if i < len(toks) else None))
        return i + 1

    def node(i):
        kind = toks[i][1]
        i += 1
        name = ""
        if toks[i][0] == "name":
            name = toks[i][1]
            i += 1
        i = expect(i, "{")
        n = Node(kind, name)
        if i < len(toks) and toks[i][0] == "guid":
            i += 1
        while toks[i][1] != "}":
            kind_, value = toks[i]
            if value == "{":
                n.refs.append(toks[i + 1][1])
                i = expect(i + 2, "}")
            elif kind_ == "name":
                c, i = node(i)
                n.children.append(c)
            elif kind_ == "num":
                n.values.append(float(value))
                n.raw.append(value)
                i += 1
            elif kind_ == "str":
                n.values.append(value)
                n.raw.append('"%s"' % value)
                i += 1
            elif value in ";,":
                i += 1
            else:
                raise XError("unexpected %r in %s" % (value, kind))
        return n, i + 1

    while i < len(toks):
        if toks[i] == ("name", "template"):
            name = toks[i + 1][1]
            i = expect(i + 2, "{")
            if toks[i][0] != "guid":
                raise XError("template %s has no GUID" % name)
            guid = toks[i][1].upper()
            j = i + 1
            while toks[j][1] != "}":
                j += 1
            templates[name] = (guid, [t[1] for t in toks[i + 1:j]])
            i = j + 1
        else:
            n, i = node(i)
            top.append(n)
    return templates, top


def row_matrix(values):
    if len(values) != 16:
        raise XError("a matrix needs 16 numbers, got %d" % len(values))
    return np.array(values, float).reshape(4, 4).T


class Frame:
    def __init__(self, name, matrix, parent):
        self.name, self.matrix, self.parent = name, matrix, parent
        self.children, self.meshes = [], []


class Mesh:
    def __init__(self, node):
        v = node.values
        nv = int(v[0])
        self.positions = np.array(v[1:1 + 3 * nv], float).reshape(nv, 3)
        k = 1 + 3 * nv
        nf = int(v[k])
        k += 1
        faces = []
        for _ in range(nf):
            c = int(v[k])
            faces.append([int(x) for x in v[k + 1:k + 1 + c]])
            k += 1 + c
        if k != len(v):
            raise XError("mesh %s has %d extra values" % (node.name, len(v) - k))
        self.faces = faces
        nn = node.child("MeshNormals")
        self.normals = None if nn is None else np.array(nn.values[1:1 + 3 * int(nn.values[0])], float).reshape(-1, 3)
        tc = node.child("MeshTextureCoords")
        self.uvs = None if tc is None else np.array(tc.values[1:1 + 2 * int(tc.values[0])], float).reshape(-1, 2)
        self.materials, self.face_materials = [], []
        ml = node.child("MeshMaterialList")
        if ml is not None:
            count, nidx = int(ml.values[0]), int(ml.values[1])
            self.face_materials = [int(x) for x in ml.values[2:2 + nidx]]
            for m in ml.all("Material"):
                tex = m.child("TextureFilename")
                self.materials.append({"diffuse": m.values[0:4], "texture": tex.values[0] if tex else None})
            if len(self.materials) != count:
                raise XError("material list names %d materials, has %d" % (count, len(self.materials)))
        hdr = node.child("XSkinMeshHeader")
        self.skin_header = None if hdr is None else [int(x) for x in hdr.values[:3]]
        self.skin = []   # (bone name, vertex indices, weights, offset matrix)
        self.raw_floats = [t for t in node.raw[1:1 + 3 * nv]]   # the positions as written
        for sw in node.all("SkinWeights"):
            count = int(sw.values[1])
            self.raw_floats += sw.raw[2 + count:]
            name, n = sw.values[0], int(sw.values[1])
            idx = [int(x) for x in sw.values[2:2 + n]]
            w = [float(x) for x in sw.values[2 + n:2 + 2 * n]]
            self.skin.append((name, idx, w, row_matrix(sw.values[2 + 2 * n:18 + 2 * n])))

    def influences(self):
        per = [[] for _ in self.positions]
        for b, (_, idx, w, _) in enumerate(self.skin):
            for i, wt in zip(idx, w):
                per[i].append((b, wt))
        return per


class Model:
    def __init__(self, text):
        self.templates, top = parse(text)
        self.frames, self.roots, self.meshes = {}, [], []
        self.objects = []   # other top-level data objects: (kind, name, values)
        self.raw_objects = []  # the same with the values as written
        self.sets = {}      # name: {frame: [(ticks, kind, value)]}
        self.ticks = 4800.0
        for n in top:
            if n.kind == "Frame":
                self.roots.append(self._frame(n, None))
            elif n.kind == "Mesh":
                self.meshes.append(Mesh(n))
            elif n.kind == "AnimTicksPerSecond":
                self.ticks = float(n.values[0])
            elif n.kind == "AnimationSet":
                self.sets[n.name] = self._set(n)
            else:
                self.objects.append((n.kind, n.name, n.values))
                self.raw_objects.append((n.kind, n.name, n.raw))

    def _frame(self, n, parent):
        m = n.child("FrameTransformMatrix")
        f = Frame(n.name, np.eye(4) if m is None else row_matrix(m.values), parent)
        if f.name in self.frames:
            raise XError("two frames named " + f.name)
        self.frames[f.name] = f
        for c in n.children:
            if c.kind == "Frame":
                f.children.append(self._frame(c, f))
            elif c.kind == "Mesh":
                mesh = Mesh(c)
                mesh.frame = f
                f.meshes.append(mesh)
                self.meshes.append(mesh)
        return f

    def _set(self, n):
        tracks = {}
        for a in n.all("Animation"):
            if len(a.refs) != 1:
                raise XError("animation in %s names %d frames" % (n.name, len(a.refs)))
            keys = []
            for k in a.all("AnimationKey"):
                kind, count = int(k.values[0]), int(k.values[1])
                v, pos = k.values, 2
                for _ in range(count):
                    t, nv = v[pos], int(v[pos + 1])
                    keys.append((t, kind, list(v[pos + 2:pos + 2 + nv])))
                    pos += 2 + nv
            tracks[a.refs[0]] = keys
        return tracks

    def length(self, name):
        return max(t for keys in self.sets[name].values() for t, _, _ in keys) / self.ticks

    def key_times(self, name):
        return sorted({t / self.ticks for keys in self.sets[name].values() for t, _, _ in keys})

    def locals_at(self, name, seconds):
        """Local matrices of the animated frames at a time (nearest key at or before it)."""
        ticks = seconds * self.ticks
        out = {}
        for frame, keys in self.sets[name].items():
            parts = {}
            for kind in (0, 1, 2, 4):
                ks = [k for k in keys if k[1] == kind]
                if ks:
                    before = [k for k in ks if k[0] <= ticks + 1e-6]
                    parts[kind] = (before[-1] if before else ks[0])[2]
            if 4 in parts:
                out[frame] = row_matrix(parts[4])
                continue
            m = self.frames[frame].matrix.copy()
            r = m[:3, :3]
            if 0 in parts:
                w, x, y, z = parts[0]
                r = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
                              [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
                              [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])
            if 1 in parts:
                r = r @ np.diag(parts[1])
            m[:3, :3] = r
            if 2 in parts:
                m[:3, 3] = parts[2]
            out[frame] = m
        return out

    def world(self, set_name=None, seconds=0.0):
        """Combined matrices {frame: M} for the rest pose or a pose of a set."""
        local = self.locals_at(set_name, seconds) if set_name else {}
        out = {}

        def walk(f, parent):
            out[f.name] = parent @ local.get(f.name, f.matrix)
            for c in f.children:
                walk(c, out[f.name])

        for r in self.roots:
            walk(r, np.eye(4))
        return out

    def find(self, suffix):
        """Frames whose names end in suffix, case-insensitively."""
        return [n for n in self.frames if n.lower().endswith(suffix.lower())]

    def skinned_positions(self, mesh, world):
        out = np.zeros_like(mesh.positions)
        p = np.concatenate([mesh.positions, np.ones((len(mesh.positions), 1))], axis=1)
        for name, idx, w, offset in mesh.skin:
            m = world[name] @ offset
            out[idx] += (p[idx] @ m.T)[:, :3] * np.asarray(w)[:, None]
        return out
