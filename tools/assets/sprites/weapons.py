"""Turret pictures of the weapon view.

The game stretches the current weapon's picture over the middle of the
canvas (640x468 at 1280x720), over the view of the world.  Each picture is
the gun seen from behind its mount, aiming at the middle of the horizon;
everything around the gun is transparent so the world shows through.  The
horizon crosses the picture at row 124 and the aim point is its middle
column, where every picture puts its reticle.
"""

import math
import random

from metal import DARK_EDGE, brushed, cylinder, panel, rivet, shade, with_alpha
from raster import (Canvas, box, circle, clamp, ellipse, intersect, mix_colour, polygon, rgb,
                    ring, segment, solid, subtract, union)

WIDTH, HEIGHT = 640, 468
AIM_X, AIM_Y = 320.0, 124.0


def reticle(canvas, colour):
    """Broken ring, ticks and a centre dot at the aim point."""
    halo = with_alpha(DARK_EDGE, 0.45)
    ring_shape = subtract(ring(circle(AIM_X, AIM_Y, 30), 2.5),
                          union(box(AIM_X - 8, 0, AIM_X + 8, HEIGHT), box(0, AIM_Y - 8, WIDTH, AIM_Y + 8)))
    ticks = union(*[segment(AIM_X + dx * 20, AIM_Y + dy * 20, AIM_X + dx * 44, AIM_Y + dy * 44, 2.0)
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))])
    marks = union(ring_shape, ticks, circle(AIM_X, AIM_Y, 2.2))
    bbox = (AIM_X - 50, AIM_Y - 50, AIM_X + 50, AIM_Y + 50)
    canvas.fill(lambda x, y: marks(x, y) - 1.2, solid(halo), bbox)
    canvas.fill(marks, solid(with_alpha(colour, 0.9)), bbox)


def tapered(x0, y0, w0, x1, y1, w1):
    """A barrel seen in perspective: its outline and, for shading, the
    across-position u (-1 left edge, 1 right edge) of a point."""
    shape = polygon([(x0 - w0 / 2, y0), (x1 - w1 / 2, y1), (x1 + w1 / 2, y1), (x0 + w0 / 2, y0)])

    def across(x, y):
        t = clamp((y - y0) / (y1 - y0))
        xc = x0 + (x1 - x0) * t
        half = (w0 + (w1 - w0) * t) / 2.0
        return (x - xc) / half, t
    return shape, across


def draw_barrel(canvas, x0, y0, w0, x1, y1, w1, base, bands=(), band_colour=None):
    shape, across = tapered(x0, y0, w0, x1, y1, w1)
    bbox = (min(x0 - w0, x1 - w1), min(y0, y1) - 2, max(x0 + w0, x1 + w1), max(y0, y1) + 2)
    canvas.fill(lambda x, y: shape(x, y) - 2.0, solid(DARK_EDGE), bbox)

    def paint(x, y):
        u, t = across(x, y)
        col = cylinder(base, u)
        for (b0, b1) in bands:
            if b0 <= t <= b1:
                col = cylinder(band_colour, u, 0.45)
        return col
    canvas.fill(shape, paint, bbox)
    return shape, across


def housing_paint(base, y0, y1):
    return brushed(shade(base, 1.25), shade(base, 0.6), y0, y1, seed=3, grain=0.05)


def glow(canvas, x, y, radius, colour, strength=1.0):
    canvas.fill(circle(x, y, radius), lambda px, py: with_alpha(
        colour, strength * clamp(1.0 - math.hypot(px - x, py - y) / radius) ** 2),
        (x - radius, y - radius, x + radius, y + radius))


