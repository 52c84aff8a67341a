"""Sprites of the world's objects: ship, rock, planets, beacon, ping,
projectiles and energy devices.

Every sprite is square with a transparent background.  Objects that have a
heading (the ship, the projectiles) face right: at angle 0 the game moves
them along +x.  Light comes from the upper left on every sprite.
"""

import math
import random

from metal import shade, with_alpha
from raster import (Canvas, box, circle, clamp, ellipse, fbm, intersect, mix_colour, polygon,
                    rgb, ring, segment, solid, subtract, union, value_noise)

LIGHT = (-0.55, -0.6, 0.58)
_norm = math.sqrt(sum(c * c for c in LIGHT))
LIGHT = tuple(c / _norm for c in LIGHT)


# --- planets ---------------------------------------------------------------------

# Planets are often seen several hundred pixels wide, so they get the largest
# sprites; shapes below are laid out for 256 pixels and scaled by K.
PLANET = 384
K = PLANET / 256.0

class Sphere:
    """Maps canvas points on a disc to the surface of a lit ball."""

    def __init__(self, cx, cy, radius):
        self.cx, self.cy, self.r = cx, cy, radius

    def surface(self, x, y):
        """(nx, ny, nz, lon, lat) of the point, or None off the disc."""
        nx, ny = (x - self.cx) / self.r, (y - self.cy) / self.r
        d2 = nx * nx + ny * ny
        if d2 >= 1.0:
            nx, ny, d2 = nx / math.sqrt(d2) * 0.9999, ny / math.sqrt(d2) * 0.9999, 0.9998
        nz = math.sqrt(1.0 - d2)
        return nx, ny, nz, math.atan2(nx, nz), math.asin(ny)

    @staticmethod
    def light(nx, ny, nz, ambient=0.06):
        lit = nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]
        # A soft terminator reads better at small sizes than a hard one.
        return ambient + (1.0 - ambient) * clamp(lit * 1.15 + 0.12)


def _planet(size, radius, surface, halo=None, halo_width=10.0, emission=None):
    """Draw a lit ball; surface(lon, lat, nx, ny, nz) gives its colour,
    emission (optional) a self-lit colour added regardless of light."""
    canvas = Canvas(size, size)
    c = size / 2.0
    ball = Sphere(c, c, radius)
    if halo:
        # Atmosphere glow outside the disc, brighter on the lit side.
        def halo_paint(x, y):
            d = math.hypot(x - c, y - c) - radius
            side = clamp(0.55 - ((x - c) * LIGHT[0] + (y - c) * LIGHT[1]) / radius * -0.6)
            fall = clamp(1.0 - d / halo_width) ** 2
            return with_alpha(halo, fall * (0.35 + 0.65 * side))
        canvas.fill(circle(c, c, radius + halo_width), halo_paint,
                    (c - radius - halo_width, c - radius - halo_width,
                     c + radius + halo_width, c + radius + halo_width))

    def paint(x, y):
        nx, ny, nz, lon, lat = ball.surface(x, y)
        base = surface(lon, lat, nx, ny, nz)
        k = Sphere.light(nx, ny, nz)
        col = shade(base, k)
        if halo:
            rim = (1.0 - nz) ** 3
            col = mix_colour(col, with_alpha(halo, 1.0), clamp(rim * 0.8 * (0.3 + k)))
        if emission:
            glow = emission(lon, lat, nx, ny, nz)
            col = (clamp(col[0] + glow[0]), clamp(col[1] + glow[1]), clamp(col[2] + glow[2]), 1.0)
        return col

    canvas.fill(circle(c, c, radius), paint, (c - radius - 1, c - radius - 1, c + radius + 1, c + radius + 1))
    return canvas


def _palette(stops, t):
    """Piecewise-linear colour ramp; stops is a list of (t, colour)."""
    t = clamp(t)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix_colour(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0.0)
    return stops[-1][1]


