"""The battle overlay's pieces and the full-screen effect pictures.

Overlay pieces are drawn at the sizes of the rectangles the game stretches them to, in the
overlay's cyan on dark glass; effect pictures cover the whole 1920 x 1080 screen and rely on
their alpha, because the game lays them over the stage.
"""

import math
import random

from PIL import Image, ImageDraw, ImageFilter

from art_common import Canvas, darker, deepened, lighter, over, require_contrast, with_alpha


def _corner_brackets(canvas, box, colour, length, width):
    x1, y1, x2, y2 = box
    for (x, y, dx, dy) in ((x1, y1, 1, 1), (x2, y1, -1, 1), (x1, y2, 1, -1), (x2, y2, -1, -1)):
        canvas.line([(x + dx * length, y), (x, y), (x, y + dy * length)], fill=colour, width=width)


def _boot(canvas, palette, spec):
    width, height = spec["size"]
    hud, paper = palette.rgb("hud"), palette.rgb("paper")
    canvas.rect((0, 0, width, height), fill=(8, 22, 34, 255))
    for x in range(0, width, 80):
        canvas.line([(x, 0), (x, height)], fill=with_alpha(hud, 40), width=2)
    for y in range(0, height, 80):
        canvas.line([(0, y), (width, y)], fill=with_alpha(hud, 40), width=2)
    # The rabbit emblem: a head with two long ears.
    cx, cy = width / 2, height / 2 - 60
    canvas.rounded((cx - 120, cy - 300, cx - 50, cy - 40), 35, outline=hud, width=10)
    canvas.rounded((cx + 50, cy - 300, cx + 120, cy - 40), 35, outline=hud, width=10)
    canvas.ellipse((cx - 190, cy - 90, cx + 190, cy + 200), outline=hud, width=12)
    canvas.text((cx, cy + 300), spec["label"], 90, paper, weight="bold", anchor="mm")
    canvas.text((cx, cy + 400), spec["subtitle"], 48, hud, anchor="mm")


def _centre_text(canvas, palette, spec):
    width, height = spec["size"]
    hud, paper = palette.rgb("hud"), palette.rgb("paper")
    canvas.rect((0, height / 2 - 130, width, height / 2 + 130), fill=with_alpha((6, 20, 30), 210))
    canvas.line([(0, height / 2 - 130), (width, height / 2 - 130)], fill=hud, width=4)
    canvas.line([(0, height / 2 + 130), (width, height / 2 + 130)], fill=hud, width=4)
    canvas.text((width / 2, height / 2 - 30), spec["label"], 110, paper, weight="bold",
                anchor="mm")
    canvas.text((width / 2, height / 2 + 75), spec["subtitle"], 44, hud, anchor="mm")


def _ring(canvas, palette, spec):
    hud = palette.rgb("hud")
    canvas.ellipse((20, 20, 480, 480), outline=with_alpha(hud, 120), width=6)
    for i in range(12):
        start = i * 30 + 4
        canvas.arc((50, 50, 450, 450), start, start + 18, fill=hud, width=26)
    canvas.arc((110, 110, 390, 390), 0, 250, fill=palette.rgb("gold"), width=10)
    canvas.ellipse((230, 230, 270, 270), fill=hud)


def _frame(canvas, palette, spec):
    width, height = spec["size"]
    hud = palette.rgb("hud")
    _corner_brackets(canvas, (24, 24, width - 24, height - 24), hud, 160, 8)
    canvas.line([(220, 24), (width - 220, 24)], fill=with_alpha(hud, 120), width=3)
    canvas.line([(220, height - 24), (width - 220, height - 24)], fill=with_alpha(hud, 120),
                width=3)
    for y in range(300, 700, 40):
        canvas.line([(24, y), (44, y)], fill=hud, width=3)
        canvas.line([(width - 44, y), (width - 24, y)], fill=hud, width=3)
    # Above the mode lamps, which the game draws at y 59..87 in the middle of the top edge.
    canvas.rounded((width / 2 - 150, 4, width / 2 + 150, 46), 10, fill=with_alpha((8, 22, 34), 200))
    canvas.text((width / 2, 25), spec["label"], 28, hud, weight="bold", anchor="mm")


def _gauge(canvas, palette, spec):
    width, height = spec["size"]
    fill, hud = palette.rgb(spec["colour"]), palette.rgb("hud")
    canvas.rounded((1, 1, width - 2, height - 2), 10, fill=(8, 22, 34, 220), outline=hud, width=2)
    canvas.text((10, height / 2), spec["label"], 16, hud, weight="bold", anchor="lm")
    for i in range(10):
        x = 108 + i * 17
        canvas.rounded((x, 12, x + 12, height - 12), 3, fill=fill)
    canvas.text((width - 8, height / 2), "100%", 15, fill, weight="bold", anchor="rm")


