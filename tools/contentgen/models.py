"""Generates the character models and the level decorations under models/: DirectX text .x files
with a colour texture and a "_local" height map each.

usage: models.py [--packed] (--list | --out DIR)
The characters are skinned and animated (figure.py, moves.py); the decorations are static. With
--packed it makes the files that are stored only in the archive.
"""
import argparse
import os
import sys

import numpy as np

import figure
import moves
import outfiles
import paint
import xfile

BUILDS = [
    figure.Build("mainfem", 60, 0.88, 0.86, female=True, hair="tail", colours={
        "skin": (236, 196, 170), "top": (28, 150, 172), "sleeve": (236, 196, 170), "bottom": (36, 46, 92),
        "gloves": (196, 38, 40), "boots": (70, 46, 34), "hair": (64, 32, 22), "accent": (240, 200, 64),
        "eyes": (40, 90, 60), "lips": (170, 70, 70)}),
    figure.Build("grunt", 62, 1.08, 1.12, hair="none", colours={
        "skin": (190, 140, 100), "top": (92, 102, 52), "sleeve": (92, 102, 52), "bottom": (70, 74, 44),
        "gloves": (44, 44, 44), "boots": (30, 30, 30), "hair": (40, 30, 20), "accent": (150, 150, 150)}),
    figure.Build("male", 64, 1.0, 1.0, hair="short", colours={
        "skin": (210, 160, 120), "top": (172, 30, 30), "sleeve": (210, 160, 120), "bottom": (26, 26, 32),
        "gloves": (232, 232, 232), "boots": (40, 40, 46), "hair": (30, 20, 14), "accent": (230, 190, 40)}),
    figure.Build("big_boss", 71, 1.22, 1.3, head=1.05, hair="none", colours={
        "skin": (120, 80, 56), "top": (64, 30, 84), "sleeve": (120, 80, 56), "bottom": (30, 20, 40),
        "gloves": (204, 162, 40), "boots": (20, 20, 20), "hair": (20, 20, 20), "accent": (222, 180, 50)}),
    figure.Build("dawn", 66, 0.95, 0.94, female=True, hair="long", colours={
        "skin": (232, 210, 190), "top": (240, 150, 90), "sleeve": (240, 150, 90), "bottom": (240, 230, 212),
        "gloves": (250, 250, 250), "boots": (200, 120, 80), "hair": (230, 190, 110), "accent": (200, 80, 60)}),
]

LOOSE_DECORATIONS = ["statue"]
PACKED_DECORATIONS = ["column"]


def model_files(name):
    return ["models/%s.x" % name, "models/%s.tga" % name, "models/%s_local.tga" % name]


def translation(v):
    m = np.eye(4)
    m[:3, 3] = v
    return m


def character_text(build):
    skel = figure.skeleton(build)
    rest = figure.rest_positions(build)
    root = xfile.Frame("Fighter")
    frames = {}
    for bone, parent, offset in skel:
        frames[bone] = (frames[parent] if parent else root).add(xfile.Frame(figure.frame_name(bone), translation(offset)))
    pos, normals, uvs, faces, influences = figure.body_mesh(build)
    bones = [b for b, _, _ in skel]
    index = {b: i for i, b in enumerate(bones)}
    material = xfile.Material((1, 1, 1, 1), texture=build.name + ".tga", power=12.0)
    skin = root.add(xfile.Frame("Skin"))
    skin.mesh = xfile.Mesh("Body", pos, normals, uvs, faces, [material], np.zeros(len(faces), int),
                           bones=[figure.frame_name(b) for b in bones],
                           influences=[[(index[b], w) for b, w in infl] for infl in influences],
                           offsets=[translation(-rest[b]) for b in bones])
    boxes = [(bone, lo, hi) for bone, (lo, hi) in figure.boxes(build).items()]
    sets = [(anim.name, [(figure.frame_name(b), keys) for b, keys in moves.bake(build, anim, figure.pose_matrices)])
            for anim in moves.sets()]
    return xfile.file_text(root, boxes, sets)


# --- decorations ---------------------------------------------------------------------------------

def cuboid(lo, hi, uv_scale):
    """A box: 24 vertices with face normals, planar texture coordinates, 12 outward triangles."""
    lo, hi = np.asarray(lo, float), np.asarray(hi, float)
    pos, nrm, uv, faces = [], [], [], []
    for axis in range(3):
        for sign in (-1, 1):
            n = np.zeros(3)
            n[axis] = sign
            a, b = [(axis + 1) % 3, (axis + 2) % 3]
            if sign < 0:
                a, b = b, a
            base = len(pos)
            for i, j in ((0, 0), (1, 0), (1, 1), (0, 1)):
                p = np.where(n > 0, hi, lo).astype(float)
                p[a] = hi[a] if i else lo[a]
                p[b] = hi[b] if j else lo[b]
                pos.append(p)
                nrm.append(n)
                uv.append((p[a] * uv_scale, p[b] * uv_scale))
            faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return np.array(pos), np.array(nrm), np.array(uv), np.array(faces)


