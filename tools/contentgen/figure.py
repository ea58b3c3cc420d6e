"""The fighters' shared skeleton: builds (size, breadth, colours), the skinned body mesh, the bone
boxes, the colour texture with its height map, and posing (forward kinematics with two-bone
reaching for hands and feet).

Model space: Y up, the figure faces -Z, its right side is +X, the origin is between the feet on
the ground. Poses are authored for a figure 64 units tall and scaled to each build."""
import math

import numpy as np

import paint

# Bone name, parent, rest offset from the parent (for a 64-unit figure of breadth 1).
LIMBS = {"l_arm": ("l_upperarm", "l_forearm", "l_hand"), "r_arm": ("r_upperarm", "r_forearm", "r_hand"),
         "l_leg": ("l_thigh", "l_calf", "l_foot"), "r_leg": ("r_thigh", "r_calf", "r_foot")}
BODY = ("pelvis", "spine", "chest", "neck", "head")
BOXED = ("pelvis", "spine", "chest", "head") + LIMBS["r_arm"] + LIMBS["l_arm"] + LIMBS["r_leg"] + LIMBS["l_leg"]


def frame_name(bone):
    return "bone_" + bone


class Build:
    """One character type: height, breadth and limb thickness factors, colours, hair."""

    def __init__(self, name, height, breadth, girth, colours, hair="short", head=1.0, female=False):
        self.name = name
        self.scale = height / 64.0
        self.breadth = breadth
        self.girth = girth
        self.colours = colours
        self.hair = hair
        self.head = head
        self.female = female


def skeleton(build):
    """[(bone, parent, offset)] in parent-before-child order, scaled to the build."""
    w, s = build.breadth, build.scale
    bones = [("pelvis", None, (0, 35, 0)), ("spine", "pelvis", (0, 4, 0)), ("chest", "spine", (0, 7.5, 0)),
             ("neck", "chest", (0, 9, 0)), ("head", "neck", (0, 2.5, 0))]
    for side, sx in (("l", -1), ("r", 1)):
        bones += [(side + "_upperarm", "chest", (sx * 7.5 * w, 7, 0)), (side + "_forearm", side + "_upperarm", (0, -11, 0)),
                  (side + "_hand", side + "_forearm", (0, -10, 0))]
    for side, sx in (("l", -1), ("r", 1)):
        bones += [(side + "_thigh", "pelvis", (sx * 4.2 * w, -1.5, 0)), (side + "_calf", side + "_thigh", (0, -15.5, 0)),
                  (side + "_foot", side + "_calf", (0, -15, 0))]
    return [(b, p, np.array(o, float) * s) for b, p, o in bones]


def rest_positions(build):
    pos = {}
    for bone, parent, off in skeleton(build):
        pos[bone] = off + (pos[parent] if parent else 0)
    return pos


# --- shapes (bone-local, rest) -------------------------------------------------------------------
# Each piece: bone, texture region, centre, half sizes (x, y, z), profile ("round" or "limb").

