#!/usr/bin/env python3
"""Draws Tolvaren's bitmaps, icons and cursor and writes them next to this script.

Run by hand after changing a picture (python3 res/images/draw_images.py); the
outputs are committed. Standard library only: the BMP, ICO and CUR bytes are
written here.

The pictures of the masked strips (toolbar, address bar, tree, value list) are
drawn from simple shapes on a 16 x 16 design grid. A shape is a test "is this
point inside?" in grid units; it is filled by sampling pixel centres, so the same
picture comes out at scale 1 (16 pixels) and scale 2 (32 pixels), with outlines
of one pixel at either scale. Details too small for shapes (letters, the gear, the
cross and scissors at 16 pixels, the hand) are drawn pixel by pixel from rows of
characters. Pixels left empty become the mask colour. The icons with an alpha
channel are sampled several times per pixel for smooth edges.

Outputs: toolbar16/32.bmp and address16/32.bmp (24-bit), tree.bmp and
overlays.bmp (4-bit, the standard sixteen colours), values.bmp (24-bit), all with
magenta as the mask colour; tolvaren.ico (48, 32, 16) and clock.ico (32, 16),
32-bit with alpha; hand.cur (32 x 32, 32-bit, hot spot at the fingertip);
envelope_small.bmp (9 x 6, 24-bit, no mask).
"""

import math
import os
import struct
import sys

OUT_DIR = os.path.dirname(os.path.abspath(__file__))

# The colour that the image lists treat as transparent.
MASK = (255, 0, 255)

# ---- colours ------------------------------------------------------------------
# Light grey (192, 192, 192) is kept out of the toolbar and address bar strips, so
# that they stay right should a loader mask that colour instead of magenta.
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
INK = (40, 40, 48)
GREY_D = (96, 96, 104)
GREY = (150, 150, 158)
GREY_L = (214, 214, 220)
PAPER = (252, 252, 250)
LINE = (150, 160, 175)
BLUE_D = (20, 52, 128)
BLUE = (56, 118, 214)
BLUE_L = (150, 195, 245)
GREEN_D = (14, 100, 30)
GREEN = (52, 176, 64)
RED_D = (140, 12, 12)
RED = (222, 44, 40)
TXT_RED = (176, 28, 28)
GOLD_D = (150, 98, 0)
GOLD = (240, 190, 44)
FOLD_D = (160, 112, 10)
FOLD = (255, 214, 92)
FOLD_L = (255, 236, 160)
FOLB_D = (24, 64, 150)
FOLB = (92, 150, 232)
FOLB_L = (170, 205, 250)
SKIN = (250, 206, 160)
SKIN_D = (150, 96, 50)
BROWN_D = (104, 62, 22)
BROWN = (186, 134, 72)
ORANGE = (246, 146, 30)


# ---- shapes: point tests in grid units ------------------------------------------

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def poly(*points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y):
                if x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    result = not result
        return result
    return inside


def seg(xa, ya, xb, yb, r):
    """A stroke of half-width r between two points (round ends)."""
    dx, dy = xb - xa, yb - ya
    length2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
        px, py = xa + t * dx - x, ya + t * dy - y
        return px * px + py * py <= r * r + 1e-9
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, *cut):
    return lambda x, y: a(x, y) and not any(c(x, y) for c in cut)


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def ring(cx, cy, r_out, r_in):
    return minus(ellipse(cx, cy, r_out), ellipse(cx, cy, r_in))


def eroded(shape, e):
    """The shape shrunk by about e: points whose neighbours at distance e are all inside."""
    steps = [(e * math.cos(i * math.pi / 6), e * math.sin(i * math.pi / 6)) for i in range(12)]
    return lambda x, y: shape(x, y) and all(shape(x + dx, y + dy) for dx, dy in steps)


def mirrored(shape, width=16):
    return lambda x, y: shape(width - x, y)


# ---- pixel fonts ----------------------------------------------------------------

# Glyphs share a top line: lower-case letters start with blank rows.
FONT_SMALL = {
    'a': ["##.", "..#", ".##", "#.#", ".##"],
    'b': ["#..", "##.", "#.#", "#.#", "##."],
    '0': ["###", "#.#", "#.#", "#.#", "###"],
    '1': [".#.", "##.", ".#.", ".#.", "###"],
}

