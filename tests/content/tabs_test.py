"""Reads the labels off the purchase screen's category tabs, the pictures the build wrote, and checks
each against the kind of move the game lists under the tab: the attacks of that category in
Data/AttackData.ini, each told apart by its own rules and command motion (Data/AttackMotion.ini),
not by its category. The label names that kind, the same in each of the tab's states, inside the
tab, and all six tabs are labelled in one font and size.

usage: tabs_test.py CONTENTGEN_DIR DATA_DIR [unittest options]"""
import os
import sys
import unittest

import numpy as np
from PIL import Image, ImageDraw, ImageFont

DATA_DIR = None
STATES = ["_inactive", "_hovered", "_active", "_active_hovered"]
# A rendering of the label's text must cover this share of the label's ink and no more than the
# rest besides (intersection over union): a letter more or less, or another word, stays below.
SAME_TEXT = 0.9
# The panel's bevel: the label stays inside it.
BORDER = 3
SIZES = range(6, 30)

# The values of an attack's rules in AttackData.ini, by position.
CATEGORY, AIR_ONLY, NEEDS_ENERGY = 10, 11, 13
RULE_COUNT = 14
PUNCH, KICK = 256, 512
# The kind of an attack and the tab name of that kind, the first rule that holds: a move of the
# body (a dash, or anything done in the air); a throw (it needs energy and is named a throw); any
# other move that needs energy; a grounded attack on the punch button alone, or the kick alone.
KINDS = [
    ("Moves", lambda a: a["air_only"] or not a["buttons"]),
    ("Throws", lambda a: a["needs_energy"] and "Throw" in a["name"].split()),
    ("Specials", lambda a: a["needs_energy"]),
    ("Punch", lambda a: a["buttons"] == {PUNCH}),
    ("Kick", lambda a: a["buttons"] == {KICK}),
]
# A page the data lists no attack under: the health page.
NO_ATTACKS = "Health"


def ini_section(path, section):
    """{key: [numbers]} of one section of an ini file; a line of another form is an error."""
    entries, current = {}, None
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.split(";")[0].strip()
            if not line:
                continue
            if line.startswith("["):
                current = line.strip("[]")
                continue
            if current != section:
                continue
            key, eq, values = line.partition("=")
            try:
                if not eq:
                    raise ValueError
                entries[key.strip()] = [float(v) for v in values.split()]
            except ValueError:
                raise ValueError("%s:%d: not a key and its numbers: %s" % (path, number, line)) from None
    if not entries:
        raise ValueError("%s has no section %s" % (path, section))
    return entries


def attacks(data_dir):
    """Every attack the game lists on a page: name, category, and what tells its kind."""
    rules = ini_section(os.path.join(data_dir, "AttackData.ini"), "Attack_Data")
    motions = ini_section(os.path.join(data_dir, "AttackMotion.ini"), "Attack_Motion")
    listed = []
    for name, values in rules.items():
        if len(values) < RULE_COUNT:
            raise ValueError("AttackData.ini: %s has %d values" % (name, len(values)))
        if values[CATEGORY] < 0:
            continue
        if name not in motions:
            raise ValueError("AttackMotion.ini has no motion of %s" % name)
        masks = [int(m) for m in motions[name][3:] if m > 0]
        listed.append({"name": name, "category": int(values[CATEGORY]), "air_only": values[AIR_ONLY] != 0,
                       "needs_energy": values[NEEDS_ENERGY] != 0,
                       "buttons": {b for b in (PUNCH, KICK) if masks and masks[-1] & b}})
    return listed


def kind_of(attack):
    return next(name for name, holds in KINDS if holds(attack))


def page_kinds(pages, listed):
    """The kinds of the attacks listed on each page, in category order."""
    return [{kind_of(a) for a in listed if a["category"] == page} for page in range(pages)]


def bright(pixels):
    """The label's ink: white, or the pressed states' pale yellow."""
    return (pixels[:, :, 0] > 200) & (pixels[:, :, 1] > 200) & (pixels[:, :, 2] > 120)


