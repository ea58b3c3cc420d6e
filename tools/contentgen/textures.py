"""Generates the level textures under textures/: colour maps (.wal, .tga or .png) with a "_local"
height map beside each, the fallback "default.bmp" and the particle sprite "oparticle.tga".

usage: textures.py --palette wal-palette.txt --names FILE [--names FILE ...] (--list | --out DIR)
Each names file lists one texture name a line, the name first ('#' comments, missing files are
ignored). A name lies in a folder, as level textures do ("base/floor"); lines whose first word has
no folder are descriptions and are skipped.
"""
import argparse
import os
import re
import struct
import sys
import zlib

import numpy as np

import outfiles
import paint


NAME = re.compile(r"^[A-Za-z0-9_+~-]+(/[A-Za-z0-9_+~-]+)+$")


def read_names(files):
    names = []
    for path in files:
        if not os.path.isfile(path):
            continue
        with open(path) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                name = line.split()[0].replace("\\", "/")
                if name.lower().endswith((".wal", ".tga", ".png")):
                    name = os.path.splitext(name)[0]
                if NAME.match(name) and name not in names:
                    names.append(name)
    return names


def read_palette(path):
    colours = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                colours.append([int(v) for v in line[:3]])
    if len(colours) != 256:
        raise SystemExit("%s: expected 256 colours, found %d" % (path, len(colours)))
    return np.array(colours, dtype=np.float64)


# --- patterns: each returns (height 0..1, colour H x W x 3) ------------------------------------

SIZE = 128


def seed_of(name):
    return zlib.crc32(name.encode()) & 0x7FFFFFFF


def tiles(seed, colour, count=4, grout=0.06):
    n = paint.value_noise(SIZE, SIZE, 32, seed)
    y, x = np.mgrid[0:SIZE, 0:SIZE] / SIZE * count
    fx, fy = x % 1.0, y % 1.0
    edge = np.minimum(np.minimum(fx, 1 - fx), np.minimum(fy, 1 - fy))
    height = np.clip(edge / grout, 0, 1) * (0.8 + 0.2 * n)
    tint = paint.rng(seed).rand(count, count) * 0.25 + 0.85
    cell = tint[(y.astype(int)) % count, (x.astype(int)) % count]
    rgb = np.asarray(colour)[None, None, :] * (cell * (0.6 + 0.4 * height) * (0.85 + 0.3 * n))[:, :, None]
    return height, rgb


def bricks(seed, colour, rows=8, cols=4, mortar=0.08):
    n = paint.value_noise(SIZE, SIZE, 16, seed)
    y, x = np.mgrid[0:SIZE, 0:SIZE] / SIZE
    row = np.floor(y * rows)
    bx = x * cols + 0.5 * (row % 2)
    fx, fy = bx % 1.0, (y * rows) % 1.0
    edge = np.minimum(np.minimum(fx, 1 - fx) * 2.0 / cols * rows, np.minimum(fy, 1 - fy))
    height = np.clip(edge / mortar, 0, 1) * (0.75 + 0.25 * n)
    tint = paint.rng(seed).rand(rows, cols * 2) * 0.3 + 0.8
    cell = tint[row.astype(int) % rows, np.floor(bx).astype(int) % (cols * 2)]
    mortar_rgb = np.array([150, 145, 135], float)
    brick_rgb = np.asarray(colour, float)[None, None, :] * (cell * (0.8 + 0.3 * n))[:, :, None]
    mix = np.clip(height * 1.5, 0, 1)[:, :, None]
    return height, mortar_rgb * (1 - mix) + brick_rgb * mix


def panels(seed, colour, stripes=True):
    n = paint.value_noise(SIZE, SIZE, 16, seed)
    y, x = np.mgrid[0:SIZE, 0:SIZE] / SIZE
    fx, fy = (x * 2) % 1.0, (y * 2) % 1.0
    inset = np.minimum(np.minimum(fx, 1 - fx), np.minimum(fy, 1 - fy))
    height = 0.5 + 0.5 * np.clip((inset - 0.05) / 0.05, 0, 1)
    rivets = np.zeros_like(height)
    for cx in (0.06, 0.44, 0.56, 0.94):
        for cy in (0.06, 0.44, 0.56, 0.94):
            r = np.hypot(x - cx, y - cy)
            rivets = np.maximum(rivets, np.clip(1 - r / 0.025, 0, 1))
    height = np.clip(height + 0.5 * rivets, 0, 1) * (0.9 + 0.1 * n)
    rgb = np.asarray(colour, float)[None, None, :] * (0.6 + 0.4 * height + 0.1 * n)[:, :, None]
    if stripes:
        band = (np.abs(y - 0.5) < 0.08)
        hazard = ((x + y) * 8 % 1.0) < 0.5
        rgb[band & hazard] = (230, 190, 30)
        rgb[band & ~hazard] = (30, 30, 30)
    return height, rgb


def trim(seed, colour):
    n = paint.value_noise(SIZE, SIZE, 16, seed)
    y = np.mgrid[0:SIZE, 0:SIZE][0] / SIZE
    height = 0.5 + 0.5 * np.cos(y * 2 * np.pi * 4) * 0.8 + 0.1 * (n - 0.5)
    height = np.clip(height, 0, 1)
    rgb = np.asarray(colour, float)[None, None, :] * (0.55 + 0.5 * height)[:, :, None]
    return height, rgb


