#!/usr/bin/python3
"""Draws the Carrowvane Tray artwork into resources/images/.

Every picture is drawn at SS times its final size and reduced with an area
filter, which gives clean anti-aliased edges without a vector toolkit. The
logos and the "Aa"/"ab" glyphs use the bundled Poppins fonts, so run
resources/tools/fetch-poppins.sh first on a fresh checkout.

Usage: /usr/bin/python3 resources/tools/generate-artwork.py [OUTPUT_DIR [ICON_DIR]]
(defaults: resources/images/ and resources/linux/icons/, the desktop icons in
the hicolor theme's layout).
Needs Debian's python3-pil.
"""

import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

SS = 8  # supersampling factor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FONTS = os.path.join(ROOT, "fonts")

# The console's dark palette and a few derived tones.
WINDOW = "#202225"
LIST = "#292b2f"
SELECTION = "#c0cdda"
GREEN = "#3ba55d"
GREEN_LIGHT = "#45bf6c"
GREEN_DARK = "#2b8049"
BADGE = "#ff5341"
INFO_BLUE = "#4f8fd9"
AMBER = "#faa61a"
GLYPH = "#e3e5e8"      # monochrome toolbar and caption glyphs
WHITE = "#ffffff"
DISABLED_BG = "#8e9297"  # the "Sign In" button while it is busy


def rgba(colour, alpha=255):
    colour = colour.lstrip("#")
    return (int(colour[0:2], 16), int(colour[2:4], 16), int(colour[4:6], 16), alpha)


class Canvas:
    """An RGBA drawing surface addressed in final-size pixel units."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.image = Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def s(v):
        return v * SS

    def pt(self, p):
        return (p[0] * SS, p[1] * SS)

    def ellipse(self, cx, cy, rx, ry=None, fill=WHITE):
        ry = rx if ry is None else ry
        self.draw.ellipse([self.s(cx - rx), self.s(cy - ry), self.s(cx + rx) - 1, self.s(cy + ry) - 1],
                          fill=rgba(fill) if isinstance(fill, str) else fill)

    def circle(self, cx, cy, r, fill=WHITE):
        self.ellipse(cx, cy, r, r, fill)

    def rect(self, x0, y0, x1, y1, radius=0, fill=WHITE):
        box = [self.s(x0), self.s(y0), self.s(x1) - 1, self.s(y1) - 1]
        fill = rgba(fill) if isinstance(fill, str) else fill
        if radius > 0:
            self.draw.rounded_rectangle(box, radius=self.s(radius), fill=fill)
        else:
            self.draw.rectangle(box, fill=fill)

    def polygon(self, points, fill=WHITE):
        self.draw.polygon([self.pt(p) for p in points], fill=rgba(fill) if isinstance(fill, str) else fill)

    def stroke(self, points, width, fill=WHITE, closed=False):
        """A polyline with round caps and round joins."""
        fill = rgba(fill) if isinstance(fill, str) else fill
        pts = list(points) + ([points[0]] if closed else [])
        half = width / 2.0
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            dx, dy = x1 - x0, y1 - y0
            length = math.hypot(dx, dy)
            if length == 0:
                continue
            nx, ny = -dy / length * half, dx / length * half
            self.draw.polygon([self.pt((x0 + nx, y0 + ny)), self.pt((x1 + nx, y1 + ny)),
                               self.pt((x1 - nx, y1 - ny)), self.pt((x0 - nx, y0 - ny))], fill=fill)
        for x, y in pts:
            self.circle(x, y, half, fill)

    def arc(self, cx, cy, r, start_deg, end_deg, width, fill=WHITE, steps=None):
        """A round-capped arc; angles in degrees, clockwise from 3 o'clock."""
        steps = steps or max(8, int(abs(end_deg - start_deg) / 2))
        pts = []
        for i in range(steps + 1):
            a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.stroke(pts, width, fill)

    def text(self, x, y, string, font_file, size, fill=WHITE, anchor="ls"):
        font = ImageFont.truetype(os.path.join(FONTS, font_file), int(round(size * SS)))
        self.draw.text(self.pt((x, y)), string, font=font, fill=rgba(fill), anchor=anchor)

    def cut(self, mask_canvas):
        """Makes every pixel that is opaque in mask_canvas transparent here."""
        hole = ImageChops.invert(mask_canvas.image.getchannel("A"))
        self.image.putalpha(ImageChops.multiply(self.image.getchannel("A"), hole))

    def result(self):
        # Reduce in premultiplied form so that transparent pixels lend no colour.
        return self.image.convert("RGBa").reduce(SS).convert("RGBA")