def _lamp(canvas, palette, spec):
    width, height = spec["size"]
    on = spec.get("state") == "on"
    colour = palette.rgb(spec["colours"][spec["name"]])
    fill = colour if on else (20, 34, 44)
    text = palette.rgb("ink") if on else colour
    require_contrast(spec["path"], text, fill)
    canvas.rounded((1, 1, width - 2, height - 2), 8, fill=fill,
                   outline=lighter(colour, 0.2) if on else darker(colour, 0.4), width=2)
    canvas.centred((0, 0, width, height), spec["label"], text, size=16)


HEADER_HEIGHT = 40
JAMMING = (190, 120, 255)


def _radar(canvas, palette, spec):
    width, height = spec["size"]
    on = spec.get("state") == "on"
    green, hud = (110, 240, 150), palette.rgb("hud")
    glass = (6, 26, 20, 240)
    for label in (hud, JAMMING):
        require_contrast(spec["path"], label, over(glass, glass[3], (255, 255, 255)))
    canvas.rounded((1, 1, width - 2, height - 2), 16, fill=glass, outline=hud, width=3)
    cx, cy = width / 2, height / 2 + 6
    for r in (40, 80, 120):
        canvas.ellipse((cx - r, cy - r, cx + r, cy + r), outline=with_alpha(green, 140), width=2)
    canvas.line([(cx - 130, cy), (cx + 130, cy)], fill=with_alpha(green, 90), width=2)
    canvas.line([(cx, cy - 125), (cx, cy + 125)], fill=with_alpha(green, 90), width=2)
    canvas.pieslice((cx - 120, cy - 120, cx + 120, cy + 120), 300, 340, fill=with_alpha(green, 90))
    for bx, by in ((cx + 60, cy - 40), (cx - 70, cy + 30), (cx + 20, cy + 80)):
        canvas.ellipse((bx - 6, by - 6, bx + 6, by + 6), fill=palette.rgb("alarm"))
    if on:
        rng = random.Random(7)
        purple = JAMMING
        # The jamming streaks stay under the header, so they never cross its labels.
        for _ in range(26):
            y = rng.randint(HEADER_HEIGHT, height - 14)
            x = rng.randint(0, width - 120)
            canvas.rect((x, y, x + rng.randint(40, 160), y + rng.randint(2, 6)),
                        fill=with_alpha(purple, 150))
        canvas.text((width - 16, 22), "ECM ACTIVE", 18, purple, weight="bold", anchor="rm")
    canvas.text((16, 22), "RADAR", 18, hud, weight="bold", anchor="lm")


def _ecm(canvas, palette, spec):
    """The ECM lamp. The radar panel is drawn over its lower half, so its face is the top 70 px."""
    width, height = spec["size"]
    on = spec.get("state") == "on"
    purple = (190, 120, 255)
    fill = purple if on else (24, 24, 40)
    text = palette.rgb("ink") if on else lighter(purple, 0.1)
    canvas.rounded((2, 2, width - 3, height - 3), 16, fill=with_alpha(fill, 230),
                   outline=lighter(purple, 0.3) if on else darker(purple, 0.2), width=4)
    for r in (14, 24):
        canvas.arc((30 - r, 36 - r, 30 + r, 36 + r), 300, 420, fill=text, width=4)
    canvas.centred((50, 6, width - 6, 66), spec["label"] + (" ON" if on else " OFF"), text,
                   size=26)


def _window_frame(canvas, palette, spec):
    """A frame drawn over the window's picture: border and corner marks, an open middle."""
    width, height = spec["size"]
    hud = palette.rgb("hud")
    canvas.rounded((3, 3, width - 4, height - 4), 14, outline=hud, width=5)
    _corner_brackets(canvas, (12, 12, width - 12, height - 12), lighter(hud, 0.5), 36, 5)
    canvas.rounded((16, 14, 130, 46), 8, fill=with_alpha((8, 22, 34), 220))
    canvas.text((26, 30), spec["label"], 20, hud, weight="bold", anchor="lm")
    if spec["label"] == "ZOOM":
        cx, cy = width / 2, height / 2
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            canvas.line([(cx + dx * 20, cy + dy * 20), (cx + dx * 60, cy + dy * 60)],
                        fill=palette.rgb("alarm"), width=4)


def _alert(canvas, palette, spec):
    width, height = spec["size"]
    red = palette.rgb("alarm")
    for i in range(6):
        canvas.rect((i * 14, i * 14, width - i * 14, height - i * 14),
                    outline=with_alpha(red, 200 - i * 30), width=14)
    plate = deepened(red, palette.rgb("paper"))
    canvas.rounded((width / 2 - 360, 110, width / 2 + 360, 250), 20, fill=plate)
    canvas.text((width / 2, 160), spec["label"], 86, palette.rgb("paper"), weight="bold",
                anchor="mm")
    canvas.text((width / 2, 226), spec["subtitle"], 34, palette.rgb("paper"), anchor="mm")


