"""Cockpit overlays of the two game views and the view-swap button.

Both overlays cover the whole 1280x720 canvas and are drawn over the view of
the world, so they are transparent wherever something of the game must show:
- navigation view: the world above the console, the radar square
  (0, 360)-(360, 720) (its range rings are faint enough for the blips to
  show), the delivery button (715, 470)-(955, 720), which is drawn under the
  overlay; the view-swap bar (384, 674) 306x36 is drawn over it;
- weapon view: the world and the turret picture (320, 126)-(960, 594).  The
  weapon view's buttons are clickable but not drawn by the game, so the
  overlay paints them: previous (10, 590) 40x120, fire (1024, 590) 120x120,
  next (1230, 590) 40x120, back to navigation (384, 674) 512x36.
"""

import math

from metal import (DARK_EDGE, brushed, panel, recess, rivet, shade, stamp_text, text_width,
                   with_alpha)
from raster import (Canvas, box, circle, clamp, mix_colour, polygon, rgb, ring, segment, solid, subtract,
                    union)

W, H = 1280, 720

RADAR = (0, 360, 360, 360)
SEND = (715, 470, 240, 250)
SWAP_NAV = (384, 674, 306, 36)
TURRET = (320, 126, 640, 468)
PREV = (10, 590, 40, 120)
FIRE = (1024, 590, 120, 120)
NEXT = (1230, 590, 40, 120)
BACK_NAV = (384, 674, 512, 36)
# The option screen's plate, x, y, width, height, as the menu draws it.
OPTION_PANEL = (140, 330, 680, 240)

# The delivery band's ruler, x0, y0, x1, y1: the game draws the zones and the marker.
BAND_RULER = (990, 512, 1260, 534)
# The weapon view's reload bar, x0, y0, x1, y1, and its battery gauge (centre, radius).
RELOAD_BAR = (80, 668, 240, 686)
WEAPON_BATTERY = (300, 680, 30)

HULL = rgb("#3b4452")
GREEN = rgb("#39e86b")
ORANGE = rgb("#ff8c1a")

# Gauges the game makes live: (column of the centre, caption, colour).
NAV_DIALS = ((432, "SPEED", GREEN), (530, "SPIN", GREEN), (628, "BATTERY", ORANGE))
CARGO_DIALS = ((1060, "CLOSING", ORANGE), (1180, "HULL", GREEN))


def area_box(area, margin=0.0, radius=0.0):
    x, y, w, h = area
    return box(x - margin, y - margin, x + w + margin, y + h + margin, radius)


def area_bbox(area, margin=0.0):
    x, y, w, h = area
    return (x - margin, y - margin, x + w + margin, y + h + margin)


def hull_paint(y0, y1):
    return brushed(shade(HULL, 1.3), shade(HULL, 0.7), y0, y1, seed=9)


def struts(canvas, bottom_left, bottom_right):
    """Canopy pillars along the side edges and a faint band behind the heading tape."""
    canvas.fill(box(0, 0, W, 64), lambda x, y: with_alpha(DARK_EDGE, 0.45 * clamp(1.0 - y / 64.0)),
                (0, 0, W, 64))
    left = polygon([(0, 0), (20, 0), (46, bottom_left), (0, bottom_left)])
    right = polygon([(W, 0), (W - 20, 0), (W - 46, bottom_right), (W, bottom_right)])
    for shape, bbox in ((left, (0, 0, 52, bottom_left + 2)), (right, (W - 52, 0, W, bottom_right + 2))):
        panel(canvas, shape, hull_paint(0, max(bottom_left, bottom_right)), bbox)


def rivet_row(canvas, x0, x1, y, step=40):
    x = x0
    while x <= x1:
        rivet(canvas, x, y)
        x += step


def vents(canvas, x0, y0, count, width, step=14):
    for i in range(count):
        canvas.fill(box(x0, y0 + i * step, x0 + width, y0 + i * step + 6, 3),
                    solid(rgb("#0d1116")), (x0 - 2, y0 + i * step - 2, x0 + width + 2, y0 + i * step + 8))