def light_turret():
    """Twin laser: two slim barrels wound with glowing coils on a low mount."""
    canvas = Canvas(WIDTH, HEIGHT)
    cyan = rgb("#3fd9ff")
    steel = rgb("#7d8896")
    # Barrels first: the mount hides their feet.
    for side in (-1, 1):
        xb, xt = AIM_X + side * 70, AIM_X + side * 20
        draw_barrel(canvas, xb, 420, 46, xt, 200, 16, steel,
                    bands=[(0.15, 0.2), (0.35, 0.4), (0.55, 0.6), (0.75, 0.8)], band_colour=cyan)
        draw_barrel(canvas, xt, 204, 20, AIM_X + side * 18, 184, 14, rgb("#3a424d"))
        glow(canvas, AIM_X + side * 18, 182, 18, cyan, 0.9)
        canvas.fill(circle(AIM_X + side * 18, 183, 4), solid(rgb("#e8fbff")))
    # Bridge between the barrels carrying the power line.
    bridge = box(AIM_X - 58, 300, AIM_X + 58, 322, 6)
    panel(canvas, bridge, housing_paint(rgb("#56606c"), 300, 322), (AIM_X - 60, 298, AIM_X + 60, 324))
    canvas.fill(box(AIM_X - 40, 308, AIM_X + 40, 313, 2), solid(cyan))
    glow(canvas, AIM_X, 311, 26, cyan, 0.35)
    # Mount.
    mount = polygon([(130, 468), (200, 372), (440, 372), (510, 468)])
    panel(canvas, mount, housing_paint(rgb("#4b5562"), 372, 468), (130, 370, 510, 468))
    for i in range(6):
        x = 220 + i * 40
        canvas.fill(box(x, 392, x + 20, 398, 2), solid(rgb("#1a1f26")))
    canvas.fill(box(262, 420, 378, 446, 5), solid(rgb("#10161c")))
    for i in range(4):
        lit = i < 3
        canvas.fill(box(272 + i * 26, 428, 290 + i * 26, 438, 2), solid(cyan if lit else rgb("#1c3c48")))
    for x in (160, 480):
        rivet(canvas, x, 452)
    reticle(canvas, cyan)
    return canvas


def heavy_turret():
    """Cannon: one thick banded barrel with a slotted muzzle brake on an armoured dome."""
    canvas = Canvas(WIDTH, HEIGHT)
    orange = rgb("#ff9326")
    gun = rgb("#6f7466")
    draw_barrel(canvas, AIM_X, 430, 128, AIM_X, 196, 50, gun,
                bands=[(0.08, 0.14), (0.45, 0.5)], band_colour=rgb("#4b4f45"))
    # Muzzle brake.
    brake = box(AIM_X - 40, 150, AIM_X + 40, 200, 6)
    canvas.fill(lambda x, y: brake(x, y) - 2, solid(DARK_EDGE), (AIM_X - 46, 144, AIM_X + 46, 206))
    canvas.fill(brake, lambda x, y: cylinder(rgb("#5c6157"), (x - AIM_X) / 40.0), (AIM_X - 44, 146, AIM_X + 44, 204))
    for sx in (-1, 1):
        for k in range(2):
            slot = box(AIM_X + sx * (14 + k * 13) - 4, 160, AIM_X + sx * (14 + k * 13) + 4, 190, 2)
            canvas.fill(slot, solid(rgb("#15170f")), (AIM_X - 46, 150, AIM_X + 46, 200))
    canvas.fill(ellipse(AIM_X, 152, 18, 6), solid(rgb("#0c0d0a")))
    # Armoured dome with hazard stripes along its lip.
    dome = intersect(ellipse(AIM_X, 500, 250, 160), box(0, 0, WIDTH, HEIGHT + 10))
    panel(canvas, dome, housing_paint(rgb("#5d6353"), 340, 468), (60, 336, 580, 468))

    def hazard(x, y):
        stripe = math.floor((x + y) / 18.0) % 2 == 0
        return rgb("#f2b01e") if stripe else rgb("#1b1b16")
    lip = intersect(ring(ellipse(AIM_X, 500, 238, 148), 10.0), box(0, 0, WIDTH, 440))
    canvas.fill(lip, hazard, (70, 340, 570, 440))
    # Mantlet plate around the barrel's foot.
    mantlet = box(AIM_X - 92, 384, AIM_X + 92, 450, 10)
    panel(canvas, mantlet, housing_paint(rgb("#666c5c"), 384, 450), (AIM_X - 94, 382, AIM_X + 94, 452))
    # Ball mount the barrel swivels in.
    ball = ellipse(AIM_X, 418, 66, 30)
    canvas.fill(lambda x, y: ball(x, y) - 2, solid(DARK_EDGE), (AIM_X - 72, 384, AIM_X + 72, 452))
    canvas.fill(ball, lambda x, y: shade(cylinder(gun, (x - AIM_X) / 66.0), 1.1 - (y - 388) / 90.0),
                (AIM_X - 70, 386, AIM_X + 70, 450))
    draw_barrel(canvas, AIM_X, 410, 112, AIM_X, 380, 100, gun)
    for x in (AIM_X - 78, AIM_X + 78):
        for y in (396, 438):
            rivet(canvas, x, y, 3.5)
    canvas.fill(box(AIM_X - 150, 452, AIM_X - 110, 460, 2), solid(orange))
    canvas.fill(box(AIM_X + 110, 452, AIM_X + 150, 460, 2), solid(orange))
    reticle(canvas, orange)
    return canvas


