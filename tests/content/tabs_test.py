"""Reads the labels off the purchase screen's category tabs, the pictures the build wrote, and checks
each against the name the game gives the tab's page (src/game/menus/MenuLayout.h): the label is
that name, the same in each of the tab's states, inside the tab, and all six tabs are labelled in
one font and size.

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
        cls.tabs = list(zip(layout.kUpgradeTabWords, layout.kUpgradePageNames))
        cls.fonts = paint.FONT_FILES

    def tab_pictures(self, word):
        pictures = []
        for state in STATES:
            path = os.path.join(DATA_DIR, "pics", "upgrade_%s%s.png" % (word, state))
            self.assertTrue(os.path.isfile(path), path)
            pictures.append(np.asarray(Image.open(path).convert("RGBA")))
        return pictures

    def test_each_tab_shows_its_page_name_in_every_state_in_one_font_and_size(self):
        self.assertEqual(len(self.tabs), 6)
        styles = {}
        for word, page in self.tabs:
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