def text_width(string, font_file, size):
    font = ImageFont.truetype(os.path.join(FONTS, font_file), int(round(size * SS)))
    left, _, right, _ = font.getbbox(string, anchor="ls")
    return (right - left) / SS, left / SS


# ---------------------------------------------------------------------------
# Product mark: a weather vane's arrow swinging inside an open "C".

def draw_vane(c, ox, oy, size, fg=WHITE, hub=GREEN_DARK):
    """Draws the white vane mark into the square (ox, oy, size) of canvas c."""
    k = size / 100.0

    def P(x, y):
        return (ox + x * k, oy + y * k)

    # The "C": an open ring, the opening towards the upper right where the arrow points.
    cx, cy = P(50, 50)
    c.arc(cx, cy, 34 * k, -15, 255, 9 * k, fg)
    # The arrow: the vane's pointer leaves the ring through its opening.
    angle = math.radians(-40)
    ux, uy = math.cos(angle), math.sin(angle)   # along the arrow (up and right)
    vx, vy = -uy, ux                            # across it

    def A(along, across=0.0):
        return P(50 + along * ux + across * vx, 50 + along * uy + across * vy)

    c.stroke([A(-19), A(23)], 7 * k, fg)
    c.polygon([A(45), A(19, 13), A(25), A(19, -13)], fg)
    # Fletching: two fins swept back from the shaft, rounded a little at the corners.
    for side in (1, -1):
        fin = [A(-7, 0), A(-13, 8.5 * side), A(-22, 8.5 * side), A(-17, 0)]
        c.polygon(fin, fg)
        c.stroke(fin, 2 * k, fg, closed=True)
    # The pivot the vane turns on.
    c.circle(*P(50, 50), 8 * k, fg)
    c.circle(*P(50, 50), 3.6 * k, hub)


def draw_tile(c, ox, oy, size, light=GREEN_LIGHT, dark=GREEN_DARK):
    """The mark's rounded green tile, shaded gently from top to bottom."""
    n = int(round(size * SS))
    top, bottom = rgba(light), rgba(dark)
    column = Image.new("RGBA", (1, n))
    column.putdata([tuple(int(round(top[i] + (bottom[i] - top[i]) * y / (n - 1))) for i in range(4))
                    for y in range(n)])
    shade = column.resize((n, n), Image.NEAREST)
    mask = Canvas(int(math.ceil(size)), int(math.ceil(size)))
    mask.rect(0, 0, size, size, radius=size * 0.22, fill=WHITE)
    shade.putalpha(mask.image.getchannel("A").crop((0, 0, n, n)))
    c.image.alpha_composite(shade, (int(round(ox * SS)), int(round(oy * SS))))


def draw_mark(c, ox, oy, size):
    m = size * 0.03
    draw_tile(c, ox + m, oy + m, size - 2 * m)
    draw_vane(c, ox + size * 0.07, oy + size * 0.07, size * 0.86, WHITE, GREEN)


def draw_mark_toned(c, ox, oy, size, light, dark, hub):
    m = size * 0.03
    draw_tile(c, ox + m, oy + m, size - 2 * m, light, dark)
    draw_vane(c, ox + size * 0.07, oy + size * 0.07, size * 0.86, WHITE, hub)


def product_icon(size=236):
    c = Canvas(size, size)
    draw_mark(c, 0, 0, size)
    return c.result()


def logo(text_colour):
    w, h = 344, 80
    c = Canvas(w, h)
    draw_mark(c, 8, 8, 64)
    font = "Poppins-SemiBold.ttf"
    size = 40
    width, left = text_width("Carrowvane", font, size)
    avail = w - 86 - 8
    if width > avail:
        size *= avail / width
        width, left = text_width("Carrowvane", font, size)
    c.text(86 - left, 54, "Carrowvane", font, size, text_colour)
    return c.result()


# ---------------------------------------------------------------------------
# The desktop's icon: the same mark in the hicolor theme, as PNGs and as SVG.

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


