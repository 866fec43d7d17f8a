"""Backgrounds: the story's places, the title and menu screens, plain pages and the logo."""

import math
import random

from art_common import (Canvas, darker, fitting_size, font, gradient_canvas, lighter, mix, over,
                        readable_text, require_contrast, with_alpha)
import art_people

WHITE = (255, 255, 255)
CAPTION_ALPHA = 225


def _caption(canvas, palette, text):
    """The place's name in the top-left corner, small, so a tester knows where the story is."""
    if text:
        ink, paper = palette.rgb("ink"), palette.rgb("paper")
        require_contrast(f"caption {text}", paper, over(ink, CAPTION_ALPHA, WHITE))
        canvas.rounded((24, 20, 40 + 26 * len(text) + 24, 72), 16,
                       fill=with_alpha(ink, CAPTION_ALPHA))
        canvas.text((44, 46), text, 28, paper, weight="bold", anchor="lm")


def _hills(canvas, width, horizon, colour, amplitude, seed):
    rng = random.Random(seed)
    points = [(0, canvas.size[1])]
    x = 0
    while x <= width + 240:
        points.append((x, horizon - rng.uniform(0.3, 1.0) * amplitude))
        x += rng.randint(180, 320)
    points.append((width, canvas.size[1]))
    # Eased in-between points turn the zigzag into rolling hills.
    smooth = [points[0]]
    for (x1, y1), (x2, y2) in zip(points[1:-1], points[2:-1]):
        for i in range(12):
            t = i / 12
            ease = (1 - math.cos(t * math.pi)) / 2
            smooth.append((x1 + (x2 - x1) * t, y1 + (y2 - y1) * ease))
    smooth += [points[-2], points[-1]]
    canvas.polygon(smooth, fill=colour)


def _house(canvas, x, base, w, h, wall, roof, window):
    canvas.rect((x, base - h, x + w, base), fill=wall)
    canvas.polygon([(x - 14, base - h), (x + w / 2, base - h - w * 0.45), (x + w + 14, base - h)],
                   fill=roof)
    canvas.rect((x + w * 0.3, base - h * 0.65, x + w * 0.7, base - h * 0.3), fill=window)


def _windmill(canvas, cx, base, palette):
    paper, ink = palette.rgb("paper"), palette.rgb("ink")
    canvas.polygon([(cx - 40, base), (cx - 22, base - 260), (cx + 22, base - 260), (cx + 40, base)],
                   fill=lighter(paper, 0))
    canvas.polygon([(cx - 34, base - 258), (cx, base - 310), (cx + 34, base - 258)],
                   fill=palette.rgb("coral"))
    hub = (cx, base - 262)
    for dx, dy in ((0, -1), (1, 0), (0, 1), (-1, 0)):
        tip = (hub[0] + dx * 170 + dy * 18, hub[1] + dy * 170 - dx * 18)
        canvas.polygon([hub, tip, (tip[0] - dy * 36, tip[1] + dx * 36)],
                       fill=with_alpha(paper, 235), outline=darker(paper, 0.25), width=2)
    canvas.ellipse((hub[0] - 12, hub[1] - 12, hub[0] + 12, hub[1] + 12), fill=ink)


def _town(canvas, palette, base, seed, scale=1.0, night=False):
    rng = random.Random(seed)
    roofs = [palette.rgb(n) for n in ("coral", "steel", "plum", "mint")]
    wall = (46, 54, 88) if night else palette.rgb("paper")
    x = -20
    while x < canvas.size[0]:
        w = rng.randint(90, 150) * scale
        h = rng.randint(80, 160) * scale
        roof = rng.choice(roofs)
        _house(canvas, x, base, w, h, wall, darker(roof, 0.55) if night else roof,
               palette.rgb("gold"))
        x += w + rng.randint(24, 60) * scale


def _sky(size, palette, time):
    skies = {
        "day": (palette.rgb("sky"), lighter(palette.rgb("sky"), 0.6)),
        "morning": ((255, 214, 170), lighter(palette.rgb("sky"), 0.3)),
        "evening": ((92, 70, 140), (250, 150, 96)),
        "night": ((10, 16, 40), (52, 62, 112)),
    }
    top, bottom = skies[time]
    return gradient_canvas(size, top, bottom)


def _clouds(canvas, seed, colour, count=6):
    rng = random.Random(seed)
    width = canvas.size[0]
    for _ in range(count):
        x, y = rng.randint(0, width), rng.randint(60, 380)
        for i in range(4):
            r = rng.randint(40, 80)
            canvas.ellipse((x + i * 55 - r, y - r * 0.6, x + i * 55 + r, y + r * 0.6), fill=colour)