FONT_BIG = {
    '?': [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
}

FONT_BOLD = {
    'a': [".......", ".......", ".......", ".#####.", "##...##", ".....##", ".######",
          "##...##", "##..###", ".###.##"],
    'b': ["##.....", "##.....", "##.....", "##.###.", "###..##", "##...##", "##...##",
          "##...##", "###..##", "##.###."],
    'n': ["##.####.", "########", "###...##", "##....##", "##....##", "##....##", "##....##",
          "##....##", "##....##"],
    'q': [".####.##", "########", "##...###", "##....##", "##....##", "##....##", "##...###",
          "########", ".####.##", "......##", "......##", "......##"],
}

QUESTION_ART = ["..####..", ".######.", "##....##", "##....##", "......##", ".....##.", "....##..",
                "...##...", "...##...", "........", "...##...", "...##..."]

PERCENT_ART = [".###......#", "##.##....##", "#...#...##.", "##.##..##..", ".###..##...",
               ".....##....", "....##.....", "...##..###.", "..##..##.##", ".##...#...#",
               "##....##.##", "#......###."]

GEAR_ART = ["......kkk......", "......kgk......", "..kk.kkgkk.kk..", "..kgkkgggkkgk..",
            "..kkgggggggkk..", "...kggkkkggk...", "kkkkgk...kgkkkk", "kggggk...kggggk",
            "kkkkgk...kgkkkk", "...kggkkkggk...", "..kkgggggggkk..", "..kgkkgggkkgk..",
            "..kk.kkgkk.kk..", "......kgk......", "......kkk......"]


# ---- canvases ---------------------------------------------------------------------

class Canvas:
    """A picture of w x h pixels; None is an empty (transparent) pixel."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h and colour is not None:
            self.px[y][x] = colour

    def paste(self, other, dx, dy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] is not None:
                    self.put(dx + x, dy + y, other.px[y][x])


class Pen(Canvas):
    """A canvas drawn on in grid units at a whole-number scale."""

    def __init__(self, w, h, scale, dy=0):
        super().__init__(w, h)
        self.s = scale
        self.dy = dy  # pixel offset of the grid's top edge

    def fill(self, shape, colour, outline=None):
        """Fills a shape; with an outline colour its edge pixels take that colour."""
        s = self.s
        hit = [[shape((x + 0.5) / s, (y - self.dy + 0.5) / s) for x in range(self.w)]
               for y in range(self.h)]
        for y in range(self.h):
            for x in range(self.w):
                if not hit[y][x]:
                    continue
                edge = False
                if outline is not None:
                    for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                        if not (0 <= nx < self.w and 0 <= ny < self.h) or not hit[ny][nx]:
                            edge = True
                self.px[y][x] = outline if edge else colour

    def snap(self, v):
        """The centre of the pixel that holds grid coordinate v."""
        return (math.floor(v * self.s + 1e-6) + 0.5) / self.s

    def line(self, xa, ya, xb, yb, colour, width=1.0):
        """A stroke between the pixels that hold the two points, width pixels wide."""
        xa, ya, xb, yb = (self.snap(v) for v in (xa, ya, xb, yb))
        self.fill(seg(xa, ya, xb, yb, width / 2 / self.s), colour)

    def art(self, x, y, rows, colours):
        """Pixel art whose top-left is at grid point (x, y), each character one pixel."""
        for ay, row in enumerate(rows):
            for ax, ch in enumerate(row):
                self.put(int(x * self.s) + ax, int(y * self.s) + self.dy + ay, colours.get(ch))

    def text(self, x, y, string, colour, font):
        """Pixel-font text whose top-left is at grid point (x, y)."""
        s = self.s
        for ch in string:
            glyph = font[ch]
            for gy, row in enumerate(glyph):
                for gx, c in enumerate(row):
                    if c == '#':
                        for sy in range(s):
                            for sx in range(s):
                                self.put(int((x + gx) * s) + sx, int((y + gy) * s) + self.dy + sy, colour)
            x += len(glyph[0]) + 1


def canvas_from_art(art, colours):
    h, w = len(art), max(len(r) for r in art)
    c = Canvas(w, h)
    for y, row in enumerate(art):
        for x, ch in enumerate(row):
            c.put(x, y, colours.get(ch))
    return c


# ---- shared pictures --------------------------------------------------------------

def folder(p, colour=FOLD, dark=FOLD_D, light=FOLD_L, x0=1, y0=2, x1=15, y1=13.5):
    """A closed folder filling the box."""
    tab = poly((x0, y0 + 2), (x0, y0), (x0 + 5, y0), (x0 + 6.5, y0 + 1.5), (x0 + 6.5, y0 + 2))
    p.fill(union(tab, rect(x0, y0 + 1.5, x1, y1)), colour, dark)
    p.fill(rect(x0 + 1 / p.s, y0 + 1.5 + 1 / p.s, x1 - 1 / p.s, y0 + 2.5 + 1 / p.s), light)


def open_folder(p, colour=FOLD, dark=FOLD_D, back=(222, 170, 50)):
    p.fill(union(poly((1, 4), (1, 2), (6, 2), (7.5, 3.5), (7.5, 4)), rect(1, 3.5, 13, 13.5)), back, dark)
    p.fill(poly((1, 13.5), (4, 7), (15.5, 7), (12.5, 13.5)), colour, dark)


def sheet(p, x0, y0, x1, y1, lines=True):
    fold = 3
    p.fill(poly((x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)), PAPER, GREY_D)
    p.fill(poly((x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)), GREY_L, GREY_D)
    if lines:
        y = y0 + 4
        while y + 2 <= y1:
            p.line(x0 + 2, y + 0.5, x1 - 2.5, y + 0.5, LINE)
            y += 2


def arrow_right(p, x0, x1, cy, half_shaft, half_head, head_len, colour=GREEN, dark=GREEN_D):
    p.fill(poly((x0, cy - half_shaft), (x1 - head_len, cy - half_shaft), (x1 - head_len, cy - half_head),
                (x1, cy), (x1 - head_len, cy + half_head), (x1 - head_len, cy + half_shaft),
                (x0, cy + half_shaft)), colour, dark)


def arrow_down(p, cx, y0, y1, half_shaft, half_head, head_len, colour=GREEN, dark=GREEN_D):
    p.fill(poly((cx - half_shaft, y0), (cx + half_shaft, y0), (cx + half_shaft, y1 - head_len),
                (cx + half_head, y1 - head_len), (cx, y1), (cx - half_head, y1 - head_len),
                (cx - half_shaft, y1 - head_len)), colour, dark)


def arrow_up(p, cx, y0, y1, half_shaft, half_head, head_len, colour=GREEN, dark=GREEN_D):
    p.fill(poly((cx - half_shaft, y1), (cx + half_shaft, y1), (cx + half_shaft, y0 + head_len),
                (cx + half_head, y0 + head_len), (cx, y0), (cx - half_head, y0 + head_len),
                (cx - half_shaft, y0 + head_len)), colour, dark)


SPARKLE_ART = ["...k...", "...y...", "..kyk..", "kyywyyk", "..kyk..", "...y...", "...k..."]


def sparkle(p, cx, cy):
    """The mark of something new: a small four-pointed star."""
    if p.s == 1:
        p.art(cx - 3, cy - 3, SPARKLE_ART, {'k': GOLD_D, 'y': (255, 220, 0), 'w': (255, 255, 200)})
        return
    p.fill(poly((cx, cy - 3.5), (cx + 1, cy - 1), (cx + 3.5, cy), (cx + 1, cy + 1), (cx, cy + 3.5),
                (cx - 1, cy + 1), (cx - 3.5, cy), (cx - 1, cy - 1)), (255, 236, 40), GOLD_D)


def person(p, cx, top, shirt, shirt_d, size=1.0):
    p.fill(ellipse(cx, top + 13.5 * size, 6 * size, 7 * size), shirt, shirt_d)
    p.fill(ellipse(cx, top + 3.5 * size, 3.2 * size, 3.5 * size), SKIN, SKIN_D)


def monitor(p, x0=1, y0=1.5, x1=15, y1=10.5):
    cx = (x0 + x1) / 2
    p.fill(rect(cx - 2, y1 - 0.5, cx + 2, y1 + 2), GREY, GREY_D)
    p.fill(rect(cx - 4.5, y1 + 1.5, cx + 4.5, y1 + 3), GREY, GREY_D)
    p.fill(rrect(x0, y0, x1, y1, 0.8), GREY_L, INK)
    p.fill(rect(x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5), (40, 110, 190), BLUE_D)
    p.fill(poly((x0 + 2, y0 + 2), (x0 + 6, y0 + 2), (x0 + 2, y1 - 3)), (110, 170, 235))


SHAPES_ART = [
    "....B.....GGG...",
    "....B....GgggG..",
    "...BbB..GgggggG.",
    "...BbB..GgggggG.",
    "..BbbbB.GgggggG.",
    "..BbbbB..GgggG..",
    ".BBBBBBB..GGG...",
    "................",
    ".RRRRRRR....Y...",
    ".RrrrrrR...YyY..",
    ".RrrrrrR..YyyyY.",
    ".RrrrrrR.YyyyyyY",
    ".RrrrrrR..YyyyY.",
    ".RrrrrrR...YyY..",
    ".RRRRRRR....Y...",
]


def shapes_picture(p):
    """Classes: a few coloured building blocks."""
    if p.s == 1:
        p.art(0, 0, SHAPES_ART, {'B': BLUE_D, 'b': BLUE, 'G': GREEN_D, 'g': GREEN, 'R': RED_D, 'r': RED,
                                 'Y': GOLD_D, 'y': GOLD})
        return
    p.fill(poly((4.5, 0.2), (8.4, 7.2), (0.6, 7.2)), BLUE, BLUE_D)
    p.fill(ellipse(11.5, 4, 3.4), GREEN, GREEN_D)
    p.fill(rect(1.5, 8.5, 7.5, 14.5), RED, RED_D)
    p.fill(poly((11.5, 7.5), (15, 11), (11.5, 14.5), (8, 11)), GOLD, GOLD_D)


def sliders_picture(p):
    """Configuration: a panel of sliders."""
    p.fill(rrect(1, 1, 15, 14, 1), GREY_L, GREY_D)
    for x in (4.5, 8, 11.5):
        p.line(x, 3, x, 12, INK)
    for x, y, c in ((4.5, 8.5, ORANGE), (8, 4.5, BLUE), (11.5, 9.5, GREEN)):
        p.fill(rect(x - 1.5, y - 1.5, x + 1.5, y + 1.5), c, INK if p.s > 1 else None)


def user_picture(p):
    person(p, 8, 1.5, BLUE, BLUE_D, 1.0)


def users_picture(p):
    person(p, 10.5, 0.5, GREEN, GREEN_D, 0.75)
    person(p, 5.5, 3, BLUE, BLUE_D, 0.75)


def computer_picture(p):
    p.fill(rect(10, 1, 15, 14), GREY_L, INK)
    p.line(11, 3.5, 14, 3.5, GREY_D)
    p.line(11, 5.5, 14, 5.5, GREY_D)
    p.fill(rect(11.5, 10.5, 13.5, 12), GREEN)
    monitor(p, 0.5, 2.5, 10.5, 10)


def binoculars(p):
    dark, body = (36, 40, 56), (80, 86, 110)
    p.fill(rect(2.5, 1.5, 6.5, 5), body, dark)
    p.fill(rect(9.5, 1.5, 13.5, 5), body, dark)
    p.fill(rect(6, 5.5, 10, 9), body, dark)
    p.fill(rrect(0.5, 4.5, 7, 14, 1.5), body, dark)
    p.fill(rrect(9, 4.5, 15.5, 14, 1.5), body, dark)
    p.fill(ellipse(3.75, 11.5, 1.7, 1.6), BLUE_L, dark)
    p.fill(ellipse(12.25, 11.5, 1.7, 1.6), BLUE_L, dark)


def magnifier(p, cx, cy, r, handle_to):
    hx, hy = handle_to
    d = math.hypot(hx - cx, hy - cy)
    sx, sy = cx + (hx - cx) * r / d, cy + (hy - cy) * r / d
    p.fill(seg(sx, sy, hx, hy, 1.3), (80, 60, 40), BLACK)
    p.fill(ellipse(cx, cy, r), (210, 235, 255), INK)
    p.fill(ring(cx, cy, r, r - 1.2), GREY, INK)


def gear_picture(p, colour=(150, 156, 170), dark=(56, 60, 74)):
    p.art(0.5, 0, GEAR_ART, {'g': colour, 'k': dark})


def envelope(p):
    p.fill(rect(0.5, 2.5, 15.5, 13), PAPER, GREY_D)
    p.line(1, 3, 8, 8.5, GREY_D)
    p.line(15, 3, 8, 8.5, GREY_D)


def window_frame(p, x0, y0, x1, y1):
    p.fill(rect(x0, y0, x1, y1), PAPER, INK)
    p.fill(rect(x0, y0, x1, y0 + 3), BLUE, INK)


# ---- main toolbar: 25 images --------------------------------------------------------

def tb_back(p):
    p.fill(poly((0.5, 7.5), (7, 1), (7, 5), (15, 5), (15, 10), (7, 10), (7, 14)), BLUE, BLUE_D)


def tb_forward(p):
    p.fill(mirrored(poly((0.5, 7.5), (7, 1), (7, 5), (15, 5), (15, 10), (7, 10), (7, 14))), BLUE, BLUE_D)


def tb_goto_key(p):
    folder(p, x0=4, y0=2, x1=15.5, y1=13.5)
    arrow_right(p, 0.5, 12, 9, 1.5, 4, 4.5)


def tb_bookmark(p):
    p.fill(poly((3, 1), (11, 1), (11, 14.5), (7, 10.5), (3, 14.5)), RED, RED_D)
    sparkle(p, 12, 4)


def tb_new_key(p):
    folder(p, x1=13.5, y0=3, y1=14)
    sparkle(p, 12, 4)


def tb_new_value(p):
    sheet(p, 1, 1, 11.5, 14.5, lines=False)
    p.text(3, 4, "ab", TXT_RED, FONT_SMALL)
    p.line(3, 12, 9, 12, LINE)
    sparkle(p, 12, 4)


CROSS_ART = [".kk......kk.", "krrk....krrk", "krrrk..krrrk", ".krrrkkrrrk.", "..krrrrrrk..",
             "...krrrrk...", "...krrrrk...", "..krrrrrrk..", ".krrrkkrrrk.", "krrrk..krrrk",
             "krrk....krrk", ".kk......kk."]

SCISSORS_ART = [".k.........k.", ".kk.......kk.", "..kk.....kk..", "...kk...kk...", "....kk.kk....",
                ".....kgk.....", "....kk.kk....", "...rr...rr...", ".rrrrr.rrrrr.", "rr..rr.rr..rr",
                "r....r.r....r", "rr..rr.rr..rr", ".rrrr...rrrr."]


def tb_delete(p):
    if p.s == 1:
        p.art(2, 1.5, CROSS_ART, {'k': RED_D, 'r': RED})
        return
    p.fill(union(seg(3, 2.5, 13, 12.5, 1.6), seg(13, 2.5, 3, 12.5, 1.6)), RED, RED_D)


def tb_cut(p):
    steel, dark = (200, 206, 216), (70, 76, 90)
    if p.s == 1:
        p.art(1.5, 1, SCISSORS_ART, {'k': (90, 96, 110), 'g': GOLD_D, 'r': RED})
        return
    p.fill(seg(4.5, 1, 10.5, 9.5, 0.9), steel, dark)
    p.fill(seg(11.5, 1, 5.5, 9.5, 0.9), steel, dark)
    p.fill(ellipse(8, 5.5, 0.6), dark)
    p.fill(ring(4.5, 11.5, 3, 1.6), RED, RED_D)
    p.fill(ring(11.5, 11.5, 3, 1.6), RED, RED_D)


def tb_copy(p):
    sheet(p, 1, 0.5, 10, 10.5)
    sheet(p, 5.5, 4.5, 14.5, 14.5)


def tb_paste(p):
    p.fill(rrect(1, 2, 12, 14.5, 1), BROWN, BROWN_D)
    p.fill(rect(3.5, 0.5, 9.5, 4), GREY_L, INK)
    sheet(p, 6.5, 5.5, 15, 14.5)


def tb_web_search(p):
    globe = ellipse(6.5, 6.5, 6)
    p.fill(globe, (70, 150, 225), BLUE_D)
    p.fill(both(globe, union(poly((2, 3), (6, 2), (7, 6), (4, 9), (2.5, 8)), poly((8, 8), (11, 7.5), (10, 12), (8.5, 11)))),
           (70, 180, 80))
    p.fill(minus(ellipse(6.5, 6.5, 2.6, 6), ellipse(6.5, 6.5, 2.6 - 1 / p.s, 6 - 1 / p.s)), BLUE_D)
    p.line(0.8, 6.5, 12.2, 6.5, BLUE_D)
    magnifier(p, 11, 10, 2.6, (15, 14.5))


def tb_find(p):
    binoculars(p)


def tb_invalid_clsids(p):
    folder(p, x0=0.5, y0=4, x1=12, y1=14.5)
    magnifier(p, 9, 5.5, 3.5, (14.5, 12.5))


def tb_cancel_search(p):
    pts = [(8 + 7 * math.cos(math.radians(22.5 + 45 * i)), 7.5 + 7 * math.sin(math.radians(22.5 + 45 * i)))
           for i in range(8)]
    p.fill(poly(*pts), RED, RED_D)
    p.fill(rect(3.5, 6.5, 12.5, 8.5 + (0.5 if p.s == 1 else 0)), WHITE)


def tb_properties(p):
    window_frame(p, 1, 1, 15, 14.5)
    for y, c in ((6, GREEN), (9, BLUE), (12, ORANGE)):
        p.fill(rect(3, y - 1, 5, y + 1), c, INK if p.s > 1 else None)
        p.line(6.5, y, 12.5, y, GREY_D)


def tb_export(p):
    sheet(p, 1, 1, 10.5, 14.5)
    arrow_right(p, 5, 15.5, 9, 1.5, 3.8, 4)


def tb_save_hive(p):
    p.fill(poly((1, 1), (13, 1), (15, 3), (15, 14.5), (1, 14.5)), BLUE, BLUE_D)
    p.fill(rect(4, 1, 12, 6), GREY_L, INK)
    p.fill(rect(9, 2, 11, 5), INK)
    p.fill(rect(3, 8.5, 13, 14.5), PAPER, GREY_D)
    p.line(4.5, 10.5, 11.5, 10.5, LINE)
    p.line(4.5, 12.5, 11.5, 12.5, LINE)


def tb_load_hive(p):
    open_folder(p)
    arrow_down(p, 9.5, 0.2, 9.5, 1.4, 3.6, 3.6)


def tb_regedit(p):
    window_frame(p, 0.5, 1, 15.5, 15)
    p.line(6.5, 4, 6.5, 14, INK)
    p.line(2.5, 5.5, 2.5, 12.5, GREY_D)
    for y in (7.5, 10, 12.5):
        p.line(2.5, y, 3.5, y, GREY_D)
        p.fill(rect(3.5, y - 1, 5.5, y + 1), FOLD if p.s > 1 else FOLD_D, FOLD_D)
    for y in (6.5, 9, 11.5):
        p.line(8, y, 13.5, y, LINE)


def tb_permissions(p):
    p.fill(minus(ring(8, 6, 4.5, 2.5), rect(0, 6, 16, 16)), GREY, GREY_D)
    p.fill(rect(3.5, 5, 5.5, 8), GREY, GREY_D)
    p.fill(rect(10.5, 5, 12.5, 8), GREY, GREY_D)
    p.fill(rrect(2, 7, 14, 14.5, 1), GOLD, GOLD_D)
    p.fill(union(ellipse(8, 9.8, 1.3), rect(7.4, 10, 8.6, 13)), BROWN_D)


def tb_about(p):
    p.fill(ellipse(8, 7.5, 7), BLUE, BLUE_D)
    if p.s == 1:
        p.text(5.5, 4, "?", WHITE, FONT_BIG)
    else:
        p.art(4, 1.5, QUESTION_ART, {'#': WHITE})


TOOLBAR = [
    tb_back, tb_forward,
    shapes_picture, user_picture, monitor, sliders_picture,
    tb_goto_key, tb_bookmark,
    tb_new_key, tb_new_value, tb_delete,
    tb_cut, tb_copy, tb_paste,
    tb_web_search, tb_find, tb_invalid_clsids, tb_cancel_search,
    tb_properties, tb_export, tb_save_hive, tb_load_hive,
    tb_regedit, tb_permissions, tb_about,
]


# ---- address bar: go up, placeholder, go --------------------------------------------------

def ab_up(p):
    folder(p, y0=4, y1=14.5)
    arrow_up(p, 8, 0, 12, 2, 5.5, 5.5)


def ab_blank(p):
    pass


def ab_go(p):
    p.fill(ellipse(8, 7.5, 7), GREEN, GREEN_D)
    arrow_right(p, 3, 13, 7.5, 1.4, 3.8, 4, WHITE, WHITE)


ADDRESS = [ab_up, ab_blank, ab_go]


# ---- key tree: root keys, closed and open key, computer ------------------------------------

def tree_folder(p):
    folder(p)


TREE = [shapes_picture, sliders_picture, user_picture, monitor, users_picture,
        tree_folder, open_folder, computer_picture]

# Overlays: a mark at the bottom right for a key that shows only some of its
# subkeys, one at the left for a key whose parent does, and both together.
OVERLAY_ART = [
    ["", "", "", "", "", "", "", "", "", "",
     "       #########",
     "       #wwwwwww#",
     "       #w.w.w.w#",
     "       #wwwwwww#",
     "       #########"],
    ["", "", "", "", "", "",
     "#####", "#www#", "#w.w#", "#www#", "#w.w#", "#www#", "#w.w#", "#www#", "#####"],
    ["", "", "", "", "", "",
     "#####", "#www#", "#w.w#", "#www#",
     "#w.w#  #########",
     "#www#  #wwwwwww#",
     "#w.w#  #w.w.w.w#",
     "#www#  #wwwwwww#",
     "#####  #########"],
]
OVERLAY_COLOURS = {'#': (0, 0, 128), 'w': WHITE, '.': BLACK}


# ---- value list: 14 images --------------------------------------------------------------

def vl_other(p):
    p.text(4, 1, "ab", TXT_RED, FONT_SMALL)
    p.text(2, 8, "010", BLUE, FONT_SMALL)


def vl_sz(p):
    p.text(0.5, 2, "ab", TXT_RED, FONT_BOLD)


def vl_dword(p):
    p.text(4, 3, "n", BLUE, FONT_BOLD)


def vl_qword(p):
    p.text(4, 1.5, "q", (120, 40, 170), FONT_BOLD)


def binary_digits(p, colour):
    p.text(0.5, 1.5, "1011", colour, FONT_SMALL)
    p.text(0.5, 8.5, "0110", colour, FONT_SMALL)


def vl_binary(p):
    binary_digits(p, BLUE)


def vl_multi_sz(p):
    for y, x1 in ((2, 14), (5, 11), (8, 14), (11, 9)):
        p.fill(rect(1, y, x1, y + 1.5 if p.s == 1 else y + 1), TXT_RED)


def vl_expand_sz(p):
    p.art(2.5, 1.5, PERCENT_ART, {'#': TXT_RED})


def vl_none(p):
    binary_digits(p, GREY)


def vl_yellow_folder(p):
    folder(p)


def vl_gear(p):
    gear_picture(p)


def vl_binoculars(p):
    binoculars(p)


def vl_blue_folder(p):
    folder(p, FOLB, FOLB_D, FOLB_L)


def vl_scan(p):
    tb_invalid_clsids(p)


def vl_envelope(p):
    envelope(p)


VALUES = [vl_other, vl_sz, vl_dword, vl_qword, vl_binary, vl_multi_sz, vl_expand_sz, vl_none,
          vl_yellow_folder, vl_gear, vl_binoculars, vl_blue_folder, vl_scan, vl_envelope]


# ---- strips -------------------------------------------------------------------------

def strip(pictures, cell_w, cell_h, scale, dy=0):
    out = Canvas(cell_w * len(pictures), cell_h)
    for i, draw in enumerate(pictures):
        p = Pen(cell_w, cell_h, scale, dy)
        draw(p)
        out.paste(p, i * cell_w, 0)
    return out


def art_strip(arts, colours, cell_w, cell_h):
    out = Canvas(cell_w * len(arts), cell_h)
    for i, art in enumerate(arts):
        out.paste(canvas_from_art(art, colours), i * cell_w, 0)
    return out


# ---- smooth pictures for the icons -----------------------------------------------------

class Smooth:
    """An RGBA picture: layers of shapes, each pixel sampled n x n times."""

    def __init__(self, size, units, samples=6):
        self.size, self.k, self.n = size, units / size, samples
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def fill(self, shape, colour, alpha=1.0):
        n, k = self.n, self.k
        for y in range(self.size):
            for x in range(self.size):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if shape((x + (sx + 0.5) / n) * k, (y + (sy + 0.5) / n) * k):
                            hits += 1
                if hits:
                    a = alpha * hits / (n * n)
                    r, g, b, da = self.px[y][x]
                    out = a + da * (1 - a)
                    mix = [(c * a + dc * da * (1 - a)) / out for c, dc in zip(colour, (r, g, b))]
                    self.px[y][x] = (mix[0], mix[1], mix[2], out)

    def framed(self, outer, inner, fill, edge):
        """A shape with a border: the outer shape in the edge colour, the inner over it."""
        self.fill(outer, edge)
        self.fill(inner, fill)

    def rgba(self):
        return [[(round(r), round(g), round(b), round(a * 255)) for r, g, b, a in row] for row in self.px]


def key_shape(cx, cy, ring_r, hole_r, shaft_w, bottom, teeth):
    """An upright key: the bow centred at (cx, cy), the bit's teeth (y0, y1, x1) on the right."""
    bow = minus(ellipse(cx, cy, ring_r), ellipse(cx, cy, hole_r))
    shaft = rect(cx - shaft_w / 2, cy + ring_r - 1, cx + shaft_w / 2, bottom)
    return union(bow, shaft, *(rect(cx, y0, x1, y1) for y0, y1, x1 in teeth))


# The program icon at 16 pixels, drawn pixel by pixel: smooth edges blur at that size.
PROGRAM_ICON_16 = [
    "BBBBBBBB...KKKK.",
    "BhhhhhhB..KkykkK",
    "BbbbbbbB..Kk..kK",
    "BBBBBBBB..Kk..kK",
    ".l........KkkkkK",
    ".l.TTTTTT..KkkK.",
    ".l.TuuuuT..KkK..",
    ".llTttttT..KkK..",
    ".l.TTTTTT..KkK..",
    ".l.........KkK..",
    ".l.TTTTTT..KkKKK",
    ".l.TuuuuT..KkkkK",
    ".llTttttT..KkKKK",
    "...TTTTTT..KkK..",
    "...........KkkkK",
    "...........KKKKK",
]
PROGRAM_ICON_16_COLOURS = {
    'B': (22, 60, 110), 'b': (44, 120, 220), 'h': (110, 170, 240), 'l': (64, 76, 96),
    'T': (19, 84, 88), 't': (38, 168, 176), 'u': (110, 205, 210),
    'K': GOLD_D, 'k': GOLD, 'y': (255, 232, 140),
}


def program_icon(size):
    """Tolvaren: a tree of keys with a golden key beside it."""
    if size == 16:
        return art_rgba(PROGRAM_ICON_16, PROGRAM_ICON_16_COLOURS, 16)
    im = Smooth(size, 48)
    edge, line_w, stem_x, radius = 1.6, 2.6, 9, 3
    boxes = [(3, 3, 25, 15), (14, 19, 31, 29), (14, 35, 31, 45)]
    key = key_shape(39, 11, 8, 3.5, 5, 46, [(33, 37, 45), (40, 46, 46.5)])
    line_c = (64, 76, 96)
    last_y = (boxes[-1][1] + boxes[-1][3]) / 2
    im.fill(rect(stem_x - line_w / 2, boxes[0][3] - 1, stem_x + line_w / 2, last_y + line_w / 2), line_c)
    for x0, y0, x1, y1 in boxes[1:]:
        cy = (y0 + y1) / 2
        im.fill(rect(stem_x - line_w / 2, cy - line_w / 2, x0 + 1, cy + line_w / 2), line_c)
    fills = [(44, 120, 220)] + [(38, 168, 176)] * (len(boxes) - 1)
    for (x0, y0, x1, y1), colour in zip(boxes, fills):
        box = rrect(x0, y0, x1, y1, radius)
        im.framed(box, eroded(box, edge), colour, tuple(c * 0.5 for c in colour))
        im.fill(both(eroded(box, edge), rect(x0, y0, x1, y0 + (y1 - y0) * 0.45)), WHITE, 0.25)
    im.framed(key, eroded(key, edge), GOLD, GOLD_D)
    return im.rgba()


def clock_icon(size):
    """The time a key was last written: a clock face."""
    im = Smooth(size, 32)
    im.framed(ellipse(16, 16, 15), ellipse(16, 16, 13), (250, 250, 246), (40, 70, 130))
    for i in range(12):
        if size < 32 and i % 3:
            continue  # at small sizes the minor marks only blur the face
        a = math.radians(i * 30)
        r0 = 10 if i % 3 else 8.5
        im.fill(seg(16 + r0 * math.sin(a), 16 - r0 * math.cos(a), 16 + 11.5 * math.sin(a),
                    16 - 11.5 * math.cos(a), 0.8), (90, 100, 120))
    im.fill(seg(16, 16, 16, 6.5, 1.3), INK)
    im.fill(seg(16, 16, 22.5, 19, 1.3), INK)
    im.fill(ellipse(16, 16, 1.8), RED)
    return im.rgba()


# The hand over links. '#' outline, '.' inside; the fingertip is the hot spot.
HAND_ART = [
    "      ##",
    "     #..#",
    "     #..#",
    "     #..#",
    "     #..#",
    "     #..###",
    "     #..#..###",
    "     #..#..#..###",
    "     #..#..#..#..#",
    " ##  #..#..#..#..#",
    "#..# #..#..#..#..#",
    "#...##...........#",
    " #...............#",
    "  #..............#",
    "   #.............#",
    "    #............#",
    "    #...........#",
    "     #..........#",
    "     #..........#",
    "     ############",
]
HAND_HOTSPOT = (6, 0)

# The small picture beside the contact link (9 x 6): an envelope.
SMALL_ENVELOPE_ART = [
    "#########",
    "##.....##",
    "#.#...#.#",
    "#..#.#..#",
    "#...#...#",
    "#########",
]


# ---- file writers ----------------------------------------------------------------------

def bmp_bytes(canvas, bits=24, palette=None):
    """A bottom-up BMP file; empty pixels take the mask colour."""
    w, h = canvas.w, canvas.h
    rows = []
    for y in range(h - 1, -1, -1):
        colours = [canvas.px[y][x] or MASK for x in range(w)]
        if bits == 24:
            row = b"".join(bytes((b, g, r)) for r, g, b in colours)
        else:
            idx = [palette.index(c) for c in colours]
            idx += [0] * (len(idx) % 2)
            row = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2))
        rows.append(row + b"\0" * (-len(row) % 4))
    pixels = b"".join(rows)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) if palette else b""
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(pixels), 2835, 2835,
                       len(palette) if palette else 0, 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + table + pixels