class SvgCanvas:
    """Records the drawing calls draw_vane makes as SVG elements, in the same units."""

    def __init__(self):
        self.elements = []

    @staticmethod
    def n(v):
        return ("%.3f" % v).rstrip("0").rstrip(".")

    def points(self, pts):
        return " ".join("%s,%s" % (self.n(x), self.n(y)) for x, y in pts)

    def circle(self, cx, cy, r, fill=WHITE):
        self.elements.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>'
                             % (self.n(cx), self.n(cy), self.n(r), fill))

    def polygon(self, points, fill=WHITE):
        self.elements.append('<polygon points="%s" fill="%s"/>' % (self.points(points), fill))

    def stroke(self, points, width, fill=WHITE, closed=False):
        tag = "polygon" if closed else "polyline"
        self.elements.append('<%s points="%s" fill="none" stroke="%s" stroke-width="%s" '
                             'stroke-linecap="round" stroke-linejoin="round"/>'
                             % (tag, self.points(points), fill, self.n(width)))

    def arc(self, cx, cy, r, start_deg, end_deg, width, fill=WHITE):
        a0, a1 = math.radians(start_deg), math.radians(end_deg)
        x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
        x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
        large = 1 if abs(end_deg - start_deg) > 180 else 0
        sweep = 1 if end_deg > start_deg else 0
        self.elements.append('<path d="M%s %s A%s %s 0 %d %d %s %s" fill="none" stroke="%s" '
                             'stroke-width="%s" stroke-linecap="round"/>'
                             % (self.n(x0), self.n(y0), self.n(r), self.n(r), large, sweep,
                                self.n(x1), self.n(y1), fill, self.n(width)))


def icon_svg(size=256):
    """The product mark as a scalable icon: the tile and vane of product_icon()."""
    c = SvgCanvas()
    m = size * 0.03
    tile = size - 2 * m
    draw_vane(c, size * 0.07, size * 0.07, size * 0.86, WHITE, GREEN)
    n = SvgCanvas.n
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<defs><linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>\n'
            '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="url(#tile)"/>\n'
            '%s\n</svg>\n'
            % (size, size, size, size, GREEN_LIGHT, GREEN_DARK, n(m), n(m), n(tile), n(tile),
               n(tile * 0.22), "\n".join(c.elements)))


def write_icons(icon_dir, app_id="cloud.carrowvane.Tray"):
    for size in ICON_SIZES:
        folder = os.path.join(icon_dir, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        product_icon(size).save(os.path.join(folder, app_id + ".png"), optimize=True)
    folder = os.path.join(icon_dir, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, app_id + ".svg"), "w", encoding="utf-8") as f:
        f.write(icon_svg())


# ---------------------------------------------------------------------------
# The tray icon by state: the mark with a badge in its lower right corner. Each
# state's badge has a shape of its own (a bar, a tick, three dots, a warning
# triangle), so the states differ without colour. Drawn natively at each size
# a tray asks for, and at twice those for 2x screens.

TRAY_LOOKS = ("signed-out", "signed-in", "connecting", "attention")
TRAY_SIZES = (16, 22, 24, 32, 44, 48, 64, 128)
GREY_LIGHT = "#9aa0a6"
GREY_DARK = "#6b7076"


