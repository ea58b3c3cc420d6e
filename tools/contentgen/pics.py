"""Generates the 2D pictures under pics/: menus, HUD, popups, purchase screen, console, fallbacks.

usage: pics.py --list | --out DIR [--packed]
--packed makes the copies that go only into the archive (they differ visibly from the loose ones).
"""
import math
import sys

import numpy as np
from PIL import Image, ImageDraw

import menulayout
import outfiles
import paint
from paint import array, font, labelled_panel, to_image, with_alpha

LAYOUT = menulayout.load()
MENU_BLUE = (46, 64, 104)
PICTURES = {}
PACKED = {}


def picture(name, table=PICTURES):
    def register(fn):
        table[name] = fn
        return fn
    return register


# --- fallbacks and console ---------------------------------------------------------------------

@picture("pics/default.bmp")
def default_picture():
    y, x = np.mgrid[0:64, 0:64]
    checker = ((x // 8 + y // 8) % 2).astype(bool)
    rgb = np.zeros((64, 64, 3))
    rgb[checker] = (255, 0, 255)
    img = to_image(rgb)
    paint.draw_text(img, (32, 32), "?", font("sans-bold", 40), (255, 255, 255), (0, 0, 0), "mm")
    return img


@picture("pics/conback.bmp")
def console_background():
    n = paint.value_noise(320, 240, 40, 11)
    rgb = paint.vertical_gradient(320, 240, (18, 24, 48), (6, 10, 26)) * (0.75 + 0.5 * n[:, :, None])
    img = to_image(rgb)
    paint.draw_text(img, (312, 232), "Vandrel", font("serif-bold", 22), (70, 90, 140), anchor="rd")
    return img


def title_picture(seed, top, bottom, title, subtitle, accent):
    n = paint.value_noise(800, 600, 100, seed)
    rgb = paint.vertical_gradient(800, 600, top, bottom) * (0.8 + 0.4 * n[:, :, None])
    img = to_image(rgb)
    d = ImageDraw.Draw(img)
    for i in range(0, 800, 40):
        d.line([(i, 600), (400, 330)], fill=tuple(int(c * 0.6) for c in accent), width=1)
    paint.draw_text(img, (400, 230), title, font("serif-bold", 110), accent, (0, 0, 0), "mm", 4)
    paint.draw_text(img, (400, 340), subtitle, font("sans-bold", 30), (230, 230, 230), (0, 0, 0), "mm")
    return img


@picture("pics/titlescreen.png")
def titlescreen():
    return title_picture(21, (10, 10, 30), (90, 20, 20), "VANDREL", "a demo of fists and feet",
                         (255, 200, 60))


@picture("pics/titlescreen.png", PACKED)
def titlescreen_packed():
    return title_picture(22, (10, 40, 10), (10, 10, 60), "VANDREL", "packed copy (the loose one wins)",
                         (120, 255, 120))


@picture("pics/loading.png")
def loading():
    n = paint.value_noise(800, 600, 100, 31)
    rgb = paint.vertical_gradient(800, 600, (20, 20, 20), (50, 50, 70)) * (0.85 + 0.3 * n[:, :, None])
    img = to_image(rgb)
    paint.draw_text(img, (400, 300), "Loading...", font("sans-bold", 60), (255, 255, 255), (0, 0, 0),
                    "mm", 3)
    return img


# --- HUD ---------------------------------------------------------------------------------------

LIFE_W = 48


@picture("pics/life.tga")
def life():
    h = 187
    t = np.linspace(0, 1, h)[:, None, None]
    rgb = np.array([255, 60, 40])[None, None, :] * (1 - t) + np.array([120, 0, 0])[None, None, :] * t
    rgb = np.repeat(rgb, LIFE_W, axis=1)
    x = np.linspace(-1, 1, LIFE_W)[None, :, None]
    rgb = rgb * (1.1 - 0.5 * x * x)
    return with_alpha(rgb)


@picture("pics/bar.tga")
def life_frame():
    # A frame that the life bar shows through: the window is at x 0..LIFE_W, y 0..187.
    w, h = 120, 200
    img = paint.bevel_panel(w, h, (70, 74, 86), 41)
    a = array(img).copy()
    a[4:187, 6:LIFE_W - 4, 3] = 0
    img = Image.fromarray(a, "RGBA")
    d = ImageDraw.Draw(img)
    d.rectangle([5, 3, LIFE_W - 4, 187], outline=(20, 20, 20, 255), width=1)
    paint.draw_text(img, (LIFE_W + 4, 20), "LIFE", font("sans-bold", 18), (255, 220, 200, 255),
                    (0, 0, 0, 255))
    return img


@picture("pics/hud_energy_frame.tga")
def energy_frame():
    # The energy bar is drawn at (8, 30) inside this frame.
    w, h = 40, 170
    img = paint.bevel_panel(w, h, (60, 70, 96), 42)
    a = array(img).copy()
    a[30:158, 8:32, 3] = 0
    img = Image.fromarray(a, "RGBA")
    paint.draw_text(img, (20, 15), "EN", font("sans-bold", 14), (200, 220, 255, 255), (0, 0, 0, 255), "mm")
    return img


@picture("pics/hud_energy_bar.tga")
def energy_bar():
    w, h = 24, 128
    t = np.linspace(0, 1, h)[:, None, None]
    rgb = np.array([120, 220, 255])[None, None, :] * (1 - t) + np.array([20, 60, 200])[None, None, :] * t
    rgb = np.repeat(rgb, w, axis=1)
    return with_alpha(rgb)


@picture("pics/hud_bar_backing.tga")
def bar_backing():
    # Drawn opaque under the life and energy bars, over each bar's full extent (none is larger).
    w, h = LIFE_W, 187
    t = np.linspace(0, 1, h)[:, None, None]
    rgb = np.array([34, 30, 36])[None, None, :] * (1 - t) + np.array([14, 12, 16])[None, None, :] * t
    return with_alpha(np.repeat(rgb, w, axis=1))


@picture("pics/hud_global_hurt.tga")
def global_hurt():
    y, x = np.mgrid[0:128, 0:128]
    r = np.hypot(x - 63.5, y - 63.5) / 90.0
    alpha = np.clip(r, 0, 1) ** 2 * 200
    rgb = np.zeros((128, 128, 3))
    rgb[:, :, 0] = 200
    return with_alpha(rgb, alpha)


def digit(ch):
    img = Image.new("RGBA", (90, 110), (0, 0, 0, 0))
    paint.draw_text(img, (45, 55), ch, font("serif-bold", 100), (255, 210, 60, 255), (90, 20, 0, 255),
                    "mm", 4)
    return img


for _d in "0123456789":
    PICTURES["pics/%s.tga" % _d] = (lambda ch: lambda: digit(ch))(_d)


# --- menu pages and controls -------------------------------------------------------------------

MENU_TITLES = {
    "menu_title_background": "",
    "menu_title_mainmenu": "Main Menu",
    "menu_title_game": "Game",
    "menu_title_settings": "Settings",
    "menu_title_controls": "Controls",
    "menu_title_video": "Video",
    "menu_title_sound": "Audio",
    "menu_title_mouse": "Mouse",
}


def menu_page(seed, title):
    n = paint.value_noise(800, 600, 100, seed)
    rgb = paint.vertical_gradient(800, 600, (30, 36, 70), (8, 10, 24)) * (0.85 + 0.3 * n[:, :, None])
    img = to_image(rgb)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 799, 100], fill=(14, 18, 40))
    d.line([(0, 100), (799, 100)], fill=(255, 190, 60), width=3)
    paint.draw_text(img, (40, 50), "VANDREL", font("serif-bold", 44), (255, 190, 60), (0, 0, 0), "lm", 2)
    if title:
        paint.draw_text(img, (760, 50), title, font("sans-bold", 36), (230, 230, 240), (0, 0, 0), "rm", 2)
    return img