def _scene_title(canvas, palette, spec):
    _clouds(canvas, 3, with_alpha(palette.rgb("paper"), 150))
    _hills(canvas, 1920, 780, lighter(palette.rgb("mint"), 0.2), 140, 5)
    _windmill(canvas, 380, 760, palette)
    _town(canvas, palette, 880, 9, 0.8)
    _hills(canvas, 1920, 960, darker(palette.rgb("grass"), 0.1), 60, 7)
    # A quiet panel behind the logo and the menu column on the right.
    canvas.rounded((1130, 70, 1870, 1050), 40, fill=with_alpha(palette.rgb("ink"), 70))


def _scene_workshop(canvas, palette, spec):
    ink = palette.rgb("ink")
    wood = (176, 128, 86)
    # The wall is a muted cream: the breakfast choice's rows, drawn half see-through, lie on it.
    canvas.rect((0, 0, 1920, 760), fill=(212, 196, 168))
    for x in range(0, 1920, 160):
        canvas.line([(x, 0), (x, 760)], fill=(200, 182, 152), width=6)
    canvas.rect((0, 760, 1920, 1080), fill=wood)
    for y in range(780, 1080, 46):
        canvas.line([(0, y), (1920, y)], fill=darker(wood, 0.15), width=4)
    # A window with morning light.
    canvas.rect((180, 150, 720, 560), fill=(240, 206, 160), outline=darker(wood, 0.3), width=16)
    canvas.line([(450, 150), (450, 560)], fill=darker(wood, 0.3), width=12)
    canvas.line([(180, 355), (720, 355)], fill=darker(wood, 0.3), width=12)
    canvas.polygon([(200, 560), (700, 560), (980, 1080), (20, 1080)],
                   fill=with_alpha((255, 240, 200), 60))
    # Shelves with boxes and tools.
    for y in (260, 470):
        canvas.rect((860, y, 1320, y + 18), fill=darker(wood, 0.2))
    rng = random.Random(4)
    for y in (260, 470):
        x = 880
        while x < 1290:
            w, h = rng.randint(50, 90), rng.randint(50, 120)
            canvas.rect((x, y - h, x + w, y), fill=rng.choice(
                [palette.rgb(n) for n in ("steel", "coral", "mint", "gold")]))
            x += w + 14
    # The support armour at rest on the right, with its rabbit-ear antennae.
    body = palette.rgb("steel")
    canvas.rounded((1440, 300, 1780, 860), 80, fill=body, outline=ink, width=6)
    canvas.ellipse((1490, 160, 1730, 380), fill=lighter(body, 0.2), outline=ink, width=6)
    canvas.rounded((1520, 40, 1570, 220), 24, fill=lighter(body, 0.3), outline=ink, width=5)
    canvas.rounded((1650, 40, 1700, 220), 24, fill=lighter(body, 0.3), outline=ink, width=5)
    canvas.rounded((1530, 250, 1690, 300), 20, fill=palette.rgb("hud"))
    canvas.rect((1460, 860, 1760, 900), fill=darker(wood, 0.35))
    # The workbench in front.
    canvas.rect((0, 840, 760, 890), fill=darker(wood, 0.25))
    canvas.rect((40, 890, 90, 1080), fill=darker(wood, 0.35))
    canvas.rect((660, 890, 710, 1080), fill=darker(wood, 0.35))
    canvas.ellipse((120, 790, 260, 850), fill=palette.rgb("grey"))
    canvas.rect((320, 800, 560, 845), fill=palette.rgb("coral"))


def _scene_memory(canvas, palette, spec):
    _clouds(canvas, 12, with_alpha(palette.rgb("paper"), 170), 5)
    _hills(canvas, 1920, 820, palette.rgb("grass"), 120, 13)
    tree = (112, 84, 60)
    canvas.rect((1320, 420, 1370, 760), fill=tree)
    for dx, dy, r in ((0, 0, 190), (-150, 70, 140), (150, 60, 150), (0, 130, 150)):
        canvas.ellipse((1345 + dx - r, 380 + dy - r, 1345 + dx + r, 380 + dy + r),
                       fill=darker(palette.rgb("grass"), 0.15))
    # A far-off armour flying over the hill.
    canvas.ellipse((480, 260, 560, 300), fill=palette.rgb("steel"))
    canvas.polygon([(470, 280), (400, 300), (470, 290)], fill=with_alpha(palette.rgb("paper"), 200))