def planet_home():
    """Blue ocean world with green and ochre continents, ice caps and clouds."""
    deep, shallow = rgb("#123a7a"), rgb("#2f78c4")
    land = [(0.0, rgb("#3f8f3a")), (0.5, rgb("#6a9a3c")), (1.0, rgb("#b59a5a"))]
    ice, cloud = rgb("#eef4fa"), rgb("#ffffff")

    def surface(lon, lat, nx, ny, nz):
        h = fbm(lon * 2.2 + 10, lat * 2.2 + 3, 11, 5)
        if abs(lat) > 1.22 + 0.1 * fbm(lon * 4, lat * 4, 12, 2):
            col = ice
        elif h > 0.55:
            col = _palette(land, (h - 0.55) * 4.0)
        else:
            col = mix_colour(deep, shallow, clamp((h - 0.3) * 3.5))
        cl = fbm(lon * 3.0 + 40, lat * 5.0, 13, 4)
        return mix_colour(col, cloud, clamp((cl - 0.52) * 3.2) * 0.9)

    return _planet(PLANET, 108 * K, surface, halo=rgb("#6fb8ff"), halo_width=14 * K)


def planet_ringed():
    """Banded ochre gas giant with a storm and a tilted ring."""
    size, radius = PLANET, 74 * K
    bands = [(0.0, rgb("#f1d9a6")), (0.2, rgb("#d79a5a")), (0.35, rgb("#f3e1b8")),
             (0.5, rgb("#b86a3a")), (0.65, rgb("#e8c48c")), (0.8, rgb("#a9643e")),
             (1.0, rgb("#f0d7a8"))]
    storm = rgb("#c0452c")

    def surface(lon, lat, nx, ny, nz):
        wobble = 0.06 * (fbm(lon * 3.0, lat * 9.0, 21, 3) - 0.5)
        t = (math.sin((lat + wobble) * 5.5) * 0.5 + 0.5)
        col = _palette(bands, t)
        sd = math.hypot((lon + 0.25) / 0.3, (lat - 0.3) / 0.11)
        if sd < 1.0:
            col = mix_colour(col, storm, clamp((1.0 - sd) * 2.0) * 0.85)
        return col

    c = size / 2.0
    tilt = -0.32           # ring plane turned so it climbs to the right
    rx_out, rx_in, squash = 124.0 * K, 88.0 * K, 0.3
    ring_bands = [(0.0, rgb("#7c6448", 0.55)), (0.3, rgb("#d9c39a", 0.9)), (0.55, rgb("#a68a63", 0.35)),
                  (0.62, rgb("#e6d2ab", 0.85)), (1.0, rgb("#8d7658", 0.5))]

    def ring_frame(x, y):
        dx, dy = x - c, y - c
        u = dx * math.cos(tilt) + dy * math.sin(tilt)
        v = (-dx * math.sin(tilt) + dy * math.cos(tilt)) / squash
        return u, v

    def ring_shape(x, y):
        u, v = ring_frame(x, y)
        rho = math.hypot(u, v)
        return max(rho - rx_out, rx_in - rho) * squash * 1.6

    def ring_paint(front):
        def paint(x, y):
            u, v = ring_frame(x, y)
            if (v > 0) != front:
                return (0, 0, 0, 0)
            rho = math.hypot(u, v)
            return _palette(ring_bands, (rho - rx_in) / (rx_out - rx_in))
        return paint

    back = Canvas(size, size)
    back.fill(ring_shape, ring_paint(False))
    ball = _planet(size, radius, surface, halo=rgb("#ffd9a0"), halo_width=6 * K)
    front = Canvas(size, size)
    front.fill(ring_shape, ring_paint(True))
    return _stack(size, back, ball, front)


def _stack(size, *layers):
    out = Canvas(size, size)
    for layer in layers:
        for i in range(size * size):
            a = layer.a[i]
            if a <= 0.0:
                continue
            keep = 1.0 - a
            out.r[i] = layer.r[i] + out.r[i] * keep
            out.g[i] = layer.g[i] + out.g[i] * keep
            out.b[i] = layer.b[i] + out.b[i] * keep
            out.a[i] = a + out.a[i] * keep
    return out


def _great_circle(lon1, lat1, lon2, lat2):
    """Angular distance between two points of a sphere (lat measured downwards)."""
    s = (math.sin(lat1) * math.sin(lat2) + math.cos(lat1) * math.cos(lat2) * math.cos(lon1 - lon2))
    return math.acos(clamp(s, -1.0, 1.0))