def lamp(canvas, x, y, colour, lit=True):
    r = 6.0
    canvas.fill(circle(x, y, r + 2), solid(DARK_EDGE), (x - 9, y - 9, x + 9, y + 9))
    if lit:
        canvas.fill(circle(x, y, r + 7), lambda px, py: with_alpha(
            colour, 0.35 * clamp(1.0 - math.hypot(px - x, py - y) / (r + 7)) ** 2), (x - 14, y - 14, x + 14, y + 14))
    body = colour if lit else shade(colour, 0.3)
    canvas.fill(circle(x, y, r), lambda px, py: shade(body, 1.2 - math.hypot(px - x + 2, py - y + 2) / 10.0),
                (x - 8, y - 8, x + 8, y + 8))


def dial(canvas, x, y, r, colour, needle=None):
    """A round gauge; with a needle angle (radians, 0 = pointing up) a painted needle, without
    one a bare face whose needle the game draws."""
    bbox = (x - r - 4, y - r - 4, x + r + 4, y + r + 4)
    canvas.fill(circle(x, y, r + 3), solid(rgb("#8d9aab")), bbox)
    canvas.fill(circle(x, y, r), solid(rgb("#0a0e12")), bbox)
    for i in range(9):
        a = -2.2 + i * 4.4 / 8
        canvas.fill(segment(x + math.sin(a) * (r - 8), y - math.cos(a) * (r - 8),
                            x + math.sin(a) * (r - 3), y - math.cos(a) * (r - 3), 1.6),
                    solid(with_alpha(colour, 0.8)), bbox)
    if needle is None:
        return
    canvas.fill(segment(x, y, x + math.sin(needle) * (r - 6), y - math.cos(needle) * (r - 6), 2.4),
                solid(rgb("#ffffff")), bbox)
    canvas.fill(circle(x, y, 3), solid(rgb("#c9d3df")), bbox)


def caption(canvas, text, cx, y, colour):
    """Text centred on column cx, its top at row y."""
    stamp_text(canvas, text, int(cx - text_width(text, 1) / 2), y, 1, colour)


def readout(canvas, cx, y, width):
    """A dark slot centred on column cx, 20 rows from y, where the game writes a value."""
    recess(canvas, box(cx - width / 2, y, cx + width / 2, y + 20, 3),
           (cx - width / 2 - 2, y - 2, cx + width / 2 + 2, y + 22))


def label_plate(canvas, text, x, y, colour, scale=1):
    width = text_width(text, scale)
    plate = box(x - 6, y - 3, x + width + 6, y + 14 * scale + 3, 3)
    canvas.fill(plate, solid(rgb("#12171d")), (x - 8, y - 5, x + width + 8, y + 14 * scale + 5))
    stamp_text(canvas, text, x, y, scale, colour)


# --- navigation view ---------------------------------------------------------------