def arc_turret():
    """Arc projector: a coil column ending in a ring of prongs that hold a plasma orb."""
    canvas = Canvas(WIDTH, HEIGHT)
    violet, pink = rgb("#b34dff"), rgb("#ffb3ff")
    copper = rgb("#c87a3c")
    # Base dome.
    dome = intersect(ellipse(AIM_X, 480, 190, 110), box(0, 0, WIDTH, HEIGHT + 10))
    panel(canvas, dome, housing_paint(rgb("#4a4458"), 370, 468), (120, 366, 520, 468))
    # Column with stacked coil discs.
    draw_barrel(canvas, AIM_X, 400, 56, AIM_X, 240, 30, rgb("#5a5f6a"))
    for i in range(6):
        y = 380 - i * 26
        w = 92 - i * 10
        disc = ellipse(AIM_X, y, w / 2, 7)
        bbox = (AIM_X - w / 2 - 4, y - 11, AIM_X + w / 2 + 4, y + 11)
        canvas.fill(lambda x, yy, disc=disc: disc(x, yy) - 1.5, solid(DARK_EDGE), bbox)
        canvas.fill(disc, lambda x, yy, w=w: cylinder(copper, (x - AIM_X) / (w / 2.0), 0.4), bbox)
    # Prongs curving up to hold the orb.
    orb_y = 176.0
    for side in (-1, 0, 1):
        pts = [(AIM_X + side * 16, 244), (AIM_X + side * 44, 214), (AIM_X + side * 40, 186),
               (AIM_X + side * 26, orb_y - 10)] if side else [(AIM_X, 244), (AIM_X, orb_y + 26)]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            seg = segment(ax, ay, bx, by, 9)
            bbox = (min(ax, bx) - 8, min(ay, by) - 8, max(ax, bx) + 8, max(ay, by) + 8)
            canvas.fill(lambda x, y, seg=seg: seg(x, y) - 1.5, solid(DARK_EDGE), bbox)
            canvas.fill(seg, lambda x, y: rgb("#9aa3b2"), bbox)
    torus = ring(ellipse(AIM_X, 244, 44, 12), 9.0)
    canvas.fill(lambda x, y: torus(x, y) - 1.5, solid(DARK_EDGE), (AIM_X - 60, 224, AIM_X + 60, 264))
    canvas.fill(torus, lambda x, y: cylinder(rgb("#8d96a6"), (x - AIM_X) / 50.0), (AIM_X - 60, 224, AIM_X + 60, 264))
    # Plasma orb and arcs.
    glow(canvas, AIM_X, orb_y, 60, violet, 0.7)
    rng = random.Random(11)
    for k in range(5):
        a0 = -math.pi / 2 + (k - 2) * 0.6
        pts = []
        for i in range(9):
            r = 14 + i * 5.5
            a = a0 + rng.uniform(-0.25, 0.25)
            pts.append((AIM_X + r * math.cos(a) * 1.2, orb_y + 8 + r * math.sin(a) * 0.9))
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            bbox = (min(ax, bx) - 6, min(ay, by) - 6, max(ax, bx) + 6, max(ay, by) + 6)
            canvas.fill(segment(ax, ay, bx, by, 5), solid(with_alpha(violet, 0.45)), bbox)
            canvas.fill(segment(ax, ay, bx, by, 1.8), solid(pink), bbox)
    canvas.fill(circle(AIM_X, orb_y, 17), lambda x, y: mix_colour(
        rgb("#ffffff"), violet, clamp(math.hypot(x - AIM_X, y - orb_y) / 17.0) ** 1.4),
        (AIM_X - 20, orb_y - 20, AIM_X + 20, orb_y + 20))
    for x in (190, 450):
        rivet(canvas, x, 440)
    canvas.fill(box(AIM_X - 60, 430, AIM_X + 60, 440, 3), solid(with_alpha(violet, 0.9)))
    reticle(canvas, pink)
    return canvas


PICTURES = {
    "sprite/weapon_light.png": light_turret,
    "sprite/weapon_heavy.png": heavy_turret,
    "sprite/weapon_arc.png": arc_turret,
}