def _scene_street(canvas, palette, spec):
    _clouds(canvas, 21, with_alpha(palette.rgb("paper"), 180), 4)
    _town(canvas, palette, 700, 17, 1.4)
    stone = (196, 186, 170)
    canvas.polygon([(0, 700), (1920, 700), (1920, 1080), (0, 1080)], fill=stone)
    canvas.polygon([(700, 700), (1220, 700), (1700, 1080), (220, 1080)], fill=lighter(stone, 0.2))
    for y in range(720, 1080, 40):
        canvas.line([(0, y), (1920, y)], fill=darker(stone, 0.1), width=3)


def _target(canvas, cx, cy, r, palette):
    for i, colour in enumerate(("paper", "coral", "paper", "coral", "gold")):
        rr = r * (5 - i) / 5
        canvas.ellipse((cx - rr, cy - rr, cx + rr, cy + rr), fill=palette.rgb(colour),
                       outline=palette.rgb("ink"), width=2)


def _scene_field(canvas, palette, spec):
    evening = spec.get("time") == "evening"
    grass = palette.rgb("grass")
    if evening:
        grass = mix(grass, (150, 90, 80), 0.45)
        canvas.ellipse((1500, 500, 1700, 700), fill=(255, 190, 120))
    _clouds(canvas, 31, with_alpha((255, 220, 200) if evening else palette.rgb("paper"), 150), 5)
    _hills(canvas, 1920, 640, darker(grass, 0.2), 110, 33)
    canvas.rect((0, 700, 1920, 1080), fill=grass)
    for x in range(0, 1920, 120):
        canvas.rect((x, 640, x + 12, 740), fill=(120, 96, 70))
    canvas.line([(0, 660), (1920, 660)], fill=(120, 96, 70), width=8)
    canvas.line([(0, 700), (1920, 700)], fill=(120, 96, 70), width=8)
    for cx, cy, r in ((700, 520, 70), (1040, 420, 50), (1200, 470, 56)):
        canvas.rect((cx - 6, cy, cx + 6, cy + 220), fill=(120, 96, 70))
        _target(canvas, cx, cy, r, palette)
    # The control tower on the left.
    canvas.rect((160, 260, 300, 760), fill=palette.rgb("paper"), outline=palette.rgb("ink"),
                width=4)
    canvas.rect((120, 200, 340, 280), fill=palette.rgb("steel"), outline=palette.rgb("ink"),
                width=4)


def _scene_night(canvas, palette, spec):
    rng = random.Random(41)
    for _ in range(260):
        x, y, r = rng.randint(0, 1920), rng.randint(0, 760), rng.choice((1, 1, 2, 3))
        canvas.ellipse((x - r, y - r, x + r, y + r), fill=with_alpha((255, 255, 230),
                                                                      rng.randint(120, 255)))
    for i in range(3):
        x, y = 300 + i * 520, 120 + i * 90
        canvas.line([(x, y), (x + 220, y + 110)], fill=with_alpha((255, 250, 220), 200), width=3)
    canvas.ellipse((1560, 100, 1720, 260), fill=(255, 246, 214))
    canvas.ellipse((1600, 90, 1760, 250), fill=(20, 28, 60))
    _hills(canvas, 1920, 860, (18, 26, 48), 90, 43)
    _town(canvas, palette, 960, 45, 0.7, night=True)


def _scene_cutin(canvas, palette, spec):
    coral, ink = palette.rgb("coral"), palette.rgb("ink")
    for i in range(-8, 24):
        x = i * 120
        canvas.polygon([(x, 0), (x + 60, 0), (x - 300, 1080), (x - 360, 1080)],
                       fill=with_alpha(coral if i % 2 else lighter(coral, 0.3), 255))
    canvas.rect((0, 330, 1920, 750), fill=with_alpha(ink, 235))
    face = art_people.portrait_picture(spec["person"], (520, 480), palette, spec["people"])
    canvas.paste(face.resize((1040, 960)), (1260, 300))
    canvas.text((160, 540), spec["label"], 150, palette.rgb("paper"), weight="bold",
                anchor="lm", stroke=6, stroke_fill=ink)


def _scene_target(canvas, palette, spec):
    width, height = spec["size"]
    canvas.rect((0, height * 0.6, width, height), fill=palette.rgb("grass"))
    canvas.rect((width / 2 - 8, height * 0.45, width / 2 + 8, height * 0.9), fill=(120, 96, 70))
    _target(canvas, width / 2, height * 0.42, 150, palette)