def nav_overlay():
    canvas = Canvas(W, H)
    top = 462
    struts(canvas, RADAR[1] - 14, top)
    # Radar bezel: a frame above and to the right of the radar square.
    rx, ry, rw, rh = RADAR
    bezel = subtract(box(-20, ry - 16, rx + rw + 16, H + 20, 10), area_box(RADAR))
    panel(canvas, bezel, hull_paint(ry - 16, H), (0, ry - 18, rx + rw + 18, H))
    canvas.fill(segment(rx + 12, ry - 8, rx + 120, ry - 8, 3), solid(with_alpha(GREEN, 0.8)),
                (0, ry - 14, 130, ry - 2))
    canvas.erase(area_box(RADAR), area_bbox(RADAR, 1))
    # Range rings and cross hairs, faint so the blips stay visible through them.
    cx, cy = rx + rw // 2, ry + rh // 2
    marks = union(ring(circle(cx, cy, 60), 1.0), ring(circle(cx, cy, 120), 1.0),
                  ring(circle(cx, cy, 172), 1.2),
                  segment(cx, ry + 6, cx, cy - 10, 1.0), segment(cx, cy + 10, cx, ry + rh - 6, 1.0),
                  segment(rx + 6, cy, cx - 10, cy, 1.0), segment(cx + 10, cy, rx + rw - 6, cy, 1.0))
    canvas.fill(marks, solid(with_alpha(GREEN, 0.28)), area_bbox(RADAR))
    for (ax, ay, sx, sy) in ((rx + 4, ry + 4, 1, 1), (rx + rw - 4, ry + 4, -1, 1),
                             (rx + 4, ry + rh - 4, 1, -1), (rx + rw - 4, ry + rh - 4, -1, -1)):
        corner = union(segment(ax, ay, ax + sx * 18, ay, 2), segment(ax, ay, ax, ay + sy * 18, 2))
        canvas.fill(corner, solid(with_alpha(GREEN, 0.28)), (ax - 20, ay - 20, ax + 20, ay + 20))
    # Console to the right of the radar, with the delivery button's opening.
    console = subtract(box(rx + rw + 4, top, W + 20, H + 20, 12), area_box(SEND, 10, 8))
    panel(canvas, console, hull_paint(top, H), (rx + rw, top - 2, W, H))
    canvas.fill(box(rx + rw + 8, top + 3, W, top + 6), solid(with_alpha(GREEN, 0.55)), (rx + rw, top, W, top + 8))
    send_frame = subtract(area_box(SEND, 10, 8), area_box(SEND))
    panel(canvas, send_frame, hull_paint(SEND[1] - 10, H), area_bbox(SEND, 12),
          light=rgb("#b4c0cf"))
    canvas.erase(area_box(SEND), area_bbox(SEND, 1))
    # Left block: slot for the view-swap bar, gauges and lamps above it.
    recess(canvas, area_box(SWAP_NAV, 4, 5), area_bbox(SWAP_NAV, 6))
    label_plate(canvas, "NAVIGATION", 404, 486, GREEN)
    # The flight gauges: captions above, a slot for the value below; the game draws needles.
    for (x, text, colour) in NAV_DIALS:
        caption(canvas, text, x, 514, colour)
        dial(canvas, x, 572, 34, colour)
        readout(canvas, x, 612, 84)
    for i, (colour, lit) in enumerate(((GREEN, True), (GREEN, True), (ORANGE, False), (rgb("#ff3b3b"), False))):
        lamp(canvas, 556 + i * 34, 494, colour, lit)
    rivet_row(canvas, 392, 690, 650, 298)
    # Right block: the delivery band's ruler and the approach gauges.
    label_plate(canvas, "DELIVERY BAND", 990, 482, ORANGE)
    bx0, by0, bx1, by1 = BAND_RULER
    recess(canvas, box(bx0 - 3, by0 - 3, bx1 + 3, by1 + 3, 3), (bx0 - 6, by0 - 6, bx1 + 6, by1 + 6))
    readout(canvas, (bx0 + bx1) / 2.0, 548, bx1 - bx0 + 6)
    for (x, text, colour) in CARGO_DIALS:
        caption(canvas, text, x, 584, colour)
        dial(canvas, x, 640, 40, colour)
    rivet_row(canvas, 980, 1260, 706, 56)
    return canvas


# --- weapon view -------------------------------------------------------------------

def chevron_button(canvas, area, direction, colour):
    x, y, w, h = area
    plate = area_box(area, 0, 6)
    panel(canvas, plate, brushed(shade(HULL, 1.2), shade(HULL, 0.75), y, y + h, seed=4), area_bbox(area, 2))
    cx, cy = x + w / 2.0, y + h / 2.0
    for k in (-1, 1):
        tip = (cx + direction * 8, cy + k * 16)
        arrow = union(segment(cx - direction * 7, cy - 14 + k * 16, tip[0], tip[1], 5),
                      segment(tip[0], tip[1], cx - direction * 7, cy + 14 + k * 16, 5))
        canvas.fill(lambda px, py, a=arrow: a(px, py) - 1.5, solid(DARK_EDGE), area_bbox(area))
        canvas.fill(arrow, solid(colour), area_bbox(area))


def fire_button(canvas, area):
    x, y, w, h = area
    housing = area_box(area, 0, 12)
    panel(canvas, housing, hull_paint(y, y + h), area_bbox(area, 2))

    def cap(px, py):
        t = clamp(math.hypot(px - (x + w * 0.4), py - (y + h * 0.35)) / (w * 0.7))
        return shade(rgb("#e0262b"), 1.35 - t * 0.9)
    canvas.fill(area_box(area, -9, 10), solid(DARK_EDGE), area_bbox(area))
    canvas.fill(area_box(area, -11, 8), cap, area_bbox(area))