# The sixteen colours of the standard palette, magenta among them.
PALETTE16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
             (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
             (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


# The sixteen-colour form of the colours the pictures use; any other colour
# takes the nearest palette colour.
SIXTEEN = {
    INK: (0, 0, 0), GREY_D: (128, 128, 128), GREY: (128, 128, 128), GREY_L: (192, 192, 192),
    PAPER: (255, 255, 255), LINE: (128, 128, 128), BLUE_D: (0, 0, 128), BLUE: (0, 0, 255),
    BLUE_L: (0, 255, 255), GREEN_D: (0, 128, 0), GREEN: (0, 255, 0), RED_D: (128, 0, 0),
    RED: (255, 0, 0), GOLD_D: (128, 128, 0), GOLD: (255, 255, 0), FOLD_D: (128, 128, 0),
    FOLD: (255, 255, 0), FOLD_L: (255, 255, 255), SKIN: (255, 255, 0), SKIN_D: (128, 128, 0),
    ORANGE: (255, 0, 0), (40, 110, 190): (0, 0, 128), (110, 170, 235): (0, 128, 128),
    (222, 170, 50): (128, 128, 0),
}


def to_palette(canvas, palette):
    """Maps every drawn pixel to a palette colour other than the mask."""
    choices = [c for c in palette if c != MASK]
    out = Canvas(canvas.w, canvas.h)
    for y in range(canvas.h):
        for x in range(canvas.w):
            c = canvas.px[y][x]
            if c is not None:
                out.px[y][x] = SIXTEEN.get(c) or min(choices, key=lambda p: sum((a - b) ** 2 for a, b in zip(p, c)))
    return out


def dib_rgba(pixels):
    """The image of an icon or cursor entry: 32-bit colours with alpha and the AND mask."""
    h, w = len(pixels), len(pixels[0])
    colour = b"".join(bytes((b, g, r, a)) for y in range(h - 1, -1, -1) for r, g, b, a in pixels[y])
    mask_rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray((w + 31) // 32 * 4)
        for x in range(w):
            if pixels[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(bytes(row))
    mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def icon_file(images, kind=1, hotspot=(0, 0)):
    """An ICO (kind 1) or CUR (kind 2) file holding the given RGBA images."""
    dibs = [dib_rgba(px) for px in images]
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for px, dib in zip(images, dibs):
        h, w = len(px), len(px[0])
        a, b = (1, 32) if kind == 1 else hotspot
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, a, b, len(dib), offset)
        offset += len(dib)
    return out + b"".join(dibs)


def art_rgba(art, colours, size):
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y, row in enumerate(art):
        for x, ch in enumerate(row):
            if ch in colours:
                px[y][x] = colours[ch] + (255,)
    return px


# ---- main ---------------------------------------------------------------------------------

def write(name, data):
    with open(os.path.join(OUT_DIR, name), "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def main():
    assert len(TOOLBAR) == 25 and len(VALUES) == 14 and len(TREE) == 8
    write("toolbar16.bmp", bmp_bytes(strip(TOOLBAR, 16, 15, 1)))
    write("toolbar32.bmp", bmp_bytes(strip(TOOLBAR, 32, 32, 2, dy=1)))
    write("address16.bmp", bmp_bytes(strip(ADDRESS, 16, 15, 1)))
    write("address32.bmp", bmp_bytes(strip(ADDRESS, 32, 31, 2)))
    # The tree's images are sixteen-colour pictures.
    write("tree.bmp", bmp_bytes(to_palette(strip(TREE, 16, 15, 1), PALETTE16), 4, PALETTE16))
    write("overlays.bmp", bmp_bytes(art_strip(OVERLAY_ART, OVERLAY_COLOURS, 16, 15), 4, PALETTE16))
    write("values.bmp", bmp_bytes(strip(VALUES, 16, 15, 1)))
    write("tolvaren.ico", icon_file([program_icon(48), program_icon(32), program_icon(16)]))
    write("clock.ico", icon_file([clock_icon(32), clock_icon(16)]))
    write("envelope_small.bmp", bmp_bytes(art_strip([SMALL_ENVELOPE_ART], {'#': GREY_D, '.': PAPER}, 9, 6)))
    write("hand.cur", icon_file([art_rgba(HAND_ART, {'#': BLACK, '.': WHITE}, 32)], 2, HAND_HOTSPOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