def planet_cratered():
    """Rust-red desert world pocked with craters."""
    rng = random.Random(2024)
    craters = [(rng.uniform(-1.3, 1.3), rng.uniform(-1.1, 1.1), rng.uniform(0.07, 0.22))
               for _ in range(22)]
    dust = [(0.0, rgb("#6e2a17")), (0.45, rgb("#b2512b")), (0.75, rgb("#d98a52")), (1.0, rgb("#f0c08a"))]

    def surface(lon, lat, nx, ny, nz):
        h = fbm(lon * 2.5 + 5, lat * 2.5 + 9, 31, 5)
        k = 1.0
        for clon, clat, cr in craters:
            d = _great_circle(lon, lat, clon, clat) / cr
            if d < 1.2:
                # s > 0 on the side of the crater that faces the light.
                s = ((lon - clon) * LIGHT[0] + (lat - clat) * LIGHT[1]) / cr
                if d < 1.0:
                    k *= 0.82 - 0.3 * s          # bowl: the far wall catches the light
                else:
                    k *= 1.0 + 0.25 * s          # raised rim
        col = _palette(dust, h * 1.2 - 0.05)
        if abs(lat) > 1.3:
            col = mix_colour(col, rgb("#f4e6dc"), 0.7)
        return shade(col, k)

    return _planet(PLANET, 104 * K, surface, halo=rgb("#e07a50"), halo_width=6 * K)


def planet_ice():
    """Pale ice world crossed by dark blue fractures."""
    ice = [(0.0, rgb("#8fc6d9")), (0.5, rgb("#d8eef5")), (1.0, rgb("#ffffff"))]
    crack = rgb("#1d4f7a")

    def surface(lon, lat, nx, ny, nz):
        h = fbm(lon * 2.0 + 2, lat * 2.0 + 7, 41, 4)
        col = _palette(ice, h * 1.4 - 0.2)
        ridge = 1.0 - abs(2.0 * fbm(lon * 3.2 + 20, lat * 3.2 + 1, 42, 3) - 1.0)
        col = mix_colour(col, crack, clamp((ridge - 0.86) * 9.0) * 0.85)
        band = math.sin(lat * 9.0 + 2.0 * h)
        return mix_colour(col, rgb("#a7b8e8"), clamp(band - 0.7) * 0.5)

    return _planet(PLANET, 96 * K, surface, halo=rgb("#bff0ff"), halo_width=10 * K)


def planet_lava():
    """Black basalt world split by glowing magma."""
    rock = [(0.0, rgb("#141012")), (0.6, rgb("#3a2a26")), (1.0, rgb("#5d4236"))]

    def surface(lon, lat, nx, ny, nz):
        return _palette(rock, fbm(lon * 3.0, lat * 3.0, 51, 4) * 1.3 - 0.15)

    def emission(lon, lat, nx, ny, nz):
        ridge = 1.0 - abs(2.0 * fbm(lon * 2.6 + 4, lat * 2.6 + 8, 52, 4) - 1.0)
        heat = clamp((ridge - 0.78) * 5.0)
        heat *= 0.6 + 0.4 * value_noise(lon * 9, lat * 9, 53)
        return (heat * 1.0, heat * (0.25 + 0.6 * heat), heat * heat * 0.15)

    return _planet(PLANET, 100 * K, surface, halo=rgb("#ff5a1e"), halo_width=12 * K, emission=emission)


# --- rock ------------------------------------------------------------------------

def rock():
    """Irregular, lumpy asteroid with scattered craters."""
    size, c = 256, 128.0
    rng = random.Random(7)
    corners = []
    n = 17
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uniform(-0.12, 0.12)
        r = 108.0 * (0.68 + 0.32 * rng.random())
        corners.append((c + r * math.cos(a), c + r * math.sin(a) * 0.84))
    body = polygon(corners)
    craters = []
    while len(craters) < 8:
        cx, cy, cr = c + rng.uniform(-62, 62), c + rng.uniform(-52, 52), rng.uniform(7, 19)
        if body(cx, cy) < -cr and all(math.hypot(cx - x, cy - y) > cr + r + 6 for x, y, r in craters):
            craters.append((cx, cy, cr))
    base = [(0.0, rgb("#3a3029")), (0.45, rgb("#76634f")), (1.0, rgb("#b39b7c"))]

    def paint(x, y):
        # Light it as a squashed ball whose normal is bent by large-scale bumps.
        nx, ny = (x - c) / 112.0, (y - c) / 96.0
        nz = math.sqrt(max(0.05, 1.0 - nx * nx - ny * ny))
        bx = fbm(x / 26.0, y / 26.0, 61, 3) - 0.5
        by = fbm(x / 26.0 + 7.1, y / 26.0 + 3.3, 63, 3) - 0.5
        k = Sphere.light(nx + bx * 1.4, ny + by * 1.4, nz, ambient=0.08)
        k *= 0.6 + 0.4 * clamp(-body(x, y) / 10.0)
        for cx, cy, cr in craters:
            d = math.hypot(x - cx, y - cy) / cr
            if d < 1.3:
                s = ((x - cx) * LIGHT[0] + (y - cy) * LIGHT[1]) / cr
                k *= (0.8 - 0.45 * s) if d < 1.0 else (1.0 + 0.3 * s)
        tone = fbm(x / 40.0, y / 40.0, 62, 3) * 1.2 - 0.1
        grain = (value_noise(x / 2.2, y / 2.2, 64) - 0.5) * 0.12
        col = shade(_palette(base, tone), k)
        return (clamp(col[0] + grain), clamp(col[1] + grain), clamp(col[2] + grain), 1.0)

    canvas = Canvas(size, size)
    canvas.fill(body, paint)
    return canvas


