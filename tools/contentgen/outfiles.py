"""Writing generated files: atomic writes and the small picture and sound formats."""
import os
import struct
import zlib

import numpy as np


def write_bytes(path, data):
    """Writes data through a temporary file so that a failed run leaves no partial file."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    temp = path + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def _rgba(pixels):
    a = np.asarray(pixels)
    if a.dtype != np.uint8:
        a = np.clip(np.rint(a), 0, 255).astype(np.uint8)
    if a.ndim != 3 or a.shape[2] not in (3, 4):
        raise ValueError("pixels must be an H x W x 3 or H x W x 4 array")
    if a.shape[2] == 3:
        a = np.concatenate([a, np.full(a.shape[:2] + (1,), 255, np.uint8)], axis=2)
    return a


def bmp_bytes(pixels):
    """24-bit uncompressed BMP, rows bottom to top."""
    a = _rgba(pixels)
    h, w = a.shape[:2]
    row = w * 3
    pad = (4 - row % 4) % 4
    body = bytearray()
    for y in range(h - 1, -1, -1):
        body += a[y, :, 2::-1].tobytes() + b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)


def tga_bytes(pixels):
    """32-bit uncompressed true-colour TGA with a top-left origin and 8 alpha bits."""
    a = _rgba(pixels)
    h, w = a.shape[:2]
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 0x28)
    bgra = a[:, :, [2, 1, 0, 3]]
    return header + bgra.tobytes()


def png_bytes(pixels):
    """8-bit RGBA PNG (no ancillary chunks, so the bytes depend only on the pixels)."""
    a = _rgba(pixels)
    h, w = a.shape[:2]
    raw = b"".join(b"\0" + a[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 6)) +
            chunk(b"IEND", b""))


def picture_bytes(path, pixels):
    ext = os.path.splitext(path)[1].lower()
    if ext == ".bmp":
        return bmp_bytes(pixels)
    if ext == ".tga":
        return tga_bytes(pixels)
    if ext == ".png":
        return png_bytes(pixels)
    raise ValueError("no writer for " + path)


def write_picture(path, pixels):
    write_bytes(path, picture_bytes(path, pixels))


def wav_bytes(samples, rate=22050):
    """16-bit PCM WAV from float samples in -1..1 (H or H x channels)."""
    s = np.asarray(samples, dtype=np.float64)
    channels = 1 if s.ndim == 1 else s.shape[1]
    pcm = np.clip(np.rint(s * 32767.0), -32768, 32767).astype("<i2").tobytes()
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(pcm)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm)


def write_wav(path, samples, rate=22050):
    write_bytes(path, wav_bytes(samples, rate))


def run_generator(argv, outputs, make):
    """Common command line: --list prints the outputs (relative paths), --out DIR makes them.

    outputs: list of relative paths; make(out_dir) writes them."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--out")
    args, rest = parser.parse_known_args(argv)
    if args.list:
        print(";".join(outputs))
        return 0
    if not args.out:
        parser.error("--out DIR or --list is needed")
    make(args.out)
    missing = [p for p in outputs if not os.path.isfile(os.path.join(args.out, p))]
    if missing:
        raise SystemExit("not written: " + ", ".join(missing))
    return 0