for _i, (_name, _title) in enumerate(MENU_TITLES.items()):
    PICTURES["pics/%s.png" % _name] = (lambda s, t: lambda: menu_page(s, t))(100 + _i, _title)

MENU_BUTTONS = {
    "menu_button_playgame_inactive": "Play Game",
    "menu_button_settings_inactive": "Settings",
    "menu_button_changeaccount_inactive": "Change Account",
    "menu_button_quit_inactive": "Quit Game",
    "menu_button_backtogame_inactive": "Back to Game",
    "menu_button_back_inactive": "Back",
    "menu_button_settings_controls_inactive": "Controls",
    "menu_button_settings_video_inactive": "Video",
    "menu_button_settings_sound_inactive": "Audio",
    "menu_button_settings_mouse_inactive": "Mouse",
    "menu_button_apply_inactive": "Apply Changes",
    "menu_button_defaults_inactive": "Restore Defaults",
    "menu_button_game_continue_inactive": "Continue",
    "menu_button_game_new_inactive": "New",
    "menu_button_game_delete_inactive": "Delete",
    "menu_button_game_stage_inactive": "Stage Select",
}

for _i, (_name, _label) in enumerate(MENU_BUTTONS.items()):
    PICTURES["pics/%s.tga" % _name] = (
        lambda s, t: lambda: labelled_panel(170, 60, MENU_BLUE, t, s, max_size=22, radius=8))(200 + _i, _label)