def join(parts):
    pos, nrm, uv, faces, mats = [], [], [], [], []
    base = 0
    for (p, n, t, f), mat in parts:
        pos.append(p)
        nrm.append(n)
        uv.append(t)
        faces.append(f + base)
        mats.append(np.full(len(f), mat))
        base += len(p)
    return [np.concatenate(x) for x in (pos, nrm, uv, faces, mats)]


def statue_mesh():
    """A fighter throwing a jab, cut in stone, on a plinth 14 units high."""
    build = BUILDS[2]
    pos, _, uvs, faces, influences = figure.body_mesh(build)
    rest = figure.rest_positions(build)
    _, world = figure.pose_matrices(build, next(a for a in moves.sets() if a.name == "punch1").pose(0.12))
    posed = np.array([sum(w * (world[b][:3, :3] @ (p - rest[b]) + world[b][:3, 3]) for b, w in infl)
                      for p, infl in zip(pos, influences)]) + (0, 14, 0)
    body = (posed, figure.smooth_normals(posed, faces), uvs, faces)
    return join([(cuboid((-15, 0, -15), (15, 14, 15), 1 / 30.0), 0), (body, 0)]), \
        [xfile.Material((0.9, 0.9, 0.88, 1), texture="statue.tga", power=4.0)]


def column_mesh():
    """A stone shaft between a metal foot and head; the metal has no texture."""
    shaft_pos, shaft_uv, shaft_faces = figure.lathe((0, 64, 0), (7, 55, 7), "straight", rings=12, around=16)
    shaft_uv = shaft_uv * (2.0, 4.0)
    shaft = (shaft_pos, figure.smooth_normals(shaft_pos, shaft_faces), shaft_uv, shaft_faces)
    metal = xfile.Material((0.78, 0.62, 0.22, 1), power=40.0, specular=(0.9, 0.8, 0.5))
    stone = xfile.Material((1, 1, 1, 1), texture="column.tga", power=4.0)
    return join([(cuboid((-10, 0, -10), (10, 9, 10), 0.05), 1), (shaft, 0),
                 (cuboid((-10, 119, -10), (10, 128, 10), 0.05), 1)]), [stone, metal]


def stone(seed, tint):
    n = paint.value_noise(128, 128, 32, seed, octaves=4)
    veins = np.abs(np.sin(n * 18.0))
    grey = 0.75 + 0.25 * n - 0.2 * (veins < 0.12)
    return np.clip(np.asarray(tint, float)[None, None, :] * grey[:, :, None], 0, 255), np.clip(n * 0.8 + 0.1, 0, 1)


DECORATIONS = {"statue": (statue_mesh, (200, 196, 186)), "column": (column_mesh, (176, 170, 160))}


def decoration_text(name, mesh_and_materials):
    (pos, nrm, uv, faces, mats), materials = mesh_and_materials
    root = xfile.Frame(name.capitalize())
    root.mesh = xfile.Mesh(name.capitalize() + "Mesh", pos, nrm, uv, faces, materials, mats)
    return xfile.file_text(root)


def heightmap_pixels(h):
    v = np.rint(np.asarray(h) * 255.0)
    return np.stack([v, v, v], axis=-1)


def write_model(out, name, text, rgb, height):
    x, colour, local = (os.path.join(out, p) for p in model_files(name))
    outfiles.write_picture(colour, rgb)
    outfiles.write_picture(local, heightmap_pixels(height))
    outfiles.write_bytes(x, text.encode("ascii"))


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--packed", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--out")
    args = parser.parse_args(argv)
    names = PACKED_DECORATIONS if args.packed else [b.name for b in BUILDS] + LOOSE_DECORATIONS
    outputs = [f for name in names for f in model_files(name)]

    def make(out):
        for build in BUILDS:
            if build.name in names:
                write_model(out, build.name, character_text(build), *figure.texture(build))
        for seed, name in enumerate(names):
            if name in DECORATIONS:
                make_mesh, tint = DECORATIONS[name]
                write_model(out, name, decoration_text(name, make_mesh()), *stone(31 + seed, tint))

    return outfiles.run_generator(["--list"] if args.list else ["--out", args.out or ""], outputs, make)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