def _enemy(canvas, palette, spec):
    canvas.polygon([(16, 3), (29, 28), (3, 28)], fill=palette.rgb("alarm"),
                   outline=palette.rgb("paper"), width=2)


PIECES = {
    "boot": _boot, "centre_text": _centre_text, "ring": _ring, "frame": _frame,
    "gauge": _gauge, "lamp": _lamp, "radar": _radar, "ecm": _ecm,
    "window_frame": _window_frame, "alert": _alert, "enemy": _enemy,
}


def hud(spec, palette):
    canvas = Canvas(spec["size"])
    PIECES[spec["piece"]](canvas, palette, spec)
    return canvas.finish()


# ---- Full-screen effects (not supersampled: soft shapes, drawn straight at their size) ------------

def _sepia(size, palette):
    """The past tint, drawn at alpha 85: warm brown, darker towards the edges."""
    width, height = size
    picture = Image.new("RGB", size, (112, 76, 40))
    glow = Image.new("L", size, 0)
    ImageDraw.Draw(glow).ellipse((-200, -200, width + 200, height + 200), fill=255)
    glow = glow.filter(ImageFilter.GaussianBlur(160))
    return Image.composite(Image.new("RGB", size, (196, 150, 96)), picture, glow)


def _tinted_sheet(size, colour, alpha_centre, alpha_edge):
    width, height = size
    mask = Image.new("L", size, alpha_edge)
    ImageDraw.Draw(mask).ellipse((150, 100, width - 150, height - 100), fill=alpha_centre)
    mask = mask.filter(ImageFilter.GaussianBlur(140))
    sheet = Image.new("RGBA", size, colour + (0,))
    sheet.putalpha(mask)
    return sheet


def _blue(size, palette):
    """The gloomy blue tint, drawn at alpha 180: see-through in the middle, deeper at the edges."""
    return _tinted_sheet(size, (40, 70, 150), 110, 220)


def _darken(size, palette):
    """The battle start-up's darkening, drawn at alpha 255 down to 0 as the overlay boots."""
    return _tinted_sheet(size, (0, 6, 12), 200, 245)


def _lines(size, palette, seed):
    """Speed lines rushing out from the middle; two frames with different lines alternate."""
    width, height = size
    picture = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    rng = random.Random(seed)
    cx, cy = width / 2, height / 2
    for _ in range(90):
        angle = rng.uniform(0, 2 * math.pi)
        inner = rng.uniform(420, 640)
        spread = rng.uniform(0.004, 0.012)
        far = 1400
        points = [(cx + math.cos(angle) * inner, cy + math.sin(angle) * inner),
                  (cx + math.cos(angle - spread) * far, cy + math.sin(angle - spread) * far),
                  (cx + math.cos(angle + spread) * far, cy + math.sin(angle + spread) * far)]
        draw.polygon(points, fill=(255, 255, 255, rng.randint(120, 220)))
    return picture


def _splatter(size, palette):
    """Red paint splashes over the screen: the training round that hits the pilot."""
    width, height = size
    picture = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    rng = random.Random(17)
    red = palette.rgb("alarm")
    for cx, cy, r in ((560, 380, 220), (1380, 640, 180), (1100, 260, 110), (380, 820, 130)):
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=red + (230,))
        for _ in range(16):
            angle = rng.uniform(0, 2 * math.pi)
            dist = r * rng.uniform(1.0, 1.9)
            dr = rng.uniform(10, r * 0.28)
            x, y = cx + math.cos(angle) * dist, cy + math.sin(angle) * dist
            draw.ellipse((x - dr, y - dr, x + dr, y + dr), fill=red + (220,))
            draw.line([(cx, cy), (x, y)], fill=red + (220,), width=int(dr))
    return picture


def _circle(size, palette):
    """The start-up's white disc, subtracted from the cut-in; it grows as the game stretches it."""
    width, height = size
    canvas = Image.new("RGBA", (width * 2, height * 2), (0, 0, 0, 0))
    r = height * 0.42
    ImageDraw.Draw(canvas).ellipse((width - r * 2, height - r * 2, width + r * 2, height + r * 2),
                                   fill=(255, 255, 255, 255))
    return canvas.resize(size, Image.LANCZOS)


EFFECTS = {
    "sepia": _sepia, "blue": _blue, "darken": _darken, "splatter": _splatter, "circle": _circle,
}


def effect(spec, palette):
    size = tuple(spec["size"])
    if spec["effect"] == "lines":
        return _lines(size, palette, spec["seed"])
    return EFFECTS[spec["effect"]](size, palette)
