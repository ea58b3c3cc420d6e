"""Packs files into a zip archive (the engine's .qjv), the same bytes on every run.

usage: pack.py --manifest FILE --out ARCHIVE
The manifest has one entry a line: the name inside the archive, a tab, the file to store.
"""
import argparse
import os
import sys
import zipfile


DATE = (2020, 1, 1, 0, 0, 0)


def read_manifest(path):
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            name, sep, source = line.partition("\t")
            if not sep or not name or name.startswith("/") or ".." in name.split("/"):
                raise SystemExit("%s:%d: bad entry" % (path, number))
            if name in entries:
                raise SystemExit("%s:%d: %s listed twice" % (path, number, name))
            entries[name] = source
    if not entries:
        raise SystemExit(path + ": nothing to pack")
    return entries


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    entries = read_manifest(args.manifest)

    folders = sorted({name.rsplit("/", 1)[0] + "/" for name in entries if "/" in name})
    temp = args.out + ".tmp"
    os.makedirs(os.path.dirname(args.out) or ".", exist_ok=True)
    try:
        with zipfile.ZipFile(temp, "w") as archive:
            for folder in folders:
                info = zipfile.ZipInfo(folder, DATE)
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
            for name in sorted(entries):
                info = zipfile.ZipInfo(name, DATE)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o100644 << 16
                with open(entries[name], "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)
        os.replace(temp, args.out)
    except BaseException:
        if os.path.exists(temp):
            os.remove(temp)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