def field(w, h, seed, colour=(16, 18, 28)):
    img = paint.bevel_panel(w, h, colour, seed, border=2, light=0.5, dark=2.5, noise=0.05)
    return img


# A slider is drawn from its top: the arrows kSliderArrowDrop lower (32 high), the knob
# kSliderKnobDrop lower (24 high), the bar and the value's text box at the top itself. The bar and the
# box leave their first rows clear, so that all the parts stand on the band the arrows cover. The
# bar fills the slider's width between the arrows and their gaps.
SLIDER_ARROW_SIZE = (22, 32)
SLIDER_BAND = (LAYOUT.kSliderArrowDrop, LAYOUT.kSliderArrowDrop + SLIDER_ARROW_SIZE[1])
SLIDER_BAR_WIDTH = LAYOUT.kSliderWidth - 2 * (SLIDER_ARROW_SIZE[0] + LAYOUT.kSliderGap)


def arrow_button(direction):
    w, h = SLIDER_ARROW_SIZE
    img = paint.bevel_panel(w, h, MENU_BLUE, 300 if direction < 0 else 301, border=2)
    d = ImageDraw.Draw(img)
    if direction < 0:
        d.polygon([(15, 8), (15, 24), (6, 16)], fill=(255, 200, 60, 255))
    else:
        d.polygon([(7, 8), (7, 24), (16, 16)], fill=(255, 200, 60, 255))
    return img


def on_slider_band(panel):
    """The panel placed on the slider's band of a picture that starts at the slider's top."""
    img = Image.new("RGBA", (panel.width, SLIDER_BAND[1]), (0, 0, 0, 0))
    img.alpha_composite(panel, (0, SLIDER_BAND[0]))
    return img


@picture("pics/menu_control_sliderbar_leftarrow.tga")
def slider_left():
    return arrow_button(-1)


@picture("pics/menu_control_sliderbar_rightarrow.tga")
def slider_right():
    return arrow_button(1)


@picture("pics/menu_control_sliderbar_bar.tga")
def slider_bar():
    img = field(SLIDER_BAR_WIDTH, SLIDER_BAND[1] - SLIDER_BAND[0], 302)
    d = ImageDraw.Draw(img)
    d.rectangle([10, 14, SLIDER_BAR_WIDTH - 11, 17], fill=(90, 110, 160, 255))
    for x in range(10, SLIDER_BAR_WIDTH - 9, 16):
        d.line([(x, 10), (x, 21)], fill=(70, 80, 120, 255))
    return on_slider_band(img)