# --- ship ------------------------------------------------------------------------

def ship():
    """Light grey arrowhead fighter, nose to the right, engines glowing aft."""
    size = 128
    canvas = Canvas(size, size)
    hull = rgb("#c9ced6")
    dark = rgb("#2a2f38")
    accent = rgb("#e8781e")
    cy = 64.0

    def mirrored(points):
        return points + [(x, 2 * cy - y) for (x, y) in reversed(points)]

    fuselage = polygon(mirrored([(122, 64), (104, 56), (78, 50), (46, 50), (30, 54)]))
    wing_top = polygon([(84, 56), (52, 14), (40, 12), (36, 18), (46, 54)])
    wing_bot = polygon([(x, 2 * cy - y) for (x, y) in [(84, 56), (52, 14), (40, 12), (36, 18), (46, 54)]])
    pod_top = box(20, 40, 50, 52, 4)
    pod_bot = box(20, 76, 50, 88, 4)
    whole = union(fuselage, wing_top, wing_bot, pod_top, pod_bot)

    # Exhaust glow behind the pods and the fuselage.
    for ey in (46.0, 64.0, 82.0):
        glow = rgb("#7fd8ff")
        canvas.fill(ellipse(16, ey, 14, 5), lambda x, y, ey=ey, glow=glow: with_alpha(
            glow, clamp(1.0 - math.hypot((x - 18) / 14.0, (y - ey) / 5.0)) * 0.9), soft=3.0)
        canvas.fill(ellipse(19, ey, 4, 3), solid(rgb("#ffffff")))

    # Dark outline so the silhouette reads at any size.
    canvas.fill(lambda x, y: whole(x, y) - 1.5, solid(dark))

    def metal(base):
        def paint(x, y):
            k = 1.08 - (y - 14) / 114.0 * 0.45
            k += (fbm(x / 5.0, y / 30.0, 71, 2) - 0.5) * 0.12
            return shade(base, k)
        return paint

    canvas.fill(union(wing_top, wing_bot), metal(rgb("#aab0ba")))
    canvas.fill(union(pod_top, pod_bot), metal(rgb("#8d949f")))
    canvas.fill(fuselage, metal(hull))
    # Orange wing stripes and nose flash.
    canvas.fill(polygon([(62, 30), (54, 19), (47, 18), (55, 30)]), solid(accent))
    canvas.fill(polygon([(62, 98), (54, 109), (47, 110), (55, 98)]), solid(accent))
    canvas.fill(polygon([(122, 64), (110, 59.5), (110, 68.5)]), solid(accent))
    # Panel lines.
    for line in (segment(46, 64, 76, 64, 1.0), segment(62, 51, 62, 77, 1.0),
                 segment(36, 45, 36, 47, 1.0), segment(36, 81, 36, 83, 1.0)):
        canvas.fill(line, solid(with_alpha(dark, 0.55)))
    # Canopy with a highlight.
    canvas.fill(ellipse(90, 64, 13, 6.5), solid(dark))

    def glass(x, y):
        t = clamp((y - 58) / 12.0)
        return mix_colour(rgb("#9fe4ff"), rgb("#1c4f8c"), t)
    canvas.fill(ellipse(90, 64, 11.5, 5.2), glass)
    canvas.fill(ellipse(93, 61.5, 5, 1.6), solid(rgb("#ffffff", 0.8)))
    # Nozzles.
    for ey in (46.0, 82.0):
        canvas.fill(box(18, ey - 4, 23, ey + 4, 1.5), solid(rgb("#3a3f48")))
    canvas.fill(box(27, 58, 32, 70, 1.5), solid(rgb("#3a3f48")))
    return canvas