def tray_icon(look, size):
    c = Canvas(size, size)
    if look == "signed-out":
        draw_mark_toned(c, 0, 0, size, GREY_LIGHT, GREY_DARK, GREY_DARK)
    else:
        draw_mark(c, 0, 0, size)
    # The badge: a little over half the icon at the smallest sizes, where it must still read.
    b = size * (0.56 if size <= 24 else 0.5)
    gap = max(1.0, size / 16.0)
    x0, y0 = size - b, size - b
    cx, cy, r = x0 + b / 2, y0 + b / 2, b / 2
    hole = Canvas(size, size)
    if look == "attention":
        tri = [(cx, y0 - gap * 0.6), (size + gap * 0.4, size + gap * 0.2), (x0 - gap * 0.4, size + gap * 0.2)]
        hole.polygon(tri, WHITE)
        hole.stroke(tri, 2 * gap, WHITE, closed=True)
    else:
        hole.circle(cx, cy, r + gap, WHITE)
    c.cut(hole)
    w = max(1.2, b * 0.16)   # the width of a badge's strokes
    if look == "signed-out":
        c.circle(cx, cy, r, GREY_DARK)
        c.stroke([(cx - r * 0.5, cy), (cx + r * 0.5, cy)], w, WHITE)
    elif look == "signed-in":
        c.circle(cx, cy, r, GREEN_DARK)
        c.stroke([(cx - r * 0.5, cy + r * 0.02), (cx - r * 0.12, cy + r * 0.4), (cx + r * 0.52, cy - r * 0.38)],
                 w, WHITE)
    elif look == "connecting":
        c.circle(cx, cy, r, INFO_BLUE)
        for dx in (-0.5, 0.0, 0.5):
            c.circle(cx + r * dx, cy, max(0.75, r * 0.15), WHITE)
    else:
        k = max(0.5, gap * 0.5)   # corner rounding
        m = max(1.0, size * 0.03)   # the corners stay clear of the icon's own corner
        top, right, left = (cx, y0 + k), (size - k - m, size - k), (x0 + k + m, size - k)
        c.polygon([top, right, left], AMBER)
        c.stroke([top, right, left], 2 * k, AMBER, closed=True)
        c.stroke([(cx, y0 + b * 0.36), (cx, y0 + b * 0.66)], w, WINDOW)
        c.circle(cx, y0 + b * 0.83, w * 0.55, WINDOW)
    return c.result()


def write_tray_icons(out):
    folder = os.path.join(out, "tray")
    os.makedirs(folder, exist_ok=True)
    for look in TRAY_LOOKS:
        for size in TRAY_SIZES:
            tray_icon(look, size).save(os.path.join(folder, "%s-%d.png" % (look, size)), optimize=True)


# ---------------------------------------------------------------------------
# Dialog symbols

def error_icon():
    c = Canvas(65, 65)
    c.circle(32.5, 32.5, 31.5, BADGE)
    d = 11.5
    c.stroke([(32.5 - d, 32.5 - d), (32.5 + d, 32.5 + d)], 7, WHITE)
    c.stroke([(32.5 + d, 32.5 - d), (32.5 - d, 32.5 + d)], 7, WHITE)
    return c.result()


def info_icon():
    c = Canvas(67, 67)
    c.circle(33.5, 33.5, 32.5, INFO_BLUE)
    c.circle(33.5, 18.5, 4.6, WHITE)
    c.stroke([(33.5, 30), (33.5, 49)], 8, WHITE)
    return c.result()


def warning_icon():
    c = Canvas(74, 64)
    r = 6.0  # corner rounding
    top, left, right = (37, 1 + r * 1.15), (1 + r, 63 - r), (73 - r, 63 - r)
    c.polygon([top, right, left], AMBER)
    c.stroke([top, right, left], 2 * r, AMBER, closed=True)
    c.stroke([(37, 22), (37, 41)], 7.5, WINDOW)
    c.circle(37, 51.5, 4.3, WINDOW)
    return c.result()


def lock_icon():
    c = Canvas(68, 68)
    # Shackle
    c.arc(34, 25, 14.5, 180, 360, 7.5, GLYPH)
    c.stroke([(19.5, 25), (19.5, 33)], 7.5, GLYPH)
    c.stroke([(48.5, 25), (48.5, 33)], 7.5, GLYPH)
    # Body
    c.rect(10, 30, 58, 66, radius=7, fill=GLYPH)
    hole = Canvas(68, 68)
    hole.circle(34, 44.5, 5.5, WHITE)
    hole.stroke([(34, 46), (34, 55)], 5, WHITE)
    c.cut(hole)
    return c.result()


# ---------------------------------------------------------------------------
# Console glyphs

def add_icon():
    c = Canvas(24, 24)
    c.stroke([(12, 4.5), (12, 19.5)], 3, WHITE)
    c.stroke([(4.5, 12), (19.5, 12)], 3, WHITE)
    return c.result()


def robot_icon():
    c = Canvas(24, 18)
    c.circle(12, 1.9, 1.7, GLYPH)                      # antenna tip
    c.stroke([(12, 2), (12, 5)], 1.5, GLYPH)           # antenna
    c.rect(0.5, 8, 3, 14, radius=1, fill=GLYPH)        # ears
    c.rect(21, 8, 23.5, 14, radius=1, fill=GLYPH)
    c.rect(3, 4.5, 21, 17.5, radius=3.5, fill=GLYPH)   # head
    face = Canvas(24, 18)
    face.circle(8.5, 10, 2.1, WHITE)
    face.circle(15.5, 10, 2.1, WHITE)
    face.stroke([(9.5, 14.3), (14.5, 14.3)], 1.3, WHITE)
    c.cut(face)
    return c.result()