def back_bar(canvas, area, colour):
    x, y, w, h = area
    panel(canvas, area_box(area, 0, 6), brushed(shade(HULL, 1.25), shade(HULL, 0.7), y, y + h, seed=6),
          area_bbox(area, 2))
    canvas.fill(box(x + 6, y + h - 7, x + w - 6, y + h - 4, 1.5), solid(colour), area_bbox(area))
    text = "NAVIGATION"
    scale = 2
    tx = int(x + (w - text_width(text, scale)) / 2)
    stamp_text(canvas, text, tx, int(y + (h - 14 * scale) / 2), scale, rgb("#ffffff"))
    # Back arrows on the left, a radar scope on the right.
    half = text_width(text, scale) / 2.0
    for k in range(2):
        ax = x + w / 2.0 - half - 30 - k * 14
        arrow = union(segment(ax + 6, y + 9, ax - 6, y + h / 2.0, 4), segment(ax - 6, y + h / 2.0, ax + 6, y + h - 9, 4))
        canvas.fill(arrow, solid(colour), area_bbox(area))
    sx, sy = x + w / 2.0 + half + 34, y + h / 2.0
    scope = union(ring(circle(sx, sy, 11), 2.5), ring(circle(sx, sy, 5), 1.5), segment(sx, sy, sx + 8, sy - 8, 2))
    canvas.fill(scope, solid(colour), area_bbox(area))


def turret_overlay():
    canvas = Canvas(W, H)
    tx, ty, tw, th = TURRET
    top = ty + th
    struts(canvas, top, top)
    console = box(-20, top, W + 20, H + 20, 10)
    panel(canvas, console, hull_paint(top, H), (0, top - 2, W, H))
    canvas.fill(box(0, top + 3, W, top + 6), solid(with_alpha(ORANGE, 0.6)), (0, top, W, top + 8))
    # Gun-sight brackets just outside the turret picture.
    for (ax, ay, sx, sy) in ((tx - 6, ty - 6, 1, 1), (tx + tw + 6, ty - 6, -1, 1),
                             (tx - 6, top - 8, 1, -1), (tx + tw + 6, top - 8, -1, -1)):
        corner = union(segment(ax, ay, ax + sx * 40, ay, 3), segment(ax, ay, ax, ay + sy * 40, 3))
        bbox = (ax - 44, ay - 44, ax + 44, ay + 44)
        canvas.fill(lambda x, y, c=corner: c(x, y) - 1.5, solid(with_alpha(DARK_EDGE, 0.7)), bbox)
        canvas.fill(corner, solid(with_alpha(ORANGE, 0.85)), bbox)
    canvas.erase(area_box(TURRET), area_bbox(TURRET, 1))
    # The weapon view's controls.
    cyan = rgb("#30e0ff")
    chevron_button(canvas, PREV, -1, cyan)
    chevron_button(canvas, NEXT, 1, cyan)
    fire_button(canvas, FIRE)
    back_bar(canvas, BACK_NAV, rgb("#ff69b4"))
    label_plate(canvas, "WEAPON", 84, 606, ORANGE, 2)
    # Reload bar and battery gauge, drawn live by the game.
    x0, y0, x1, y1 = RELOAD_BAR
    caption(canvas, "RELOAD", x0 + 30, y0 - 18, ORANGE)
    recess(canvas, box(x0 - 3, y0 - 3, x1 + 3, y1 + 3, 3), (x0 - 6, y0 - 6, x1 + 6, y1 + 6))
    bx, by, br = WEAPON_BATTERY
    caption(canvas, "BATTERY", bx, by - br - 20, ORANGE)
    dial(canvas, bx, by, br, ORANGE)
    vents(canvas, 930, 612, 4, 70)
    rivet_row(canvas, 1180, 1180, 610)
    rivet_row(canvas, 80, 1200, 712, 140)
    return canvas


# --- view-swap button ----------------------------------------------------------------