def pieces(build):
    w, g, h = build.breadth, build.girth, build.head
    fem = build.female
    p = [("pelvis", "bottom", (0, -1.2, 0), (6.0 * w * g, 4.6, 4.4 * g), "round"),
         ("spine", "top", (0, 3.6, 0.2), (5.3 * w * g, 5.4, 3.9 * g), "round"),
         ("chest", "top", (0, 4.4, 0.3), ((6.6 if fem else 7.8) * w * g, 6.4, 4.5 * g), "round"),
         ("neck", "skin", (0, 2.0, 0.3), (1.9 * g, 2.8, 1.9 * g), "limb"),
         ("head", "face", (0, 3.8, 0), (3.4 * h, 4.4 * h, 3.9 * h), "round"),
         ("head", "skin", (0, 3.3, -3.7 * h), (0.55, 0.9, 0.7), "round")]
    if fem:
        p += [("chest", "top", (sx * 2.7 * w, 3.6, -3.4 * g), (2.4 * g, 2.2, 1.8 * g), "round") for sx in (-1, 1)]
    if build.hair in ("short", "long", "tail"):
        p.append(("head", "hair", (0, 4.9 * h, 0.55 * h), (3.6 * h, 3.5 * h, 3.85 * h), "round"))
    if build.hair == "tail":
        p.append(("head", "hair", (0, 2.2 * h, 4.6 * h), (1.3, 3.8 * h, 1.4), "round"))
    if build.hair == "long":
        p.append(("head", "hair", (0, 2.4 * h, 2.4 * h), (3.5 * h, 4.2 * h, 2.2 * h), "round"))
    for side, sx in (("l", -1), ("r", 1)):
        p += [("chest", "top", (sx * 7.4 * w, 6.4, 0.2), (2.9 * g, 2.8 * g, 2.9 * g), "round"),
              (side + "_upperarm", "sleeve", (0, -5.5, 0), (2.3 * g, 6.3, 2.3 * g), "limb"),
              (side + "_forearm", "skin", (0, -5.0, 0), (1.85 * g, 5.7, 1.75 * g), "limb"),
              (side + "_hand", "gloves", (0, -2.3, -0.2), (1.55 * g, 2.3, 1.85 * g), "round"),
              (side + "_thigh", "bottom", (0, -7.6, 0), (3.2 * g, 8.8, 3.3 * g), "limb"),
              (side + "_calf", "boots", (0, -7.2, 0), (2.35 * g, 8.2, 2.45 * g), "limb"),
              (side + "_foot", "boots", (0, -1.6, -2.5), (1.85 * g, 1.6, 4.4), "round")]
    return p


def boxes(build):
    """Bone boxes, bone-local: {bone: (min, max)}, scaled."""
    w, g, h, s = build.breadth, build.girth, build.head, build.scale
    half = {"pelvis": ((0, -1.2, 0), (6.4 * w * g, 5.0, 4.8 * g)), "spine": ((0, 3.6, 0), (5.5 * w * g, 3.8, 4.3 * g)),
            "chest": ((0, 4.6, 0), (8.0 * w * g, 5.4, 5.0 * g)), "head": ((0, 3.8, 0), (3.8 * h, 4.7 * h, 4.2 * h))}
    for side in ("l", "r"):
        half[side + "_upperarm"] = ((0, -5.5, 0), (2.5 * g, 5.5, 2.5 * g))
        half[side + "_forearm"] = ((0, -5.0, 0), (2.1 * g, 5.0, 2.1 * g))
        half[side + "_hand"] = ((0, -2.3, 0), (1.8 * g, 2.4, 2.0 * g))
        half[side + "_thigh"] = ((0, -7.75, 0), (3.4 * g, 7.75, 3.4 * g))
        half[side + "_calf"] = ((0, -7.5, 0), (2.6 * g, 7.5, 2.6 * g))
        half[side + "_foot"] = ((0, -1.6, -2.5), (2.0 * g, 1.6, 4.6))
    out = {}
    for bone in BOXED:
        c, e = (np.array(v, float) * s for v in half[bone])
        out[bone] = (c - e, c + e)
    return out


REGIONS = {"skin": (0.0, 0.0, 0.5, 0.25), "face": (0.5, 0.0, 1.0, 0.5), "top": (0.0, 0.25, 0.25, 0.5),
           "sleeve": (0.25, 0.25, 0.5, 0.5), "bottom": (0.0, 0.5, 0.5, 0.75), "gloves": (0.5, 0.5, 0.75, 0.75),
           "boots": (0.75, 0.5, 1.0, 0.75), "hair": (0.0, 0.75, 0.5, 1.0)}