def brushed(seed, colour):
    r = paint.rng(seed)
    streaks = np.repeat(r.rand(SIZE, 1), SIZE, axis=1)
    n = paint.value_noise(SIZE, SIZE, 32, seed)
    height, rgb = panels(seed, colour, stripes=False)
    rgb = rgb * (0.85 + 0.25 * streaks * n)[:, :, None]
    return height, rgb


def sky_texture(seed, colour):
    n = paint.value_noise(SIZE, SIZE, 32, seed, 4)
    rgb = np.asarray(colour, float)[None, None, :] * (1 - n[:, :, None] * 0.4) + 255 * n[:, :, None] * 0.4
    return np.full((SIZE, SIZE), 0.5), rgb


def noise_texture(seed, colour):
    n = paint.value_noise(SIZE, SIZE, 32, seed, 4)
    return n, np.asarray(colour, float)[None, None, :] * (0.5 + 0.7 * n)[:, :, None]


# keyword -> (pattern, colour, file type); the first keyword found in the name wins.
STYLES = [
    ("sky", sky_texture, (90, 140, 220), "wal"),
    ("floor", tiles, (125, 115, 100), "wal"),
    ("wall", bricks, (150, 70, 50), "wal"),
    ("door", panels, (90, 100, 120), "tga"),
    ("trim", trim, (170, 150, 90), "png"),
    ("metal", brushed, (130, 135, 145), "tga"),
    ("crate", panels, (140, 100, 50), "png"),
    ("panel", brushed, (110, 120, 100), "png"),
]
OTHER_TYPES = ["wal", "tga", "png"]


def style_of(name):
    base = name.lower().rsplit("/", 1)[-1]
    for keyword, pattern, colour, kind in STYLES:
        if keyword in base:
            return pattern, colour, kind
    s = seed_of(name)
    r = paint.rng(s)
    colour = tuple(int(v) for v in r.randint(60, 200, 3))
    return noise_texture, colour, OTHER_TYPES[s % len(OTHER_TYPES)]


def texture_files(name):
    kind = style_of(name)[2]
    return ["textures/%s.%s" % (name, kind), "textures/%s_local.%s" % (name, kind)]


# --- WAL ---------------------------------------------------------------------------------------

def quantise(rgb, palette):
    """Nearest palette index for every pixel (index 255 left out)."""
    # Whole numbers throughout, so the result never depends on rounding.
    flat = np.clip(np.rint(rgb.reshape(-1, 3)), 0, 255).astype(np.int64)
    usable = palette[:255].astype(np.int64)
    # |c - p|^2 = |c|^2 - 2 c.p + |p|^2; |c|^2 is the same for every p.
    d = (usable * usable).sum(axis=1)[None, :] - 2.0 * flat @ usable.T
    return d.argmin(axis=1).astype(np.uint8).reshape(rgb.shape[:2])


def wal_bytes(name, rgb, palette):
    h, w = rgb.shape[:2]
    levels = []
    level = rgb.astype(float)
    for _ in range(4):
        levels.append(quantise(level, palette))
        level = level.reshape(level.shape[0] // 2, 2, level.shape[1] // 2, 2, 3).mean(axis=(1, 3))
    offsets, at = [], 100
    for lv in levels:
        offsets.append(at)
        at += lv.size
    header = struct.pack("<32sII4I32sIII", name.encode()[:31], w, h, *offsets, b"", 0, 0, 0)
    return header + b"".join(lv.tobytes() for lv in levels)


def grey(height):
    g = np.clip(height, 0, 1)[:, :, None] * 255
    return np.repeat(g, 3, axis=2)


def write_texture(out, name, palette):
    pattern, colour, kind = style_of(name)
    height, rgb = pattern(seed_of(name), colour)
    colour_file, local_file = (os.path.join(out, f) for f in texture_files(name))
    if kind == "wal":
        outfiles.write_bytes(colour_file, wal_bytes(name, rgb, palette))
        # The grey ramp of the palette's first row holds the height map.
        outfiles.write_bytes(local_file, wal_bytes(name + "_local", grey(height), palette))
    else:
        outfiles.write_picture(colour_file, rgb)
        outfiles.write_picture(local_file, grey(height))


def default_texture():
    y, x = np.mgrid[0:64, 0:64]
    rgb = np.zeros((64, 64, 3))
    rgb[((x // 16 + y // 16) % 2).astype(bool)] = (255, 0, 255)
    return rgb


def particle():
    # A soft round glow. Particles are added to the picture through their colour (their alpha only
    # fades them with age), so the colour carries the fall-off too: black corners add nothing.
    y, x = np.mgrid[0:64, 0:64]
    r = np.hypot(x - 31.5, y - 31.5) / 32.0
    glow = np.clip(1 - r, 0, 1) ** 1.5 * 255
    return paint.with_alpha(np.repeat(glow[:, :, None], 3, axis=2), glow)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--palette", required=True)
    parser.add_argument("--names", action="append", default=[])
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--out")
    args = parser.parse_args(argv)
    names = read_names(args.names)
    outputs = ["textures/default.bmp", "textures/oparticle.tga"]
    for name in names:
        outputs += texture_files(name)
    rest = ["--list"] if args.list else ["--out", args.out or ""]

    def make(out):
        palette = read_palette(args.palette)
        outfiles.write_picture(os.path.join(out, "textures/default.bmp"), default_texture())
        outfiles.write_picture(os.path.join(out, "textures/oparticle.tga"), particle())
        for name in names:
            write_texture(out, name, palette)

    return outfiles.run_generator(rest, outputs, make)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
