#!/usr/bin/python3
"""Draws every picture the game loads and writes it beside this script.

Needs only Pillow (Debian: python3-pil). Every random choice comes from a
fixed seed, so running it again gives the same pictures.
"""

import math
import os
import random
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

OUT = os.path.dirname(os.path.abspath(__file__))

BOLD_FONTS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
]


def bold_font(size):
    for path in BOLD_FONTS:
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    sys.exit("draw.py: no bold TrueType font found (apt-get install fonts-dejavu-core)")


def out(name):
    return os.path.join(OUT, name)


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def noise_image(size, seed, spread):
    """Grey noise centred on `spread`, for ImageChops.add(..., offset=-spread)."""
    rng = random.Random(seed)
    w, h = size
    img = Image.new("L", size)
    img.putdata([rng.randint(0, 2 * spread) for _ in range(w * h)])
    return img


def save_gif(rgba, name):
    """GIF has one on/off transparent index: opaque pixels get up to 255
    colours, everything with alpha below half becomes index 255."""
    rgb = rgba.convert("RGB")
    q = rgb.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = q.getpalette()[: 255 * 3]
    pal += [0] * (255 * 3 - len(pal))
    pal += [0, 0, 0]
    q.putpalette(pal)
    hole = rgba.getchannel("A").point(lambda a: 255 if a < 128 else 0)
    q.paste(255, mask=hole)
    q.save(out(name), transparency=255, optimize=False)


# ---------------------------------------------------------------- title strip

