"""Checks the purchase screen's category tabs against the combat data: each tab the picture
generator draws is labelled with the name the combat data gives its page.

usage: tabs_test.py CONTENTGEN_DIR ATTACK_DATA.ini [unittest options]"""
import re
import sys
import unittest

ATTACK_DATA = None
# The words of the category tabs' pictures, by category.
TAB_WORDS = ["punch", "kick", "move", "z", "yes", "health"]


def page_names(path):
    """{category: page name} from the combat data's note on its categories."""
    with open(path) as f:
        for line in f:
            note = re.match(r";\s*Categories are the purchase screen's pages:\s*(.*)\.\s*$", line)
            if note:
                return {int(n): name for n, name in re.findall(r"(\d+)\s+(\w+)", note.group(1))}
    raise ValueError("%s names no pages" % path)


def names_the_page(label, page):
    """The label is the page's name, or that name in the singular."""
    label = label.lower()
    return label in (page, re.sub(r"e?s$", "", page))


class CategoryTabs(unittest.TestCase):
    def test_each_category_tab_is_labelled_with_its_page_name(self):
        import pics
        pages = page_names(ATTACK_DATA)
        self.assertEqual(sorted(pages), [0, 1, 2, 3, 4])
        for category, page in pages.items():
            label = pics.UPGRADE_BUTTONS[TAB_WORDS[category]][0]
            with self.subTest(category=category, page=page):
                self.assertTrue(names_the_page(label, page), "the tab reads %r" % label)

    def test_the_category_tabs_are_labelled_in_one_font_and_size(self):
        import pics
        styles = {pics.UPGRADE_BUTTONS[w][1:] for w in TAB_WORDS}
        self.assertEqual(len(styles), 1, styles)
        size, kind, label_size = styles.pop()
        for word in TAB_WORDS:
            label = pics.UPGRADE_BUTTONS[word][0]
            with self.subTest(label=label):
                self.assertGreaterEqual(pics.paint.label_font(kind, label, *size, 18).size, label_size)


if __name__ == "__main__":
    sys.path.insert(0, sys.argv[1])
    ATTACK_DATA = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