def lathe(centre, half, profile, rings=9, around=12):
    """A closed surface around the y axis: positions, (u, v) in 0..1, triangles (outward)."""
    v = np.linspace(0.0, 1.0, rings + 1)
    if profile == "round":
        theta = v * math.pi
        ys, rs = np.cos(theta), np.sin(theta)
    elif profile == "straight":
        # A cylinder closed by flat discs.
        ys = np.concatenate([[1.0], np.linspace(1.0, -1.0, rings - 1), [-1.0]])
        rs = np.concatenate([[0.0], np.ones(rings - 1), [0.0]])
    else:
        ys = 1.0 - 2.0 * v
        rs = np.sqrt(np.clip(1.0 - np.abs(ys) ** 6, 0.0, 1.0)) * (1.0 - 0.12 * v)
    phi = np.linspace(-math.pi, math.pi, around + 1)
    x = np.sin(phi)[None, :] * rs[:, None]
    z = -np.cos(phi)[None, :] * rs[:, None]
    y = np.repeat(ys[:, None], around + 1, axis=1)
    pos = np.stack([x, y, z], axis=-1).reshape(-1, 3) * np.asarray(half, float) + np.asarray(centre, float)
    uv = np.stack(np.meshgrid(phi / (2 * math.pi) + 0.5, v), axis=-1).reshape(-1, 2)
    faces = []
    n = around + 1
    for i in range(rings):
        for j in range(around):
            a, b, c, d = i * n + j, i * n + j + 1, (i + 1) * n + j, (i + 1) * n + j + 1
            faces += [(a, b, c), (b, d, c)]
    return pos, uv, np.array(faces, int)


def smooth_normals(pos, faces):
    """Area-weighted vertex normals, shared by vertices at the same place (seams and poles)."""
    fn = np.cross(pos[faces[:, 1]] - pos[faces[:, 0]], pos[faces[:, 2]] - pos[faces[:, 0]])
    acc = np.zeros_like(pos)
    for k in range(3):
        np.add.at(acc, faces[:, k], fn)
    _, group = np.unique(np.round(pos, 4), axis=0, return_inverse=True)
    group = group.reshape(-1)
    total = np.zeros((group.max() + 1, 3))
    np.add.at(total, group, acc)
    n = total[group]
    return n / np.maximum(np.linalg.norm(n, axis=1), 1e-9)[:, None]


def body_mesh(build):
    """Rest-pose body in model space: positions, normals, uvs, faces, per-vertex [(bone, weight)]."""
    rest = rest_positions(build)
    parents = {b: p for b, p, _ in skeleton(build)}
    s = build.scale
    allp, allu, allf, infl = [], [], [], []
    base = 0
    for bone, region, centre, half, profile in pieces(build):
        pos, uv, faces = lathe(np.array(centre) * s, np.array(half) * s, profile)
        u0, v0, u1, v1 = REGIONS[region]
        uv = np.stack([u0 + uv[:, 0] * (u1 - u0), v0 + uv[:, 1] * (v1 - v0)], axis=1)
        parent = parents[bone]
        for p in pos:
            # Limb tops blend into the parent so that bent joints stay closed.
            t = -p[1] / (2.0 * half[1] * s) if profile == "limb" else 1.0
            if profile == "limb" and parent and t < 0.22 and bone != "neck":
                wp = 0.5 * (1.0 - max(t, 0.0) / 0.22)
                infl.append([(bone, 1.0 - wp), (parent, wp)])
            else:
                infl.append([(bone, 1.0)])
        allp.append(pos + rest[bone])
        allu.append(uv)
        allf.append(faces + base)
        base += len(pos)
    pos = np.concatenate(allp)
    faces = np.concatenate(allf)
    return pos, smooth_normals(pos, faces), np.concatenate(allu), faces, infl


# --- texture -------------------------------------------------------------------------------------