# --- small markers ---------------------------------------------------------------

def beacon():
    """Lime target marker: a diamond in a broken ring, with a soft glow."""
    size, c = 64, 32.0
    canvas = Canvas(size, size)
    lime, dark = rgb("#b6ff3a"), rgb("#1b3300")
    canvas.fill(circle(c, c, 31), lambda x, y: with_alpha(
        lime, 0.35 * clamp(1.0 - math.hypot(x - c, y - c) / 31.0) ** 1.5))
    arc = subtract(ring(circle(c, c, 24), 4.0),
                   union(box(c - 5, 0, c + 5, size), box(0, c - 5, size, c + 5)))
    canvas.fill(lambda x, y: arc(x, y) - 1.2, solid(dark))
    canvas.fill(arc, solid(lime))
    diamond = polygon([(c, c - 15), (c + 11, c), (c, c + 15), (c - 11, c)])
    canvas.fill(lambda x, y: diamond(x, y) - 1.5, solid(dark))

    def core(x, y):
        t = clamp((math.hypot(x - c, y - c)) / 14.0)
        return mix_colour(rgb("#ffffff"), lime, t)
    canvas.fill(diamond, core)
    for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0)):
        tick = segment(c + dx * 27, c + dy * 27, c + dx * 31, c + dy * 31, 3.0)
        canvas.fill(tick, solid(lime))
    return canvas


def ping():
    """Small soft cyan dot."""
    size, c = 32, 16.0
    canvas = Canvas(size, size)

    def paint(x, y):
        t = clamp(math.hypot(x - c, y - c) / 15.0)
        core = clamp(1.0 - t * 3.0)
        col = mix_colour(rgb("#5fe8ff"), rgb("#ffffff"), core)
        return with_alpha(col, (1.0 - t) ** 2)
    canvas.fill(circle(c, c, 15.5), paint)
    return canvas


def burst():
    """A hit: a white-hot core in an orange star of sparks, fading out to the edges."""
    size, c = 64, 32.0
    canvas = Canvas(size, size)
    rays = 9

    def paint(x, y):
        r = math.hypot(x - c, y - c) / 31.0
        a = math.atan2(y - c, x - c)
        spike = 0.55 + 0.45 * abs(math.cos(a * rays / 2.0)) ** 6
        reach = clamp(1.0 - r / spike)
        col = mix_colour(rgb("#ff5a00"), rgb("#fff6c0"), clamp(1.0 - r * 2.2))
        return with_alpha(col, reach ** 1.2)
    canvas.fill(circle(c, c, 31.5), paint)
    return canvas


# --- projectiles -----------------------------------------------------------------

def _tracer(core, glow, flare):
    """A shot seen from behind as it flies off: a white-hot core in a glow with four short
    flares, so that it reads at the few pixels it is drawn at."""
    size, c = 64, 32.0
    canvas = Canvas(size, size)

    def halo(x, y):
        t = clamp(math.hypot(x - c, y - c) / 31.0)
        return with_alpha(glow, (1.0 - t) ** 2.2)
    canvas.fill(circle(c, c, 31.5), halo)
    for dx, dy in ((1, 0), (0, 1)):
        ray = segment(c - dx * 26, c - dy * 26, c + dx * 26, c + dy * 26, 2.2)
        canvas.fill(ray, lambda x, y: with_alpha(flare, 0.8 * clamp(1.0 - math.hypot(x - c, y - c) / 26.0)))

    def hot(x, y):
        t = clamp(math.hypot(x - c, y - c) / 9.0)
        return mix_colour(rgb("#ffffff"), core, t)
    canvas.fill(circle(c, c, 9), hot)
    return canvas


def proj_light():
    """Light shell: a cyan tracer."""
    return _tracer(rgb("#7fe9ff"), rgb("#2fc6ff"), rgb("#d8f7ff"))


def proj_heavy():
    """Heavy shell: a big orange tracer."""
    return _tracer(rgb("#ffd27a"), rgb("#ff6a00"), rgb("#fff0b0"))


