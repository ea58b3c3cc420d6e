"""The menus' layout numbers and tab names, read from the game's header src/game/menus/MenuLayout.h.

Each entry is one line: `constexpr int kName = 12;`, `constexpr int kName[2] = {250, 375};` or
`constexpr const char* kName[2] = {"a", "b"};`. Any other line that starts with constexpr is an error.
"""
import os
import re

HEADER = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "game",
                                       "menus", "MenuLayout.h"))

_ENTRY = re.compile(r"constexpr\s+(int|const\s+char\s*\*)\s+(k\w+)\s*(\[\s*(\d+)\s*\])?\s*=\s*(.*?)\s*;\s*$")
_NUMBER = re.compile(r"-?\d+$")
_TEXT = re.compile(r'"([^"\\]*)"$')


class LayoutError(ValueError):
    pass


def _value(kind, text, where):
    pattern = _NUMBER if kind == "int" else _TEXT
    match = pattern.match(text.strip())
    if not match:
        raise LayoutError("%s: %r is no %s" % (where, text.strip(), "number" if kind == "int" else "quoted text"))
    return int(match.group(0)) if kind == "int" else match.group(1)


def parse(text, name="MenuLayout.h"):
    """{name: value}: an int or a text, or a tuple of them for an array."""
    entries = {}
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("//")[0].strip()
        if not line.startswith("constexpr"):
            continue
        where = "%s:%d" % (name, number)
        match = _ENTRY.match(line)
        if not match:
            raise LayoutError("%s: not an entry of the form the layout reader knows: %s" % (where, line))
        kind = "int" if match.group(1) == "int" else "text"
        key, array, count, value = match.group(2), match.group(3), match.group(4), match.group(5)
        if key in entries:
            raise LayoutError("%s: %s is given twice" % (where, key))
        if array:
            if not (value.startswith("{") and value.endswith("}")):
                raise LayoutError("%s: %s is an array without a {...} list" % (where, key))
            values = tuple(_value(kind, part, where) for part in value[1:-1].split(","))
            if len(values) != int(count):
                raise LayoutError("%s: %s has %d values, not %s" % (where, key, len(values), count))
            entries[key] = values
        else:
            entries[key] = _value(kind, value, where)
    return entries


def read(path=HEADER):
    with open(path) as f:
        return parse(f.read(), path)


class Layout:
    """The entries as attributes: layout.kSliderGap."""

    def __init__(self, entries, path):
        self.__dict__.update(entries)
        self._path = path

    def __getattr__(self, key):
        raise LayoutError("%s names no %s" % (self._path, key))


def load(path=HEADER):
    return Layout(read(path), path)