def texture(build, size=256):
    """Colour map (H x W x 3) and height map (H x W) for the body regions."""
    c = build.colours
    rgb = np.zeros((size, size, 3))
    height = np.zeros((size, size))
    seed = sum(map(ord, build.name))
    noise = paint.value_noise(size, size, 16, seed)
    fine = paint.value_noise(size, size, 4, seed + 1)
    yy, xx = np.mgrid[0:size, 0:size] / size
    for region, (u0, v0, u1, v1) in REGIONS.items():
        colour = np.asarray(c["skin" if region == "face" else region], float)
        m = (xx >= u0) & (xx < u1) & (yy >= v0) & (yy < v1)
        shade = 0.85 + 0.25 * noise
        if region in ("top", "sleeve", "bottom"):
            shade = shade * (0.92 + 0.08 * np.sin(yy * 260.0))     # cloth weave
            height[m] = 0.5 + 0.3 * fine[m]
        elif region == "hair":
            shade = shade * (0.8 + 0.2 * np.sin(xx * 400.0 + 3 * noise))
            height[m] = 0.4 + 0.5 * fine[m]
        elif region in ("gloves", "boots"):
            height[m] = 0.6 + 0.2 * fine[m]
        else:
            height[m] = 0.5 + 0.1 * fine[m]
        rgb[m] = colour[None, :] * shade[m][:, None]
    # Trim: a belt across the top of the trousers, stripes down the sleeves and trousers.
    accent = np.asarray(c["accent"], float)
    u0, v0, u1, v1 = REGIONS["bottom"]
    belt = (xx >= u0) & (xx < u1) & (yy >= v0) & (yy < v0 + 0.03)
    rgb[belt] = accent
    height[belt] = 0.9
    for region in ("sleeve", "bottom"):
        u0, v0, u1, v1 = REGIONS[region]
        for side in (0.25, 0.75):
            cx = u0 + side * (u1 - u0)
            stripe = (np.abs(xx - cx) < 0.006) & (yy >= v0) & (yy < v1)
            rgb[stripe] = accent
            height[stripe] = 0.8
    # Face: the front of the head is the middle of its region (eyes, brows, mouth).
    u0, v0, u1, v1 = REGIONS["face"]
    fu = lambda a: u0 + (0.5 + a) * (u1 - u0)
    fv = lambda a: v0 + a * (v1 - v0)
    for sx in (-0.075, 0.075):
        eye = ((xx - fu(sx)) / 0.018) ** 2 + ((yy - fv(0.50)) / 0.012) ** 2 < 1
        rgb[eye] = (240, 240, 235)
        iris = ((xx - fu(sx)) / 0.008) ** 2 + ((yy - fv(0.50)) / 0.009) ** 2 < 1
        rgb[iris] = c.get("eyes", (60, 40, 30))
        brow = (np.abs(xx - fu(sx)) < 0.022) & (np.abs(yy - fv(0.44)) < 0.004)
        rgb[brow] = np.asarray(c["hair"], float) * 0.7
        height[eye | brow] = 0.7
    mouth = (np.abs(xx - fu(0)) < 0.03) & (np.abs(yy - fv(0.68)) < 0.0045)
    rgb[mouth] = c.get("lips", (120, 50, 45))
    height[mouth] = 0.3
    return np.clip(rgb, 0, 255), np.clip(height, 0, 1)


# --- posing --------------------------------------------------------------------------------------

def rot_x(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def euler(angles):
    """(rx, ry, rz) in degrees: twist about the bone (y) first, then the side swing (z), then the
    forward swing (x). For a limb hanging down, +x swings it forward; for the spine, +x leans back."""
    rx, ry, rz = (math.radians(a) for a in angles)
    return rot_x(rx) @ rot_z(rz) @ rot_y(ry)


def quat_from(m):
    t = np.trace(m)
    if t > 0:
        s = math.sqrt(t + 1.0) * 2
        q = np.array([0.25 * s, (m[2, 1] - m[1, 2]) / s, (m[0, 2] - m[2, 0]) / s, (m[1, 0] - m[0, 1]) / s])
    else:
        i = int(np.argmax(np.diag(m)))
        j, k = (i + 1) % 3, (i + 2) % 3
        s = math.sqrt(1.0 + m[i, i] - m[j, j] - m[k, k]) * 2
        q = np.zeros(4)
        q[0] = (m[k, j] - m[j, k]) / s
        q[1 + i] = 0.25 * s
        q[1 + j] = (m[j, i] + m[i, j]) / s
        q[1 + k] = (m[k, i] + m[i, k]) / s
    return q / np.linalg.norm(q)


def quat_matrix(q):
    w, x, y, z = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
                     [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
                     [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])


def slerp(a, b, t):
    qa, qb = quat_from(a), quat_from(b)
    if np.dot(qa, qb) < 0:
        qb = -qb
    q = qa * (1 - t) + qb * t          # normalised lerp: close enough for the small blends used
    return quat_matrix(q / np.linalg.norm(q))


def cross(a, b):
    """Cross product of two 3-vectors (numpy's is slow for single vectors)."""
    return np.array([a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]])