SCENES = {
    "title": ("morning", _scene_title), "workshop": ("morning", _scene_workshop),
    "memory": ("day", _scene_memory), "street": ("morning", _scene_street),
    "field": (None, _scene_field), "night": ("night", _scene_night),
    "cutin": ("day", _scene_cutin), "target": ("day", _scene_target),
}


def scene(spec, palette):
    time, painter = SCENES[spec["scene"]]
    canvas = _sky(spec["size"], palette, time or spec.get("time", "day"))
    painter(canvas, palette, spec)
    _caption(canvas, palette, spec.get("caption"))
    return canvas.finish().convert("RGB")


def menu(spec, palette):
    """A menu screen's background: its colour's gradient, a title, soft panels and row labels.

    The game draws no text on these screens but names and slot texts, so the words that say
    what each row of controls does are part of the picture, at the rows' positions.
    """
    base, ink, paper = palette.rgb(spec["colour"]), palette.rgb("ink"), palette.rgb("paper")
    top, bottom = darker(base, 0.7), darker(base, 0.5)
    bubble = with_alpha(lighter(base, 0.4), 26)
    # The game's white texts (slot texts, names, the font's name) may stand on the bare
    # background, even where two bubbles overlap.
    require_contrast(f"{spec['path']} background", WHITE, over(bubble, 52, bottom))
    canvas = gradient_canvas(spec["size"], top, bottom)
    rng = random.Random(len(spec["title"]))
    for _ in range(18):
        x, y, r = rng.randint(0, 1920), rng.randint(0, 1080), rng.randint(40, 160)
        canvas.ellipse((x - r, y - r, x + r, y + r), fill=bubble)
    for box in spec.get("panels", []):
        canvas.rounded(tuple(box), 28, fill=with_alpha(ink, 110), outline=with_alpha(paper, 60),
                       width=2)
    canvas.text((96, 58), spec["title"], 56, paper, weight="bold", anchor="lm", stroke=3,
                stroke_fill=darker(base, 0.6))
    if spec.get("subtitle"):
        title_width = font(56, "bold").getlength(spec["title"])
        canvas.text((96 + title_width + 40, 64), spec["subtitle"], 30, lighter(base, 0.6),
                    anchor="lm")
    for x, y, label in spec.get("texts", []):
        canvas.text((x, y), label, 30, paper, weight="bold", stroke=2, stroke_fill=ink)
    return canvas.finish().convert("RGB")


def plain(spec, palette):
    """A single colour, with an optional label in its middle (the missing-picture page).

    The save screens shrink the missing-picture page to a thumbnail of 236 x 129 (157 x 86
    pixels at 1280 x 720), so its label fills most of the page and its subtitle is large.
    """
    colour = palette.rgb(spec["colour"])
    canvas = Canvas(spec["size"], background=with_alpha(colour, 255))
    if spec.get("label"):
        width, height = spec["size"]
        panel = darker(palette.rgb("ink"), 0.2)
        text = readable_text(panel, palette)
        require_contrast(spec["path"], text, panel)
        canvas.rounded((90, 110, width - 90, height - 110), 60, fill=panel,
                       outline=palette.rgb("paper"), width=12)
        label_size = fitting_size(spec["label"], width - 360, 400, "bold")
        canvas.centred((0, 150, width, 650), spec["label"], text, size=label_size)
        subtitle_size = fitting_size(spec["subtitle"], width - 480, 190, "bold")
        canvas.centred((0, 650, width, 930), spec["subtitle"], text, size=subtitle_size)
    return canvas.finish().convert("RGB")


def logo(spec, palette):
    """The title logo: the name in large letters with the subtitle on a ribbon below."""
    width, height = spec["size"]
    ink, paper, coral = palette.rgb("ink"), palette.rgb("paper"), palette.rgb("coral")
    canvas = Canvas((width, height))
    canvas.text((width / 2 + 6, 150), spec["label"], 170, with_alpha(ink, 110), weight="bold",
                anchor="mm")
    require_contrast("logo", paper, ink)
    canvas.text((width / 2, 144), spec["label"], 170, paper, weight="bold", anchor="mm",
                stroke=7, stroke_fill=ink)
    ribbon_text = readable_text(coral, palette)
    require_contrast("logo ribbon", ribbon_text, coral)
    canvas.rounded((70, 250, width - 70, 320), 34, fill=coral, outline=paper, width=4)
    canvas.centred((70, 250, width - 70, 320), spec["subtitle"], ribbon_text, size=40)
    return canvas.finish()