def draw_strip():
    w, h = 527, 20
    rng = random.Random(101)
    base = (184, 168, 146)
    # Low-frequency mottling so the stone does not look like plain noise.
    coarse = Image.new("L", (w // 6 + 2, h // 4 + 2))
    coarse.putdata([rng.randint(0, 255) for _ in range(coarse.width * coarse.height)])
    coarse = coarse.resize((w, h), Image.Resampling.BICUBIC).load()

    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            v = (coarse[x, y] - 128) / 128 * 7 + rng.uniform(-6, 6)
            r = rng.random()
            if r < 0.06:
                v -= rng.uniform(18, 34)   # dark grains
            elif r < 0.09:
                v += rng.uniform(14, 24)   # light grains
            px[x, y] = tuple(clamp(c + v * (1.0 if i == 0 else 0.92 if i == 1 else 0.8))
                             for i, c in enumerate(base))

    def shade(x, y, colour, keep):
        px[x, y] = tuple(clamp(colour[i] * (1 - keep) + px[x, y][i] * keep) for i in range(3))

    # Raised bevel: light on top and left, dark on bottom and right.
    for x in range(w):
        shade(x, 0, (246, 238, 224), 0.15)
        shade(x, 1, (222, 210, 192), 0.45)
        shade(x, h - 2, (112, 96, 80), 0.45)
        shade(x, h - 1, (62, 50, 40), 0.1)
    for y in range(1, h - 1):
        shade(0, y, (236, 226, 210), 0.3)
        shade(w - 1, y, (80, 66, 54), 0.25)

    img.quantize(colors=256, method=Image.Quantize.MEDIANCUT,
                 dither=Image.Dither.NONE).save(out("strip.bmp"))


# ----------------------------------------------------------------------- icon

def draw_icon_master(size):
    """The V drawn big with its shadow; scaled down for each icon size."""
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    font = bold_font(int(size * 1.02))
    probe = ImageDraw.Draw(Image.new("L", (size, size)))
    l, t, r, b = probe.textbbox((0, 0), "V", font=font)
    shadow_off = int(size * 0.07)
    gw, gh = r - l + shadow_off, b - t + shadow_off
    ox = (size - gw) // 2 - l
    oy = (size - gh) // 2 - t

    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).text((ox, oy), "V", font=font, fill=255)
    # A slightly fattened mask keeps the letter bold at 32 px.
    mask = mask.filter(ImageFilter.MaxFilter(size // 64 * 2 + 1))

    shadow = Image.new("RGBA", (size, size), (0, 0, 0, 255))
    smask = ImageChops.offset(mask, shadow_off, shadow_off)
    img.paste(shadow, mask=smask)

    grad = Image.new("RGBA", (size, size))
    gp = grad.load()
    top, bottom = (255, 110, 240), (196, 0, 168)
    for y in range(size):
        c = tuple(clamp(v) for v in mix(top, bottom, y / (size - 1))) + (255,)
        for x in range(size):
            gp[x, y] = c
    img.paste(grad, mask=mask)

    # Thin bright rim on the upper-left edges of the letter.
    k = size // 64
    rim = ImageChops.subtract(mask, ImageChops.offset(mask, k, k))
    img.paste(Image.new("RGBA", (size, size), (255, 190, 250, 255)), mask=rim)
    return img


def write_ico_32(img, name):
    """Classic 32-bit BMP-style ICO entry: every Qt/Pillow/ImageMagick reader
    understands it, unlike PNG-in-ICO."""
    w, h = img.size
    px = img.load()
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = px[x, y]
            xor += bytes((b, g, r, a))
    row_bytes = ((w + 31) // 32) * 4
    andmask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(w):
            if px[x, y][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        andmask += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0,
                         len(xor) + len(andmask), 0, 0, 0, 0)
    data = header + xor + andmask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(data), 6 + 16)
    with open(out(name), "wb") as f:
        f.write(icondir + entry + data)


def draw_icon():
    master = draw_icon_master(1024)
    master.resize((256, 256), Image.Resampling.LANCZOS).save(out("icon-256.png"))
    small = master.resize((32, 32), Image.Resampling.LANCZOS)
    small.save(out("icon.png"))
    write_ico_32(small, "icon.ico")


# ------------------------------------------------------------ lane separators

def draw_lane(name, colour):
    w, h = 460, 9
    r = h / 2
    ss = 4
    img = Image.new("RGBA", (w, h))
    px = img.load()
    edge = tuple(c * 0.62 for c in colour)
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0]
            inside = 0
            for sy in range(ss):
                for sx in range(ss):
                    fx = x + (sx + 0.5) / ss
                    fy = y + (sy + 0.5) / ss
                    cx = min(max(fx, r), w - r)
                    d = math.hypot(fx - cx, fy - r) / r
                    if d > 1.0:
                        continue
                    inside += 1
                    # White core, full colour in the middle, darker rim.
                    if d < 0.62:
                        c = mix((255, 255, 255), colour, smoothstep(0.0, 0.62, d) ** 0.8)
                    else:
                        c = mix(colour, edge, smoothstep(0.62, 1.0, d))
                    for i in range(3):
                        acc[i] += c[i]
            if inside:
                px[x, y] = tuple(clamp(a / inside) for a in acc) + (255 * inside // (ss * ss),)
    save_gif(img, name)


def draw_lanes():
    draw_lane("lane_green.gif", (40, 205, 60))
    draw_lane("lane_copper.gif", (184, 108, 48))
    draw_lane("lane_blue.gif", (40, 104, 236))
    draw_lane("lane_olive.gif", (132, 134, 28))


# ---------------------------------------------------------------- level balls

def draw_ball(name, body, lines):
    size = 27
    c = size / 2
    rad = 13.0
    ss = 5
    light = (-0.55, -0.62, 0.56)
    ln = math.sqrt(sum(v * v for v in light))
    light = tuple(v / ln for v in light)
    # Tilt the globe so the grid reads as a sphere, not a flat target.
    tx, ty = math.radians(20), math.radians(18)
    step = math.radians(30)
    half_width = math.radians(3.1)

    img = Image.new("RGBA", (size, size))
    px = img.load()
    for y in range(size):
        for x in range(size):
            acc = [0.0, 0.0, 0.0]
            inside = 0
            for sy in range(ss):
                for sx in range(ss):
                    nx = (x + (sx + 0.5) / ss - c) / rad
                    ny = (y + (sy + 0.5) / ss - c) / rad
                    q = 1 - nx * nx - ny * ny
                    if q < 0:
                        continue
                    inside += 1
                    nz = math.sqrt(q)
                    diff = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
                    shade = 0.22 + 0.9 * diff
                    # Globe coordinates of this surface point.
                    y1 = ny * math.cos(tx) - nz * math.sin(tx)
                    z1 = ny * math.sin(tx) + nz * math.cos(tx)
                    x2 = nx * math.cos(ty) + z1 * math.sin(ty)
                    z2 = -nx * math.sin(ty) + z1 * math.cos(ty)
                    lat = math.asin(max(-1.0, min(1.0, y1)))
                    lon = math.atan2(x2, z2)
                    dlat = abs(lat - round(lat / step) * step)
                    dlon = abs(lon - round(lon / step) * step) * math.cos(lat)
                    on_line = dlat < half_width or (dlon < half_width and abs(lat) < math.radians(76))
                    if on_line:
                        col = tuple(v * (0.5 + 0.55 * diff) for v in lines)
                    else:
                        col = tuple(v * shade for v in body)
                    # Soft shine towards the light.
                    shine = math.exp(-((nx + 0.42) ** 2 + (ny + 0.46) ** 2) / 0.045)
                    col = mix(col, (255, 255, 255), shine * 0.85)
                    # Darken the very rim so the ball has an edge on any ground.
                    rim = smoothstep(0.82, 1.0, math.hypot(nx, ny))
                    col = mix(col, tuple(v * 0.35 for v in body), rim * 0.7)
                    for i in range(3):
                        acc[i] += col[i]
            if inside:
                px[x, y] = tuple(clamp(a / inside) for a in acc) + (255 * inside // (ss * ss),)
    save_gif(img, name)


def draw_balls():
    draw_ball("level1.gif", (26, 46, 176), (236, 150, 236))
    draw_ball("level2.gif", (206, 24, 22), (255, 246, 164))
    draw_ball("level3.gif", (242, 132, 12), (176, 252, 144))
    draw_ball("level4.gif", (0, 156, 84), (176, 176, 255))
    draw_ball("level5.gif", (186, 174, 22), (172, 255, 212))


# -------------------------------------------------------------------- enemies
# 1-bit drawings: 0 is black ink, 1 is white paper.

INK, PAPER = 0, 1


def new_sheet():
    img = Image.new("1", (130, 130), PAPER)
    return img, ImageDraw.Draw(img)


def draw_robot(name, antenna=None, eyes="solid", number=None):
    img, d = new_sheet()
    top = 14
    # Antennae first so the head outline sits over their roots.
    if antenna == "short":
        for side in (-1, 1):
            x0 = 65 + side * 25
            d.line([(x0, top + 16), (x0 + side * 9, top + 16), (x0 + side * 12, top + 5)],
                   fill=INK, width=3)
            bx = x0 + side * 13
            d.ellipse([bx - 4, top + 0, bx + 4, top + 8], fill=INK)
    elif antenna == "h":
        for side in (-1, 1):
            x0 = 65 + side * 25
            xa, xb = x0 + side * 8, x0 + side * 17
            d.line([(x0, top + 16), (xa, top + 16)], fill=INK, width=3)
            d.line([(xa, top + 4), (xa, top + 28)], fill=INK, width=3)
            d.line([(xb, top + 4), (xb, top + 28)], fill=INK, width=3)
            d.line([(xa, top + 16), (xb, top + 16)], fill=INK, width=3)

    # Head with ear bolts.
    d.rounded_rectangle([40, top, 90, top + 36], radius=4, outline=INK, width=3)
    if eyes == "solid":
        d.rectangle([49, top + 9, 59, top + 19], fill=INK)
        d.rectangle([71, top + 9, 81, top + 19], fill=INK)
        # A glint makes the solid eyes look alive.
        d.rectangle([51, top + 11, 52, top + 12], fill=PAPER)
        d.rectangle([73, top + 11, 74, top + 12], fill=PAPER)
    else:
        d.rectangle([48, top + 8, 60, top + 20], outline=INK, width=3)
        d.rectangle([70, top + 8, 82, top + 20], outline=INK, width=3)
    # Grille mouth.
    d.rectangle([55, top + 25, 75, top + 30], outline=INK, width=1)
    for gx in range(59, 75, 4):
        d.line([(gx, top + 25), (gx, top + 30)], fill=INK)

    # Neck.
    d.rectangle([58, top + 36, 72, top + 42], outline=INK, width=2)
    d.line([(58, top + 39), (72, top + 39)], fill=INK)

    # Body.
    by0, by1 = top + 42, top + 90
    d.rectangle([32, by0, 98, by1], outline=INK, width=3)
    if number is None:
        # Control panel: a screen and three buttons.
        d.rectangle([44, by0 + 9, 86, by0 + 25], outline=INK, width=2)
        d.line([(48, by0 + 19), (54, by0 + 13), (60, by0 + 19), (66, by0 + 13),
                (72, by0 + 19), (78, by0 + 13), (82, by0 + 17)], fill=INK, width=1)
        for bx in (50, 65, 80):
            d.ellipse([bx - 4, by0 + 31, bx + 4, by0 + 39], outline=INK, width=2)
        d.ellipse([61, by0 + 33, 69, by0 + 37], fill=INK)
    else:
        small = bold_font(15)
        big = bold_font(24)
        word_w = d.textlength("robo", font=small)
        # Struck twice: one-bit glyphs at this size come out too thin.
        for dx in (0, 1):
            d.text((65 - word_w / 2 + dx, by0 + 5), "robo", font=small, fill=INK)
        d.line([(44, by0 + 24), (86, by0 + 24)], fill=INK, width=1)
        num_w = d.textlength(number, font=big)
        d.text((65 - num_w / 2, by0 + 21), number, font=big, fill=INK)

    # Block arms on short shoulders.
    for side in (-1, 1):
        sx = 65 + side * 33
        ax0 = sx + side * 5
        ax1 = ax0 + side * 12
        d.rectangle([min(sx, ax0), by0 + 8, max(sx, ax0), by0 + 13], fill=INK)
        d.rectangle([min(ax0, ax1), by0 + 2, max(ax0, ax1), by0 + 34], fill=INK)

    # Legs and block feet.
    for lx in (50, 80):
        d.rectangle([lx - 4, by1, lx + 4, by1 + 8], outline=INK, width=2)
        d.rectangle([lx - 13, by1 + 8, lx + 13, by1 + 18], fill=INK)
    img.save(out(name))


def draw_chou():
    img, d = new_sheet()
    cy = 68
    for side in (-1, 1):
        tip = (65 + side * 6, cy)
        outer = 65 + side * 56
        tri = [tip, (outer, cy - 44), (outer, cy + 44)]
        d.polygon(tri, outline=INK)
        d.line(tri + [tip], fill=INK, width=3, joint="curve")
        # An inner echo of the outline, like a wing border.
        inner_tip = (65 + side * 20, cy)
        io = outer - side * 6
        d.line([inner_tip, (io, cy - 34), (io, cy + 34), inner_tip], fill=INK, width=1)
        # Eye spot: ring, dark iris, white glint.
        ex = 65 + side * 38
        d.ellipse([ex - 11, cy - 11, ex + 11, cy + 11], outline=INK, width=2)
        d.ellipse([ex - 6, cy - 6, ex + 6, cy + 6], fill=INK)
        d.ellipse([ex - 4, cy - 4, ex - 1, cy - 1], fill=PAPER)
    # Knot in the middle with two curled feelers.
    d.rounded_rectangle([58, cy - 10, 72, cy + 10], radius=4, fill=INK)
    for side in (-1, 1):
        d.line([(65 + side * 3, cy - 10), (65 + side * 9, cy - 24), (65 + side * 16, cy - 30)],
               fill=INK, width=2, joint="curve")
        fx = 65 + side * 18
        d.ellipse([fx - 3, cy - 34, fx + 3, cy - 28], fill=INK)
    img.save(out("chou.bmp"))


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def draw_moku():
    puffs = [(64, 40, 26), (38, 52, 22), (92, 52, 22), (24, 74, 18), (106, 74, 18),
             (48, 84, 24), (82, 84, 24), (65, 70, 32)]
    mask = Image.new("L", (130, 130), 0)
    md = ImageDraw.Draw(mask)
    for x, y, r in puffs:
        md.ellipse([x - r, y - r, x + r, y + r], fill=255)
    mpx = mask.load()

    img, d = new_sheet()
    px = img.load()
    for y in range(130):
        for x in range(130):
            if not mpx[x, y]:
                continue
            # Densest in the middle and on the underside, lighter on top puffs.
            dist = math.hypot((x - 65) / 60, (y - 78) / 52)
            density = 0.93 - 0.3 * smoothstep(0.45, 1.05, dist)
            if (BAYER4[y % 4][x % 4] + 0.5) / 16 < density:
                px[x, y] = INK
    edge = ImageChops.subtract(mask, mask.filter(ImageFilter.MinFilter(5)))
    img.paste(INK, mask=edge)

    # Two round white eyes looking down at the player.
    for ex in (50, 80):
        ey = 64
        d.ellipse([ex - 12, ey - 12, ex + 12, ey + 12], fill=PAPER, outline=INK, width=2)
        d.ellipse([ex - 4, ey - 1, ex + 6, ey + 9], fill=INK)
        d.ellipse([ex - 1, ey + 1, ex + 2, ey + 4], fill=PAPER)
    # Small grumpy mouth.
    d.arc([56, 84, 74, 96], start=200, end=340, fill=PAPER, width=3)
    img.save(out("moku.bmp"))


def draw_enemies():
    draw_robot("enemy.bmp")
    draw_robot("robo2.bmp", antenna="short", number="2")
    draw_robot("robo3.bmp", antenna="h", eyes="hollow", number="3")
    draw_chou()
    draw_moku()


# ---------------------------------------------------------- menu background

def draw_fback():
    w, h = 800, 600
    rng = random.Random(606)
    img = Image.new("RGB", (w, h))
    px = img.load()
    # Mid-tone dusk blue drifting to teal, so white and black captions both read.
    tl, br = (84, 98, 150), (62, 136, 138)
    for y in range(h):
        for x in range(w):
            t = (x / w * 0.45 + y / h * 0.55)
            px[x, y] = tuple(clamp(v) for v in mix(tl, br, t))

    layer = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    for _ in range(26):
        r = rng.randint(30, 150)
        x, y = rng.randint(-60, w + 60), rng.randint(-60, h + 60)
        if rng.random() < 0.5:
            fill = (200, 225, 240, rng.randint(10, 22))
        else:
            fill = (20, 30, 60, rng.randint(10, 22))
        ld.ellipse([x - r, y - r, x + r, y + r], fill=fill)
    # A few long soft ribbons across the screen.
    for i in range(4):
        y0 = rng.randint(60, h - 60)
        amp, per, ph = rng.randint(30, 70), rng.randint(500, 900), rng.random() * 6.3
        pts = [(x, y0 + amp * math.sin(x / per * 6.283 + ph)) for x in range(-10, w + 11, 10)]
        ld.line(pts, fill=(220, 240, 250, 36), width=rng.randint(14, 30), joint="curve")
        ld.line([(x, y + 22) for x, y in pts], fill=(220, 240, 250, 22), width=4)
    layer = layer.filter(ImageFilter.GaussianBlur(10))
    img = Image.alpha_composite(img.convert("RGBA"), layer).convert("RGB")

    grain = noise_image((w, h), 607, 5).convert("RGB")
    img = ImageChops.add(img, grain, 1.0, -5)
    img.save(out("fback.jpg"), quality=85, optimize=True)


# -------------------------------------------------------------- city at night

def draw_spcity():
    w, h = 640, 480
    rng = random.Random(707)
    img = Image.new("RGB", (w, h))
    px = img.load()
    horizon = 360
    for y in range(h):
        t = min(1.0, y / horizon)
        c = mix((4, 8, 30), (30, 40, 96), t ** 1.6)
        c = mix(c, (70, 52, 104), smoothstep(0.6, 1.0, t) * 0.55)
        for x in range(w):
            px[x, y] = tuple(clamp(v) for v in c)

    d = ImageDraw.Draw(img)
    for _ in range(320):
        x, y = rng.randrange(w), rng.randrange(int(horizon * 0.9))
        fade = 1 - y / horizon * 0.7
        v = rng.randint(110, 255) * fade
        tint = rng.choice([(1, 1, 1), (1, 0.95, 0.8), (0.85, 0.9, 1)])
        px[x, y] = tuple(clamp(v * k) for k in tint)
    for _ in range(10):
        x, y = rng.randrange(8, w - 8), rng.randrange(8, 180)
        d.line([(x - 2, y), (x + 2, y)], fill=(130, 140, 190))
        d.line([(x, y - 2), (x, y + 2)], fill=(130, 140, 190))
        d.point((x, y), fill=(255, 255, 255))

    # Moon with a soft halo and a few shadowed seas.
    mx, my, mr = 528, 86, 30
    glow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse([mx - mr - 26, my - mr - 26, mx + mr + 26, my + mr + 26],
                                 fill=(200, 210, 255, 60))
    glow = glow.filter(ImageFilter.GaussianBlur(18))
    img = Image.alpha_composite(img.convert("RGBA"), glow)
    # Moon drawn 4x larger and scaled down for a smooth limb.
    k = 4
    md = 2 * mr + 4
    disc = Image.new("L", (md * k, md * k), 0)
    ImageDraw.Draw(disc).ellipse([2 * k, 2 * k, (md - 2) * k, (md - 2) * k], fill=255)
    seas = Image.new("L", (md * k, md * k), 0)
    sd = ImageDraw.Draw(seas)
    for dx, dy, r in [(-8, -6, 9), (-1, -2, 6), (9, 4, 7), (-2, 13, 6), (12, -12, 4), (-15, 8, 4)]:
        cx, cy = (md / 2 + dx) * k, (md / 2 + dy) * k
        sd.ellipse([cx - r * k, cy - r * k, cx + r * k, cy + r * k], fill=255)
    disc = disc.resize((md, md), Image.Resampling.LANCZOS)
    seas = seas.resize((md, md), Image.Resampling.LANCZOS).filter(ImageFilter.GaussianBlur(2))
    face = Image.composite(Image.new("RGB", (md, md), (206, 198, 172)),
                           Image.new("RGB", (md, md), (246, 240, 214)),
                           seas.point(lambda v: v * 70 // 255))
    face.putalpha(disc)
    img.alpha_composite(face, (mx - md // 2, my - md // 2))

    # Warm haze of city light behind the skyline.
    haze = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(haze).rectangle([0, horizon - 70, w, h], fill=(150, 90, 80, 60))
    haze = haze.filter(ImageFilter.GaussianBlur(40))
    img = Image.alpha_composite(img, haze).convert("RGB")
    d = ImageDraw.Draw(img)

    def building_row(base_y, hmin, hmax, wmin, wmax, colour, lit, window_cols, beacons):
        x = rng.randint(-30, 0)
        while x < w:
            bw = rng.randint(wmin, wmax)
            top = base_y - rng.randint(hmin, hmax)
            shift = rng.randint(-4, 4)
            body = tuple(clamp(v + shift) for v in colour)
            d.rectangle([x, top, x + bw, h], fill=body)
            # Moonlight catches the right-hand edge.
            d.line([(x + bw, top), (x + bw, h)], fill=tuple(clamp(v * 1.5 + 8) for v in body))
            roof = rng.random()
            if roof < 0.22:
                inset = bw // 5
                d.rectangle([x + inset, top - rng.randint(8, 18), x + bw - inset, top], fill=body)
            elif roof < 0.36:
                d.polygon([(x, top), (x + bw // 2, top - rng.randint(10, 26)), (x + bw, top)],
                          fill=body)
            elif roof < 0.5 and bw > 20:
                ax = x + rng.randint(4, bw - 4)
                at = top - rng.randint(14, 34)
                d.line([(ax, top), (ax, at)], fill=body, width=2)
                if beacons:
                    d.rectangle([ax - 1, at - 1, ax + 1, at + 1], fill=(255, 60, 50))
            if lit > 0:
                ww, wh, gx, gy = 3, 4, rng.choice([6, 7, 8]), 8
                for wy in range(top + 6, h - 4, gy):
                    row_on = rng.random() < 0.85
                    for wx in range(x + 4, x + bw - 5, gx):
                        if row_on and rng.random() < lit:
                            wc = rng.choice(window_cols)
                            dim = rng.uniform(0.65, 1.0)
                            d.rectangle([wx, wy, wx + ww - 1, wy + wh - 1],
                                        fill=tuple(clamp(v * dim) for v in wc))
            x += bw + rng.randint(-4, 6)

    warm = [(255, 214, 120), (255, 236, 170), (250, 190, 100)]
    cool = [(190, 220, 255), (255, 236, 170)]
    building_row(horizon, 30, 120, 22, 50, (38, 42, 80), 0.12, [(170, 160, 140)], False)
    building_row(horizon + 40, 50, 160, 28, 62, (20, 22, 48), 0.3, warm + cool, True)
    building_row(h + 10, 40, 125, 40, 80, (8, 9, 22), 0.4, warm, True)

    # Street lights along the bottom edge.
    for x in range(10, w, 38):
        d.ellipse([x - 2, h - 8, x + 2, h - 4], fill=(255, 200, 120))
    img.save(out("spcity.jpg"), quality=85, optimize=True)


# ----------------------------------------------------------------------------

EXPECT = {
    "strip.bmp": ((527, 20), "P"),
    "icon.ico": ((32, 32), "RGBA"),
    "icon.png": ((32, 32), "RGBA"),
    "icon-256.png": ((256, 256), "RGBA"),
    "lane_green.gif": ((460, 9), "P"),
    "lane_copper.gif": ((460, 9), "P"),
    "lane_blue.gif": ((460, 9), "P"),
    "lane_olive.gif": ((460, 9), "P"),
    "level1.gif": ((27, 27), "P"),
    "level2.gif": ((27, 27), "P"),
    "level3.gif": ((27, 27), "P"),
    "level4.gif": ((27, 27), "P"),
    "level5.gif": ((27, 27), "P"),
    "enemy.bmp": ((130, 130), "1"),
    "robo2.bmp": ((130, 130), "1"),
    "robo3.bmp": ((130, 130), "1"),
    "chou.bmp": ((130, 130), "1"),
    "moku.bmp": ((130, 130), "1"),
    "fback.jpg": ((800, 600), "RGB"),
    "spcity.jpg": ((640, 480), "RGB"),
}


def verify():
    bad = 0
    for name, (size, mode) in EXPECT.items():
        with Image.open(out(name)) as im:
            im.load()
            if im.size != size or im.mode != mode:
                print(f"{name}: got {im.size} {im.mode}, want {size} {mode}")
                bad += 1
    return bad


def main():
    draw_strip()
    draw_icon()
    draw_lanes()
    draw_balls()
    draw_enemies()
    draw_fback()
    draw_spcity()
    sys.exit(1 if verify() else 0)


if __name__ == "__main__":
    main()