def unit(v):
    v = np.asarray(v, float)
    return v / max(math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-9)


def bone_frame(direction, bend_axis):
    """World rotation of a bone that points along direction (its -y) and bends about bend_axis (x)."""
    y = -unit(direction)
    x = bend_axis - np.dot(bend_axis, y) * y
    x = unit(x)
    return np.stack([x, y, cross(x, y)], axis=1)


def reach(root, target, l1, l2, pole, knee):
    """Two-bone reach: world rotations of the upper and lower bone so that the end of the lower
    bone lies at target (or as near as the lengths allow), bending toward pole."""
    d = np.asarray(target, float) - root
    dist = float(np.clip(np.linalg.norm(d), abs(l1 - l2) + 1e-3, (l1 + l2) * 0.9995))
    e = unit(d)
    p = unit(np.asarray(pole, float) - np.dot(pole, e) * e)
    cos_a = (l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist)
    a = math.acos(max(-1.0, min(1.0, cos_a)))
    mid = root + l1 * (math.cos(a) * e + math.sin(a) * p)
    axis = unit(cross(e, p)) * (1.0 if knee else -1.0)
    end = root + e * dist
    return bone_frame(mid - root, axis), bone_frame(end - mid, axis)


def pose_matrices(build, params):
    """Local 4 x 4 matrices {bone: M} (column-vector form) and world ones for a pose.

    params: 'pos' (pelvis offset), Euler angles for the body bones, and per limb a target for the
    hand or foot ('l_arm' ...), a bend pole ('l_arm_pole'), the end bone's own angles ('l_hand',
    'l_foot') and for feet 'l_flat' (0..1: how far the sole is turned flat) and 'l_yaw' (degrees)."""
    s = build.scale
    skel = skeleton(build)
    offsets = {b: o for b, _, o in skel}
    local_r, world_r, world_t = {}, {}, {}

    def place(bone, parent, r_local):
        local_r[bone] = r_local
        if parent is None:
            world_r[bone] = r_local
            world_t[bone] = offsets[bone] + np.asarray(params.get("pos", (0, 0, 0)), float) * s
        else:
            world_r[bone] = world_r[parent] @ r_local
            world_t[bone] = world_t[parent] + world_r[parent] @ offsets[bone]

    for bone, parent, _ in skel:
        if bone in BODY:
            place(bone, parent, euler(params.get(bone, (0, 0, 0))))
    for limb, (upper, lower, end) in LIMBS.items():
        parent = "chest" if limb.endswith("arm") else "pelvis"
        root = world_t[parent] + world_r[parent] @ offsets[upper]
        knee = limb.endswith("leg")
        default_pole = (0, 0, -1) if knee else ((-0.4 if limb[0] == "l" else 0.4), -1, 0.5)
        r1, r2 = reach(root, np.asarray(params[limb], float) * s, np.linalg.norm(offsets[lower]),
                       np.linalg.norm(offsets[end]), unit(params.get(limb + "_pole", default_pole)), knee)
        place(upper, parent, world_r[parent].T @ r1)
        place(lower, upper, r1.T @ r2)
        own = euler(params.get(end, (0, 0, 0)))
        if knee:
            flat = r2.T @ rot_y(math.radians(params.get(limb[0] + "_yaw", 0.0)))
            own = slerp(own, flat, float(np.clip(params.get(limb[0] + "_flat", 1.0), 0, 1)))
        place(end, lower, own)
    local, world = {}, {}
    for bone, parent, _ in skel:
        m = np.eye(4)
        m[:3, :3] = local_r[bone]
        m[:3, 3] = offsets[bone] + (np.asarray(params.get("pos", (0, 0, 0)), float) * s if parent is None else 0)
        local[bone] = m
        w = np.eye(4)
        w[:3, :3] = world_r[bone]
        w[:3, 3] = world_t[bone]
        world[bone] = w
    return local, world