@picture("pics/menu_control_sliderbar_slider.tga")
def slider_knob():
    return paint.bevel_panel(12, 24, (255, 190, 60), 303, border=2)


# The value's text starts right of the box by the right arrow's width + kSliderValueX -
# kSliderTextBoxX (12) and kSliderValueY below its top, in "arial" (13 points, 15-pixel lines). The
# box holds the longest value a slider shows: a resolution of four-digit width and height
# ("8888 X 8888", 73 pixels wide).
TEXTBOX_WIDTH = 110


@picture("pics/menu_textbox.tga")
def textbox():
    return on_slider_band(field(TEXTBOX_WIDTH, SLIDER_BAND[1] - SLIDER_BAND[0], 304))


def checkbox(checked):
    img = paint.bevel_panel(32, 32, (200, 200, 210), 305, border=2)
    d = ImageDraw.Draw(img)
    d.rectangle([6, 6, 25, 25], fill=(250, 250, 250, 255), outline=(40, 40, 40, 255))
    if checked:
        d.line([(9, 16), (14, 22), (23, 9)], fill=(20, 140, 20, 255), width=4)
    return img


@picture("pics/menu_control_checkbox_checked.bmp")
def checkbox_checked():
    return checkbox(True)


@picture("pics/menu_control_checkbox_unchecked.bmp")
def checkbox_unchecked():
    return checkbox(False)


# A binding's key name is drawn kBindingNameInset right of its box, in "arial"; the longest name the
# keyboard gives ("Right Windows", 86 pixels) fits, and the box stays clear of the next column. The
# binder takes a slot's clicks on the box's whole width.
@picture("pics/menu_button_controls_inputbox.tga")
def inputbox():
    columns = LAYOUT.kBinderColumnX
    if LAYOUT.kBindingBoxWidth >= columns[1] - columns[0]:
        raise menulayout.LayoutError("a binding box %d wide reaches the next column, %d further on" %
                                     (LAYOUT.kBindingBoxWidth, columns[1] - columns[0]))
    return field(LAYOUT.kBindingBoxWidth, LAYOUT.kBindingBoxHeight, 306)


@picture("pics/menu_press_any_key.png")
def press_any_key():
    return labelled_panel(300, 80, (120, 30, 30), "Press a key...", 307, max_size=30, radius=10)


@picture("pics/menu_savebox.png")
def savebox():
    img = paint.bevel_panel(540, 95, (36, 44, 72), 308, border=3, radius=6)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([8, 8, 531, 86], radius=5, outline=(90, 110, 160, 255), width=1)
    return img


def popup(seed, question, left, right, name_field=False, colour=(40, 48, 80)):
    img = paint.bevel_panel(600, 200, colour, seed, border=4, radius=12)
    paint.draw_text(img, (300, 45), question, font("sans-bold", 30), (255, 255, 255, 255), (0, 0, 0, 255),
                    "mm", 2)
    if name_field:
        ImageDraw.Draw(img).rectangle([168, 82, 432, 112], fill=(12, 14, 22, 255),
                                      outline=(150, 160, 200, 255), width=2)
    # The button zones: x 75..225 and 375..525, y 140..187.
    for x, label, tint in ((75, left, (40, 120, 60)), (375, right, (130, 40, 40))):
        button = labelled_panel(151, 48, tint, label, seed + x, max_size=24, radius=6)
        img.alpha_composite(button, (x, 140))
    return img


@picture("pics/menu_confirm.png")
def confirm():
    return popup(400, "Are you sure?", "Yes", "No")


@picture("pics/menu_enter_name.png")
def enter_name():
    return popup(401, "Enter your name", "OK", "Cancel", name_field=True)


@picture("pics/popup_death.png")
def death():
    return popup(402, "You died", "Restart", "Menu", colour=(80, 20, 20))


# --- purchase screen ---------------------------------------------------------------------------

