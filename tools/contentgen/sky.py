"""Generates sky boxes: env/<name><face>.tga for the faces lf, up, ft, rt, dn, bk.

Every texel is the colour of the direction it is seen in on the cube that the sky box draws, so
neighbouring faces meet without seams.

usage: sky.py --skies SKIES.txt [--maps DIR] (--list | --out DIR)
"""
import argparse
import glob
import os
import re
import sys

import numpy as np

import outfiles

SIZE = 256

# Corner positions (unit cube) at texture coordinates (0,0), (1,0) and (0,1) of each face.
FACES = {
    "lf": ((-1, -1, 1), (-1, 1, 1), (-1, -1, -1)),
    "up": ((-1, 1, 1), (-1, -1, 1), (1, 1, 1)),
    "ft": ((1, -1, 1), (-1, -1, 1), (1, -1, -1)),
    "rt": ((1, 1, 1), (1, -1, 1), (1, 1, -1)),
    "dn": ((1, 1, -1), (1, -1, -1), (-1, 1, -1)),
    "bk": ((-1, 1, 1), (1, 1, 1), (-1, 1, -1)),
}

STYLES = {
    # zenith, horizon, ground, sun colour, sun direction
    "day": ((40, 90, 200), (170, 200, 235), (70, 70, 60), (255, 250, 220), (0.5, -0.6, 0.45)),
    "dusk": ((30, 20, 70), (250, 130, 60), (40, 25, 30), (255, 200, 120), (-0.7, 0.3, 0.12)),
}

MAP_SKY = re.compile(r'"sky"\s+"([^"]*)"', re.IGNORECASE)


def read_skies(skies_file, maps_dir):
    skies = []
    with open(skies_file) as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields:
                skies.append((fields[0], fields[1] if len(fields) > 1 else "day"))
    if maps_dir:
        for path in sorted(glob.glob(os.path.join(maps_dir, "*.map"))):
            with open(path, errors="replace") as f:
                for name in MAP_SKY.findall(f.read()):
                    if name and "/" not in name and ".." not in name and name not in [s for s, _ in skies]:
                        skies.append((name, "day"))
    if any(style not in STYLES for _, style in skies):
        raise SystemExit("unknown sky style in " + skies_file)
    return skies


def lattice_noise(points, seed, frequency):
    """Smooth value noise of 3D points (N x 3), continuous everywhere (a periodic 32^3 lattice)."""
    table = np.random.RandomState(seed).rand(32, 32, 32)
    p = points * frequency
    base = np.floor(p).astype(np.int64)
    f = p - base
    f = f * f * (3 - 2 * f)
    total = np.zeros(len(points))
    for dx in (0, 1):
        wx = f[:, 0] if dx else 1 - f[:, 0]
        ix = (base[:, 0] + dx) & 31
        for dy in (0, 1):
            wxy = wx * (f[:, 1] if dy else 1 - f[:, 1])
            iy = (base[:, 1] + dy) & 31
            for dz in (0, 1):
                w = wxy * (f[:, 2] if dz else 1 - f[:, 2])
                total += table[ix, iy, (base[:, 2] + dz) & 31] * w
    return total


def sky_colour(d, style, seed):
    zenith, horizon, ground, sun, sun_dir = (np.asarray(v, float) for v in STYLES[style])
    sun_dir = sun_dir / np.linalg.norm(sun_dir)
    z = d[:, 2]
    up = np.clip(z, 0, 1)[:, None] ** 0.6
    rgb = horizon * (1 - up) + zenith * up
    below = np.clip(-z * 6, 0, 1)[:, None]
    rgb = rgb * (1 - below) + ground * below
    cover = np.zeros(len(d))
    sky = z > 0   # clouds only above the horizon
    if sky.any():
        clouds = sum(lattice_noise(d[sky], seed + i, 3.0 * 2 ** i) * 0.5 ** i for i in range(4)) / 1.875
        cover[sky] = np.clip((clouds - 0.5) * 3, 0, 1) * np.clip(z[sky] * 4, 0, 1)
    rgb = rgb * (1 - cover[:, None] * 0.7) + np.array([245, 245, 250]) * cover[:, None] * 0.7
    glow = np.clip(d @ sun_dir, 0, 1)
    rgb = rgb + sun * (glow ** 300)[:, None] + sun * 0.25 * (glow ** 8)[:, None]
    return np.clip(rgb, 0, 255)


def face_pixels(face, style, seed):
    o, u_end, v_end = (np.asarray(c, float) for c in FACES[face])
    t = (np.arange(SIZE) + 0.5) / SIZE
    v, u = np.meshgrid(t, t, indexing="ij")
    p = o[None, None, :] + u[:, :, None] * (u_end - o) + v[:, :, None] * (v_end - o)
    d = p.reshape(-1, 3)
    d = d / np.linalg.norm(d, axis=1)[:, None]
    return sky_colour(d, style, seed).reshape(SIZE, SIZE, 3)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--skies", required=True)
    parser.add_argument("--maps")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--out")
    args = parser.parse_args(argv)
    skies = read_skies(args.skies, args.maps)
    outputs = ["env/%s%s.tga" % (name, face) for name, _ in skies for face in FACES]

    def make(out):
        for index, (name, style) in enumerate(skies):
            for face in FACES:
                outfiles.write_picture(os.path.join(out, "env/%s%s.tga" % (name, face)),
                                       face_pixels(face, style, 17 + index))

    return outfiles.run_generator(["--list"] if args.list else ["--out", args.out or ""], outputs, make)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