def search_icon():
    c = Canvas(20, 20)
    c.arc(8.2, 8.2, 5.6, 0, 360, 2.1, SELECTION, steps=120)
    c.stroke([(12.4, 12.4), (17.3, 17.3)], 2.6, SELECTION)
    return c.result()


def match_icon():
    c = Canvas(33, 33)
    font = "Poppins-Bold.ttf"
    size = 22
    width, left = text_width("ab", font, size)
    c.text(16.5 - width / 2 - left, 20.3, "ab", font, size, WHITE)
    # A bracket under the word: whole-word match.
    c.stroke([(3.5, 23), (3.5, 28), (29.5, 28), (29.5, 23)], 2.6, WHITE)
    return c.result()


def case_icon():
    c = Canvas(33, 33)
    font = "Poppins-Bold.ttf"
    size = 22
    width, left = text_width("Aa", font, size)
    c.text(16.5 - width / 2 - left, 24.3, "Aa", font, size, WHITE)
    return c.result()


def trash_icon():
    c = Canvas(17, 21)
    c.rect(5.5, 0.5, 11.5, 4.5, radius=1.5, fill=GLYPH)   # handle
    hole = Canvas(17, 21)
    hole.rect(7.3, 2, 9.7, 4.5, fill=WHITE)
    c.cut(hole)
    c.rect(0.5, 3.5, 16.5, 6, radius=1.2, fill=GLYPH)     # lid
    c.polygon([(2, 7.2), (15, 7.2), (13.9, 19.4), (3.1, 19.4)], GLYPH)  # can
    c.rect(3.1, 17.5, 13.9, 20.5, radius=1.5, fill=GLYPH)
    grooves = Canvas(17, 21)
    for x0, x1 in ((5.4, 5.8), (8.5, 8.5), (11.6, 11.2)):
        grooves.stroke([(x0, 9.8), (x1, 17.3)], 1.3, WHITE)
    c.cut(grooves)
    return c.result()


def robot_offline():
    w, h = 144, 242
    c = Canvas(w, h)
    light, mid, dark, face = "#b9bbbe", "#8e9297", "#72767d", LIST
    shade = "#a2a5a9"
    # Antenna with its lamp out.
    c.stroke([(72, 14), (72, 32)], 5, mid)
    c.circle(72, 12, 8, dark)
    c.circle(72, 12, 4.5, "#5d6269")
    # Ears, head, face plate.
    c.rect(20, 48, 32, 76, radius=5, fill=mid)
    c.rect(112, 48, 124, 76, radius=5, fill=mid)
    c.rect(28, 30, 116, 94, radius=18, fill=light)
    c.rect(38, 42, 106, 82, radius=13, fill=face)
    # Eyes shut: the robot is switched off.
    c.arc(56, 58, 8, 20, 160, 4, dark)
    c.arc(88, 58, 8, 20, 160, 4, dark)
    c.stroke([(66, 73), (78, 73)], 3.5, dark)
    # Neck and body.
    c.rect(60, 93, 84, 106, fill=mid)
    c.rect(24, 104, 120, 190, radius=20, fill=light)
    c.rect(24, 150, 120, 190, radius=20, fill=shade)     # a darker hem at the bottom
    c.rect(24, 150, 120, 174, fill=light)
    c.rect(42, 118, 102, 164, radius=9, fill=face)
    c.circle(57, 133, 6, BADGE)                         # status lamp: offline
    c.stroke([(70, 130), (90, 130)], 4, dark)
    c.stroke([(70, 141), (86, 141)], 4, dark)
    c.stroke([(52, 152), (90, 152)], 4, dark)
    # Arms hanging down.
    c.rect(6, 110, 22, 166, radius=8, fill=mid)
    c.rect(122, 110, 138, 166, radius=8, fill=mid)
    c.circle(14, 172, 9, light)
    c.circle(130, 172, 9, light)
    # Legs and feet.
    c.rect(44, 188, 64, 226, fill=mid)
    c.rect(80, 188, 100, 226, fill=mid)
    c.rect(34, 222, 68, 240, radius=8, fill=light)
    c.rect(76, 222, 110, 240, radius=8, fill=light)
    return c.result()