def proj_arc():
    """Violet plasma orb wrapped in crackling arcs."""
    size = 64
    canvas = Canvas(size, size)
    violet, pink = rgb("#b34dff"), rgb("#ffb3ff")
    cx, cy = 38.0, 32.0
    canvas.fill(circle(cx, cy, 24), lambda x, y: with_alpha(
        violet, 0.55 * clamp(1.0 - math.hypot(x - cx, y - cy) / 24.0) ** 1.6))
    rng = random.Random(5)
    # Two jagged loops of lightning around the orb, open at the back.
    for loop, radius in enumerate((15.0, 19.0)):
        start = math.pi * (0.75 + 0.2 * loop)
        pts = []
        for i in range(15):
            a = start + i * (1.5 * math.pi) / 14
            r = radius + rng.uniform(-2.5, 2.5)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a) * 0.9))
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            canvas.fill(segment(ax, ay, bx, by, 3.5), solid(with_alpha(violet, 0.5)))
            canvas.fill(segment(ax, ay, bx, by, 1.4), solid(pink))
    # Trailing sparks behind the orb.
    for i in range(5):
        sx, sy = 6 + i * 4.5, cy + rng.uniform(-7, 7)
        canvas.fill(circle(sx, sy, 1.0 + i * 0.35), solid(with_alpha(pink, 0.3 + 0.12 * i)))

    def core(x, y):
        t = clamp(math.hypot(x - cx, y - cy) / 11.0)
        return mix_colour(rgb("#ffffff"), violet, t ** 1.5)
    canvas.fill(circle(cx, cy, 11), core)
    return canvas


# --- energy devices --------------------------------------------------------------

def battery():
    """Upright power cell with a charge gauge."""
    size = 128
    canvas = Canvas(size, size)
    shell = box(36, 22, 92, 114, 8)
    cap = box(52, 12, 76, 24, 3)
    canvas.fill(lambda x, y: union(shell, cap)(x, y) - 2, solid(rgb("#101418")))

    def metal(x, y):
        u = (x - 36) / 56.0
        return shade(rgb("#6d7a8a"), 0.7 + 0.6 * math.sin(u * math.pi) - 0.25 * u)
    canvas.fill(cap, metal)
    canvas.fill(shell, metal)
    canvas.fill(box(46, 34, 82, 104, 4), solid(rgb("#12202a")))
    for i in range(5):
        y0 = 92 - i * 13
        col = rgb("#5dff7a") if i < 4 else rgb("#2a4a32")
        canvas.fill(box(50, y0, 78, y0 + 9, 2), solid(col))
    canvas.fill(polygon([(68, 40), (56, 62), (64, 62), (58, 80), (72, 56), (64, 56)]),
                solid(rgb("#0c1116", 0.85)))
    return canvas


def generator():
    """Round reactor core: a glowing centre inside a ribbed housing."""
    size, c = 128, 64.0
    canvas = Canvas(size, size)
    canvas.fill(circle(c, c, 56), solid(rgb("#101418")))

    def housing(x, y):
        nx, ny = (x - c) / 54.0, (y - c) / 54.0
        nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
        rib = 0.85 + 0.15 * math.cos(math.atan2(y - c, x - c) * 12)
        return shade(rgb("#7a8594"), Sphere.light(nx, ny, nz, 0.25) * rib)
    canvas.fill(circle(c, c, 54), housing)
    canvas.fill(circle(c, c, 34), solid(rgb("#0c1116")))

    def core(x, y):
        t = clamp(math.hypot(x - c, y - c) / 30.0)
        return mix_colour(rgb("#ffffff"), rgb("#ffb020"), t ** 0.8)
    canvas.fill(circle(c, c, 30), core)
    for k in range(3):
        a = k * 2 * math.pi / 3 + 0.3
        canvas.fill(segment(c + 8 * math.cos(a), c + 8 * math.sin(a),
                            c + 29 * math.cos(a), c + 29 * math.sin(a), 6), solid(rgb("#3a2a10", 0.7)))
    return canvas


PICTURES = {
    "sprite/ship.png": ship,
    "sprite/rock.png": rock,
    "sprite/planet.png": planet_home,
    "sprite/planet1.png": planet_ringed,
    "sprite/planet2.png": planet_cratered,
    "sprite/planet3.png": planet_ice,
    "sprite/planetf.png": planet_lava,
    "sprite/balise.png": beacon,
    "sprite/ping.png": ping,
    "sprite/proj_light.png": proj_light,
    "sprite/proj_heavy.png": proj_heavy,
    "sprite/proj_arc.png": proj_arc,
    "sprite/battery.png": battery,
    "sprite/generator.png": generator,
    "sprite/burst.png": burst,
}
