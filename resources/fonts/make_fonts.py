#!/usr/bin/python3
"""Builds the program's three fonts from the system's Noto and Roboto files.

fn.ttf / fb.ttf: Noto Sans merged with Noto Sans Arabic (regular / bold), renamed to the family
"vxfont" so the style sheet can name it whatever the system has installed. fb.ttf also carries
five icon glyphs in the private use area: U+E000 clock, U+E001 prerequisite (a lock), U+E002
target, U+E003 passed (check in a disc), U+E004 retake (circular arrow).
ft.ttf: Roboto Thin as it is (family "Roboto", weight 250).

Usage: make_fonts.py OUT_DIR NOTO_DIR ROBOTO_THIN
"""
import math
import shutil
import sys

from fontTools.merge import Merger
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

FAMILY = "vxfont"
ICON_ADVANCE = 1000


def circle(pen, cx, cy, r, clockwise, steps=48):
    # TrueType fills clockwise outer contours; a counter-clockwise contour inside cuts a hole.
    pts = []
    for i in range(steps):
        a = 2 * math.pi * i / steps
        pts.append((cx + r * math.sin(a), cy + r * math.cos(a)))  # clockwise from the top
    if not clockwise:
        pts.reverse()
    polygon(pen, pts)


def polygon(pen, pts):
    pts = [(round(x), round(y)) for x, y in pts]
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()


def ring(pen, cx, cy, r_out, r_in):
    circle(pen, cx, cy, r_out, True)
    circle(pen, cx, cy, r_in, False)


def arc_band(pen, cx, cy, r_out, r_in, start_deg, end_deg, steps=40):
    """A closed band between two radii from start to end angle (degrees clockwise from 12 o'clock)."""
    outer, inner = [], []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        outer.append((cx + r_out * math.sin(a), cy + r_out * math.cos(a)))
        inner.append((cx + r_in * math.sin(a), cy + r_in * math.cos(a)))
    polygon(pen, outer + list(reversed(inner)))


def rect(pen, x0, y0, x1, y1):
    polygon(pen, [(x0, y0), (x0, y1), (x1, y1), (x1, y0)])  # clockwise


def glyph_clock(pen):
    ring(pen, 500, 330, 420, 345)
    rect(pen, 465, 310, 535, 620)   # hour hand, up
    rect(pen, 465, 295, 700, 365)   # minute hand, right


def glyph_lock(pen):
    rect(pen, 190, -60, 810, 400)                 # body
    circle(pen, 500, 200, 70, False)              # keyhole
    rect(pen, 280, 400, 360, 520)                 # shackle legs
    rect(pen, 640, 400, 720, 520)
    arc_band(pen, 500, 520, 220, 140, -90, 90)    # shackle bow


def glyph_target(pen):
    ring(pen, 500, 330, 420, 345)
    ring(pen, 500, 330, 260, 185)
    circle(pen, 500, 330, 95, True)


def glyph_check(pen):
    circle(pen, 500, 330, 420, True)
    # the check mark is cut out of the disc (counter-clockwise)
    polygon(pen, [(270, 350), (420, 200), (740, 520), (690, 570), (420, 300), (320, 400)])


def glyph_retake(pen):
    arc_band(pen, 500, 330, 400, 320, 40, 330)
    # arrow head at the band's end (330 degrees), pointing clockwise
    a = math.radians(330)
    mx, my = 500 + 360 * math.sin(a), 330 + 360 * math.cos(a)
    tx, ty = math.cos(a), -math.sin(a)      # clockwise tangent
    nx, ny = math.sin(a), math.cos(a)       # outward normal
    tip = (mx + 190 * tx, my + 190 * ty)
    p_out = (mx + 150 * nx, my + 150 * ny)
    p_in = (mx - 150 * nx, my - 150 * ny)
    pts = [p_out, tip, p_in]
    # keep the triangle clockwise whatever the geometry gives
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]))
    if area > 0:
        pts.reverse()
    polygon(pen, pts)


ICONS = [
    (0xE000, "uniE000", glyph_clock),
    (0xE001, "uniE001", glyph_lock),
    (0xE002, "uniE002", glyph_target),
    (0xE003, "uniE003", glyph_check),
    (0xE004, "uniE004", glyph_retake),
]


def strip_hinting(font):
    # Instructions of two merged fonts share one fpgm/prep only by accident; drop them all.
    for tag in ("fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX"):
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        glyf[name].removeHinting()


def rename(font, style):
    full = FAMILY if style == "Regular" else FAMILY + " " + style
    values = {1: FAMILY, 2: style, 4: full, 6: FAMILY + "-" + style, 16: FAMILY, 17: style}
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in values]
    for nid, text in values.items():
        name.setName(text, nid, 3, 1, 0x409)
        name.setName(text, nid, 1, 0, 0)


def add_icons(font):
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    order = font.getGlyphOrder()
    for code, gname, draw in ICONS:
        pen = TTGlyphPen(None)
        draw(pen)
        glyf[gname] = pen.glyph()
        glyf[gname].recalcBounds(glyf)
        hmtx[gname] = (ICON_ADVANCE, glyf[gname].xMin)
        if gname not in order:
            order.append(gname)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = gname
    font.setGlyphOrder(order)
    font["maxp"].numGlyphs = len(order)


def merged(latin, arabic, style, icons):
    font = Merger().merge([latin, arabic])
    strip_hinting(font)
    rename(font, style)
    if icons:
        add_icons(font)
    return font


def main():
    out_dir, noto, thin = sys.argv[1:4]
    merged(noto + "/NotoSans-Regular.ttf", noto + "/NotoSansArabic-Regular.ttf", "Regular", False).save(out_dir + "/fn.ttf")
    merged(noto + "/NotoSans-Bold.ttf", noto + "/NotoSansArabic-Bold.ttf", "Bold", True).save(out_dir + "/fb.ttf")
    shutil.copyfile(thin, out_dir + "/ft.ttf")


if __name__ == "__main__":
    main()