def swap_button(light=1.0, press=0):
    """Bar of the navigation view that switches to the weapon view (drawn at 306x36). Its
    hovered form is lit, its pressed form darker and sunk by a pixel; all keep the caption."""
    w, h = SWAP_NAV[2], SWAP_NAV[3]
    canvas = Canvas(w, h)
    plate = box(0, 0, w, h, 6)
    panel(canvas, plate, brushed(shade(HULL, 1.3 * light), shade(HULL, 0.7 * light), 0, h, seed=8),
          (0, 0, w, h), depth=1.0)
    accent = shade(GREEN, light) if light <= 1.0 else mix_colour(GREEN, rgb("#ffffff"), light - 1.0)
    canvas.fill(box(4, h - 6, w - 4, h - 3, 1.5), solid(accent), (0, 0, w, h))
    text, scale = "WEAPONS", 2
    tx = (w - text_width(text, scale)) // 2
    stamp_text(canvas, text, tx + press, (h - 14 * scale) // 2 + press, scale, rgb("#ffffff"))
    # Sight on the left, arrows on the right.
    sx, sy = 34.0 + press, h / 2.0 + press
    sight = union(ring(circle(sx, sy, 10), 2.5), segment(sx - 15, sy, sx + 15, sy, 2), segment(sx, sy - 15, sx, sy + 15, 2))
    canvas.fill(sight, solid(accent), (0, 0, w, h))
    for k in range(2):
        ax = w - 52 + k * 14 + press
        arrow = union(segment(ax - 5, 9 + press, ax + 6, sy, 4), segment(ax + 6, sy, ax - 5, h - 9 + press, 4))
        canvas.fill(arrow, solid(accent), (0, 0, w, h))
    return canvas


# --- menu ------------------------------------------------------------------------------

MENU_BUTTON = (100, 50)
YELLOW = rgb("#ffd21f")


def menu_button(face, rim):
    """The hovered or pressed face of a menu button; its caption is a label drawn over it."""
    w, h = MENU_BUTTON
    canvas = Canvas(w, h)
    canvas.fill(box(0, 0, w, h), solid(rim), (0, 0, w, h), soft=0.01)
    canvas.fill(box(3, 3, w - 3, h - 3), brushed(shade(face, 1.15), shade(face, 0.85), 0, h, seed=3),
                (0, 0, w, h), soft=0.01)
    return canvas


def keys_panel():
    """The menu's right third: a dark plate framed in yellow, under the key reference."""
    w, h = 427, 720
    canvas = Canvas(w, h)
    canvas.fill(box(0, 0, w, h), solid(YELLOW), (0, 0, w, h), soft=0.01)
    canvas.fill(box(8, 8, w - 8, h - 8, 6), brushed(rgb("#1d2430"), rgb("#10141b"), 0, h, seed=12),
                (0, 0, w, h))
    canvas.fill(box(24, 66, w - 24, 69), solid(with_alpha(YELLOW, 0.8)), (0, 60, w, 75))
    return canvas


def option_panel():
    """The plate behind the option screen's settings."""
    w, h = OPTION_PANEL[2], OPTION_PANEL[3]
    canvas = Canvas(w, h)
    panel(canvas, box(2, 2, w - 2, h - 2, 8), hull_paint(0, h), (0, 0, w, h))
    recess(canvas, box(16, 46, w - 16, h - 16, 6), (12, 42, w - 12, h - 12), floor=rgb("#0c1016"))
    return canvas


PICTURES = {
    "sprit/navTab.png": nav_overlay,
    "sprit/turretTab.png": turret_overlay,
    "sprit/btnSwapToWeap.png": swap_button,
    "sprit/btnSwapToWeapHover.png": lambda: swap_button(light=1.35),
    "sprit/btnSwapToWeapPressed.png": lambda: swap_button(light=0.75, press=1),
    "sprit/menuButtonHover.png": lambda: menu_button(rgb("#3fa9ff"), YELLOW),
    "sprit/menuButtonPressed.png": lambda: menu_button(rgb("#1a4f8a"), YELLOW),
    "sprit/keysPanel.png": keys_panel,
    "sprit/optionPanel.png": option_panel,
}