# ---------------------------------------------------------------------------
# Caption buttons: light glyphs on transparent, sized for a 24 px slot.

def minimize_icon():
    c = Canvas(24, 24)
    c.stroke([(6, 12), (18, 12)], 2, GLYPH)
    return c.result()


def maximize_icon():
    c = Canvas(24, 24)
    c.rect(5.5, 5.5, 18.5, 18.5, radius=2.5, fill=GLYPH)
    inner = Canvas(24, 24)
    inner.rect(7.5, 7.5, 16.5, 16.5, radius=1, fill=WHITE)
    c.cut(inner)
    return c.result()


def close_icon():
    c = Canvas(24, 24)
    c.stroke([(6.5, 6.5), (17.5, 17.5)], 2, GLYPH)
    c.stroke([(17.5, 6.5), (6.5, 17.5)], 2, GLYPH)
    return c.result()


# ---------------------------------------------------------------------------
# Busy spinner: a comet-tailed arc, one turn per second, looping forever.

def loading_gif(path, frames=30, delay_ms=40):
    size, radius, width = 24, 8.5, 2.8
    levels = 32
    # GIF has one-bit transparency, so soft edges are blended onto the busy
    # "Sign In" button's own background, where the animation is shown.
    matte, ink = rgba(DISABLED_BG), rgba(WHITE)
    palette = list(matte[:3])
    for i in range(1, levels + 1):
        palette += [int(round(matte[j] + (ink[j] - matte[j]) * i / levels)) for j in range(3)]
    palette += [0, 0, 0] * (256 - levels - 1)

    # A short comet: a solid head and a tail that fades out. Only the arc itself
    # is drawn, so the turning shape survives the greyed look Qt gives the
    # icon of a disabled button.
    sweep, pieces = 170.0, 48
    images = []
    for f in range(frames):
        head = -90 + 360.0 * f / frames
        alpha = Image.new("L", (size * SS, size * SS), 0)
        # Overlapping pieces keep the stronger value.
        for i in range(pieces):
            a0 = head - sweep + sweep * i / pieces
            a1 = head - sweep + sweep * (i + 1) / pieces
            strength = int(round(255 * min(1.0, 1.6 * (i + 1) / pieces) ** 1.4))
            piece = Canvas(size, size)
            piece.arc(12, 12, radius, a0, a1, width, steps=4)
            alpha = ImageChops.lighter(alpha, piece.image.getchannel("A").point(
                lambda v, s=strength: v * s // 255))
        small = alpha.reduce(SS)
        index = small.point(lambda v: 0 if v < 40 else 1 + min(levels - 1, v * levels // 256))
        frame = index.convert("P")
        frame.putpalette(palette)
        images.append(frame)
    images[0].save(path, save_all=True, append_images=images[1:], duration=delay_ms, loop=0,
                   transparency=0, disposal=2, optimize=False)


# ---------------------------------------------------------------------------

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "images")
    icons = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "linux", "icons")
    os.makedirs(out, exist_ok=True)
    pngs = {
        "carrowvane.png": product_icon,
        # The title bar shows the mark at 32 px: drawn for it at twice that,
        # so the start does not decode (and scale) the large one.
        "carrowvane-title.png": lambda: product_icon(64),
        "carrowvane-logo-alt.png": lambda: logo(WHITE),
        "carrowvane-logo.png": lambda: logo(WINDOW),
        "error.png": error_icon,
        "info.png": info_icon,
        "warning.png": warning_icon,
        "lock.png": lock_icon,
        "add_icon_24x24.png": add_icon,
        "robot_icon.png": robot_icon,
        "search_icon.png": search_icon,
        "match.png": match_icon,
        "case.png": case_icon,
        "trash_icon.png": trash_icon,
        "robot_offline.png": robot_offline,
        "minimize_icon_24x24.png": minimize_icon,
        "maximize_icon_24x24.png": maximize_icon,
        "close_icon_24x24.png": close_icon,
    }
    for name, make in pngs.items():
        make().save(os.path.join(out, name), optimize=True)
    loading_gif(os.path.join(out, "loading.gif"))
    write_tray_icons(out)
    write_icons(icons)
    print("artwork written to", out, "and", icons)


if __name__ == "__main__":
    main()