def bounds(mask):
    ys, xs = np.nonzero(mask)
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def cropped(mask):
    left, top, right, bottom = bounds(mask)
    return mask[top:bottom, left:right]


def overlap(a, b):
    """Intersection over union of two masks placed at the same top-left corner."""
    h, w = max(a.shape[0], b.shape[0]), max(a.shape[1], b.shape[1])
    pa, pb = np.zeros((h, w), bool), np.zeros((h, w), bool)
    pa[:a.shape[0], :a.shape[1]] = a
    pb[:b.shape[0], :b.shape[1]] = b
    return (pa & pb).sum() / (pa | pb).sum()


def written(text, font_file, size):
    """The ink of text written in a font, as the label's ink is taken (None when too small for any)."""
    fnt = ImageFont.truetype(font_file, size)
    img = Image.new("L", (size * len(text) + 20, 3 * size), 0)
    ImageDraw.Draw(img).text((10, size), text, font=fnt, fill=255)
    ink = np.asarray(img) > 200
    return cropped(ink) if ink.any() else None


def best_reading(label, text, font_files):
    """(overlap, font, size) of the writing of text that best matches the label's ink."""
    readings = ((written(text, path, size), kind, size) for kind, path in font_files.items() for size in SIZES)
    return max((overlap(label, ink), kind, size) for ink, kind, size in readings if ink is not None)


class CategoryTabs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import menulayout
        import paint
        layout = menulayout.load()
        cls.words = layout.kUpgradeTabWords
        cls.listed = attacks(DATA_DIR)
        cls.kinds = page_kinds(len(cls.words), cls.listed)
        cls.fonts = paint.FONT_FILES

    def tab_pictures(self, word):
        pictures = []
        for state in STATES:
            path = os.path.join(DATA_DIR, "pics", "upgrade_%s%s.png" % (word, state))
            self.assertTrue(os.path.isfile(path), path)
            pictures.append(np.asarray(Image.open(path).convert("RGBA")))
        return pictures

    def page_names(self):
        """Each tab's word and the name of its page: the one kind of the attacks listed there."""
        for word, kinds in zip(self.words, self.kinds):
            self.assertLessEqual(len(kinds), 1, "the %s tab lists moves of several kinds: %s" % (word, sorted(kinds)))
        return [(word, min(kinds) if kinds else NO_ATTACKS) for word, kinds in zip(self.words, self.kinds)]

    def test_each_kind_of_move_has_a_page_of_its_own(self):
        for attack in self.listed:
            self.assertIn(attack["category"], range(len(self.words)), attack["name"])
        names = [name for _, name in self.page_names()]
        self.assertEqual(sorted(names), sorted([name for name, _ in KINDS] + [NO_ATTACKS]), names)

    def test_each_tab_shows_its_page_name_in_every_state_in_one_font_and_size(self):
        self.assertEqual(len(self.words), 6)
        styles = {}
        for word, page in self.page_names():
            with self.subTest(tab=word, page=page):
                inks = [bright(p) for p in self.tab_pictures(word)]
                # The inactive tab shows the label alone; the others add a ring of another colour
                # and, pressed, a bar below the label.
                label = inks[0]
                self.assertGreater(label.sum(), 20, "no label")
                left, top, right, bottom = bounds(label)
                h, w = label.shape
                self.assertTrue(left >= BORDER and top >= BORDER and right <= w - BORDER and bottom <= h - BORDER,
                                "the label %s leaves the tab's inside" % ((left, top, right, bottom),))
                inside = (slice(BORDER, bottom + 2), slice(BORDER, w - BORDER))
                for state, ink in zip(STATES[1:], inks[1:]):
                    self.assertTrue((ink[inside] == label[inside]).all(), "the label differs in %s" % state)
                score, kind, size = best_reading(cropped(label), page, self.fonts)
                self.assertGreaterEqual(score, SAME_TEXT, "the tab does not read %r (best %s %d: %.2f)" %
                                        (page, kind, size, score))
                styles[word] = (kind, size)
        self.assertEqual(len(set(styles.values())), 1, styles)


if __name__ == "__main__":
    sys.path.insert(0, sys.argv[1])
    DATA_DIR = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