UPGRADE_STATES = {
    # suffix: (panel colour, border colour, pressed look)
    "_inactive": ((60, 66, 84), None, False),
    "_hovered": ((90, 110, 160), (255, 230, 80), False),
    "_active": ((40, 130, 60), None, True),
    "_active_hovered": ((60, 180, 90), (255, 230, 80), True),
}

# The category tabs in category order: the word in each tab's picture names and the name of its
# page, as the game names them. All six are labelled in one size, the largest at which every name
# fits.
UPGRADE_TABS = dict(zip(LAYOUT.kUpgradeTabWords, LAYOUT.kUpgradePageNames))
TAB_SIZE = (70, 44)
TAB_FONT = "narrow-bold"
TAB_LABEL_SIZE = min(paint.label_font(TAB_FONT, name, *TAB_SIZE, 18).size for name in UPGRADE_TABS.values())

# word: (label, size, font, largest label size)
UPGRADE_BUTTONS = {word: (name, TAB_SIZE, TAB_FONT, TAB_LABEL_SIZE) for word, name in UPGRADE_TABS.items()}
UPGRADE_BUTTONS["purchase"] = ("Purchase", (120, 44), "sans-bold", 18)


def upgrade_button(button, state, seed):
    label, (w, h), kind, label_size = button
    colour, ring, pressed = UPGRADE_STATES[state]
    img = labelled_panel(w, h, colour, label, seed, kind=kind, max_size=label_size, radius=5,
                         text_fill=(255, 255, 180, 255) if pressed else (255, 255, 255, 255))
    d = ImageDraw.Draw(img)
    if ring:
        d.rounded_rectangle([1, 1, w - 2, h - 2], radius=5, outline=ring + (255,), width=2)
    if pressed:
        d.rectangle([4, h - 7, w - 5, h - 5], fill=(255, 255, 180, 255))
    return img


def xp_box(state, seed):
    colour, ring, pressed = UPGRADE_STATES[state]
    img = paint.bevel_panel(200, 60, colour, seed, border=3, radius=5)
    d = ImageDraw.Draw(img)
    # The numbers are drawn from x = 90 on rows 5 and 30; the labels stay left of it.
    paint.draw_text(img, (8, 6), "Unspent", font("sans-bold", 15), (255, 255, 255, 255), (0, 0, 0, 255))
    paint.draw_text(img, (8, 31), "Total", font("sans-bold", 15), (255, 255, 255, 255), (0, 0, 0, 255))
    d.line([(86, 6), (86, 53)], fill=(20, 20, 20, 255), width=1)
    if ring:
        d.rounded_rectangle([1, 1, 198, 58], radius=5, outline=ring + (255,), width=2)
    if pressed:
        d.rectangle([4, 53, 195, 55], fill=(255, 255, 180, 255))
    return img


_seed = 500
for _word, _button in UPGRADE_BUTTONS.items():
    for _state in UPGRADE_STATES:
        PICTURES["pics/upgrade_%s%s.png" % (_word, _state)] = (
            lambda b, s, n: lambda: upgrade_button(b, s, n))(_button, _state, _seed)
        _seed += 1
for _state in UPGRADE_STATES:
    PICTURES["pics/upgrade_xp%s.png" % _state] = (lambda s, n: lambda: xp_box(s, n))(_state, _seed)
    _seed += 1


@picture("pics/upgrade_background.png")
def upgrade_background():
    img = paint.bevel_panel(700, 560, (24, 28, 44), 600, border=4, radius=10)
    d = ImageDraw.Draw(img)
    d.rectangle([75, 60, 690, 62], fill=(255, 190, 60, 255))
    paint.draw_text(img, (690, 32), "Moves", font("serif-bold", 28), (255, 190, 60, 255), (0, 0, 0, 255),
                    "rm")
    return img


def upgrade_strip(label, colour, seed):
    img = paint.bevel_panel(460, 36, colour, seed, border=2, radius=4)
    paint.draw_text(img, (10, 18), label, font("sans-bold", 20), (255, 255, 255, 255), (0, 0, 0, 255), "lm")
    return img


