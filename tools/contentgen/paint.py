"""Drawing helpers shared by the picture generators (PIL and numpy, fixed seeds)."""
import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_FILES = {
    "sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "sans-bold": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "mono": "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "serif-bold": "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "narrow-bold": "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf",
}

_fonts = {}


def font(kind, size):
    key = (kind, size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONT_FILES[kind], size)
    return _fonts[key]


def rng(seed):
    return np.random.RandomState(seed)


def _interpolation(n, cells):
    """n x cells matrix of smoothstep weights that interpolate a periodic row of cells."""
    pos = np.arange(n) * cells / n
    i0 = np.floor(pos).astype(int)
    f = pos - i0
    f = f * f * (3 - 2 * f)
    w = np.zeros((n, cells))
    w[np.arange(n), i0 % cells] += 1 - f
    w[np.arange(n), (i0 + 1) % cells] += f
    return w


def value_noise(w, h, cell, seed, octaves=3):
    """Smooth noise in 0..1 that tiles seamlessly over w x h (cell must divide w and h)."""
    r = rng(seed)
    total = np.zeros((h, w))
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        gw, gh = max(1, w // cell), max(1, h // cell)
        grid = r.rand(gh, gw)
        total += amp * (_interpolation(h, gh) @ grid @ _interpolation(w, gw).T)
        norm += amp
        amp *= 0.5
        cell = max(1, cell // 2)
    return total / norm


def vertical_gradient(w, h, top, bottom):
    t = np.linspace(0.0, 1.0, h)[:, None, None]
    top = np.asarray(top, float)[None, None, :]
    bottom = np.asarray(bottom, float)[None, None, :]
    return np.repeat(top + (bottom - top) * t, w, axis=1)


def to_image(array):
    a = np.clip(np.rint(array), 0, 255).astype(np.uint8)
    return Image.fromarray(a, "RGBA" if a.shape[2] == 4 else "RGB")


def with_alpha(rgb, alpha=255):
    rgb = np.asarray(rgb, float)
    if np.isscalar(alpha):
        alpha = np.full(rgb.shape[:2], float(alpha))
    return np.concatenate([rgb, np.asarray(alpha, float)[:, :, None]], axis=2)


def text_size(draw, text, fnt):
    box = draw.textbbox((0, 0), text, font=fnt)
    return box[2] - box[0], box[3] - box[1], box


def draw_text(img, xy, text, fnt, fill, outline=None, anchor="la", width=2):
    d = ImageDraw.Draw(img)
    d.text(xy, text, font=fnt, fill=fill, anchor=anchor,
           stroke_width=width if outline else 0, stroke_fill=outline)


def fit_font(kind, text, max_w, max_h, start):
    """The largest size up to start at which text fits max_w x max_h."""
    probe = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    size = start
    while size > 6:
        w, h, _ = text_size(probe, text, font(kind, size))
        if w <= max_w and h <= max_h:
            break
        size -= 1
    return font(kind, size)


def bevel_panel(w, h, colour, seed, border=3, light=1.35, dark=0.55, noise=0.12, radius=0):
    """An opaque bevelled panel with a little texture, as an RGBA image."""
    base = np.asarray(colour, float)
    n = value_noise(w, h, 8, seed, 2)
    shade = 1.0 + noise * (n - 0.5) * 2
    shade *= np.linspace(1.12, 0.88, h)[:, None]
    rgb = base[None, None, :] * shade[:, :, None]
    img = to_image(with_alpha(rgb))
    d = ImageDraw.Draw(img)
    hi = tuple(int(min(255, c * light)) for c in base) + (255,)
    lo = tuple(int(c * dark) for c in base) + (255,)
    for i in range(border):
        d.line([(i, h - 1 - i), (i, i), (w - 1 - i, i)], fill=hi)
        d.line([(i, h - 1 - i), (w - 1 - i, h - 1 - i), (w - 1 - i, i)], fill=lo)
    if radius:
        mask = Image.new("L", (w, h), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, w - 1, h - 1], radius=radius, fill=255)
        img.putalpha(mask)
    return img


def label_font(kind, label, w, h, max_size, border=3):
    """The largest font up to max_size at which label fits inside the border of a w x h panel."""
    return fit_font(kind, label, w - 2 * border - 8, h - 2 * border - 6, max_size)


def labelled_panel(w, h, colour, label, seed, kind="sans-bold", text_fill=(255, 255, 255, 255),
                   outline=(0, 0, 0, 255), max_size=None, radius=0, border=3):
    img = bevel_panel(w, h, colour, seed, border=border, radius=radius)
    fnt = label_font(kind, label, w, h, max_size or h // 2, border)
    draw_text(img, (w / 2, h / 2), label, fnt, text_fill, outline, anchor="mm", width=1)
    return img


def array(img):
    return np.asarray(img.convert("RGBA"))
