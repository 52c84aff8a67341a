"""Shared drawing helpers for machinery: brushed metal, bevelled panels,
rivets, lit cylinders and text stamped with the game's own font."""

import math

import font
from raster import circle, clamp, mix_colour, rgb, value_noise

DARK_EDGE = rgb("#0b0e12")


def shade(colour, k):
    """Scale a colour's brightness, keeping its alpha."""
    return (clamp(colour[0] * k), clamp(colour[1] * k), clamp(colour[2] * k), colour[3])


def with_alpha(colour, a):
    return colour[:3] + (a,)


def shifted(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


def brushed(top, bottom, y0, y1, seed=1, grain=0.06):
    """Vertical gradient with a fine horizontal brushed grain."""
    span = float(y1 - y0) or 1.0

    def paint(x, y):
        col = mix_colour(top, bottom, clamp((y - y0) / span))
        g = (value_noise(x / 37.0, y / 1.3, seed) - 0.5) * grain
        return (clamp(col[0] + g), clamp(col[1] + g), clamp(col[2] + g), col[3])
    return paint


def panel(canvas, shape, paint, bbox=None, light=rgb("#8d9aab"), dark=DARK_EDGE, depth=1.5):
    """A raised plate: dark rim, a highlight on the upper-left edges, the face."""
    grown = (bbox[0] - 4, bbox[1] - 4, bbox[2] + 4, bbox[3] + 4) if bbox else None
    canvas.fill(lambda x, y: shape(x, y) - 1.5, lambda x, y: dark, grown)
    canvas.fill(shifted(shape, -depth, -depth), lambda x, y: light, grown)
    canvas.fill(shifted(shape, depth * 0.5, depth * 0.5), lambda x, y: shade(dark, 1.0), grown)
    canvas.fill(shape, paint, grown)


def recess(canvas, shape, bbox=None, floor=rgb("#07090c")):
    """A hole in a panel: a dark floor with a lit lower-right lip."""
    grown = (bbox[0] - 4, bbox[1] - 4, bbox[2] + 4, bbox[3] + 4) if bbox else None
    canvas.fill(lambda x, y: shape(x, y) - 1.5, lambda x, y: rgb("#6d7a8a"), grown)
    canvas.fill(shape, lambda x, y: floor, grown)


def rivet(canvas, x, y, r=3.0):
    def paint(px, py):
        t = clamp(math.hypot(px - (x - r * 0.35), py - (y - r * 0.35)) / (r * 1.3))
        return mix_colour(rgb("#c9d3df"), rgb("#2c333c"), t)
    canvas.fill(circle(x + 0.8, y + 0.8, r), lambda px, py: with_alpha(DARK_EDGE, 0.8),
                (x - r - 2, y - r - 2, x + r + 3, y + r + 3))
    canvas.fill(circle(x, y, r), paint, (x - r - 2, y - r - 2, x + r + 2, y + r + 2))


def cylinder(base, u, ambient=0.3):
    """Colour of a lit cylinder at across-position u in -1..1 (left to right)."""
    u = clamp(u, -1.0, 1.0)
    facing = math.sqrt(1.0 - u * u)
    diffuse = clamp(facing * 0.75 - u * 0.45)
    specular = clamp(1.0 - abs(u + 0.45) * 5.0) ** 2 * 0.5
    k = ambient + (1.0 - ambient) * diffuse
    col = shade(base, k)
    return (clamp(col[0] + specular), clamp(col[1] + specular), clamp(col[2] + specular), col[3])


def stamp_text(canvas, text, x, y, scale, colour, outline=DARK_EDGE):
    """Stamp text with the font's own glyphs, each glyph pixel a scale x scale block."""
    for i, ch in enumerate(text):
        body = font.body_pixels(ch)
        left = x + i * font.CELL_W * scale
        for layer, col in ((font.outline_pixels(body), outline), (body, colour)):
            for (gx, gy) in layer:
                for sy in range(scale):
                    for sx in range(scale):
                        canvas.blend_pixel(left + gx * scale + sx, y + gy * scale + sy, col)


def text_width(text, scale):
    """Width of stamped text from the first glyph's outline to the last one's."""
    return (len(text) * font.CELL_W - 1) * scale if text else 0