@picture("pics/upgrade_purchased.png")
def upgrade_purchased():
    return upgrade_strip("Owned", (40, 100, 60), 601)


@picture("pics/upgrade_available.png")
def upgrade_available():
    return upgrade_strip("Available", (110, 90, 30), 602)


# The direction pictures' arrows, by the way each points on screen (degrees clockwise from up).
ARROWS = {"u": 0, "ur": 45, "r": 90, "dr": 135, "d": 180, "dl": 225, "l": 270, "ul": 315}
# Along the arrow from the picture's centre: the head's tip and its base, and the shaft's end
# behind the centre; across it, the head's and the shaft's half widths.
ARROW_TIP, ARROW_NECK, ARROW_TAIL = 9.5, 1.5, -9.0
ARROW_HEAD_HALF, ARROW_SHAFT_HALF = 6.0, 1.6
ARROW_SUPERSAMPLE = 8


def arrow_coverage(size, degrees):
    """The share of each pixel an arrow at the centre covers, drawn finer and averaged down."""
    s = ARROW_SUPERSAMPLE
    a = math.radians(degrees)
    along, across = (math.sin(a), -math.cos(a)), (math.cos(a), math.sin(a))

    def pt(u, v):
        return ((size / 2 + u * along[0] + v * across[0]) * s, (size / 2 + u * along[1] + v * across[1]) * s)

    mask = Image.new("L", (size * s, size * s), 0)
    d = ImageDraw.Draw(mask)
    d.polygon([pt(ARROW_TIP, 0), pt(ARROW_NECK, ARROW_HEAD_HALF), pt(ARROW_NECK, -ARROW_HEAD_HALF)], fill=255)
    # The shaft reaches a little into the head so the two join without a seam.
    d.polygon([pt(ARROW_NECK + 1, ARROW_SHAFT_HALF), pt(ARROW_NECK + 1, -ARROW_SHAFT_HALF),
               pt(ARROW_TAIL, -ARROW_SHAFT_HALF), pt(ARROW_TAIL, ARROW_SHAFT_HALF)], fill=255)
    return mask.resize((size, size), Image.BOX)


def keycombo(kind):
    img = paint.bevel_panel(24, 24, (50, 56, 80), 700, border=1, radius=4)
    if kind in ARROWS:
        white = Image.new("RGBA", img.size, (255, 255, 255, 255))
        img = Image.composite(white, img, arrow_coverage(img.width, ARROWS[kind]))
    else:
        colour = (230, 80, 60, 255) if kind == "punch" else (70, 160, 255, 255)
        ImageDraw.Draw(img).ellipse([2, 2, 21, 21], fill=colour)
        paint.draw_text(img, (12, 12), "P" if kind == "punch" else "K", font("sans-bold", 14),
                        (255, 255, 255, 255), anchor="mm")
    return img


for _kind in ["punch", "kick"] + list(ARROWS):
    PICTURES["pics/keycombo_%s_small.tga" % _kind] = (lambda k: lambda: keycombo(k))(_kind)


@picture("pics/OHYEAH.bmp")
def ohyeah():
    img = Image.new("RGB", (24, 24), (200, 20, 120))
    d = ImageDraw.Draw(img)
    star = []
    for i in range(10):
        r = 11 if i % 2 == 0 else 5
        a = math.pi * i / 5
        star.append((12 + r * math.sin(a), 12 - r * math.cos(a)))
    d.polygon(star, fill=(255, 240, 0))
    return img


def main(argv):
    packed = "--packed" in argv
    argv = [a for a in argv if a != "--packed"]
    table = PACKED if packed else PICTURES

    def make(out):
        for path, fn in table.items():
            img = fn()
            pixels = array(img) if isinstance(img, Image.Image) else img
            outfiles.write_picture("%s/%s" % (out, path), pixels)

    return outfiles.run_generator(argv, sorted(table), make)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
