"""The story's people (stage sprites and communication portraits) and its one prop, a pudding.

A person is drawn from the manifest's [people] table: hair colour and style, eye colour, outfit
and accent colours, and a face (normal, smile, surprise). Sprites are 560 x 990 with alpha; the
game places them in design pixels, their top-left corner at the script's position. The scenario
stands people 90 down, so their bodies run on to the bottom of the screen and no cut edge shows
through the translucent message window.
"""

from art_common import Canvas, darker, lighter, with_alpha

SPRITE_SIZE = (560, 990)


def _back_hair(canvas, look):
    hair = look["hair"]
    canvas.ellipse((132, 92, 428, 400), fill=hair)
    if look["hair_style"] == "long":
        canvas.rounded((138, 240, 422, 700), 90, fill=hair)
    else:
        # A ponytail swinging out to the right, tied with the accent colour.
        canvas.ellipse((370, 150, 530, 520), fill=hair)
        canvas.rounded((372, 170, 412, 214), 12, fill=look["accent"])


def _body(canvas, look, palette):
    outfit, accent, ink = look["outfit"], look["accent"], palette.rgb("ink")
    canvas.rounded((62, 452, 150, 820), 42, fill=darker(outfit, 0.15), outline=ink, width=4)
    canvas.rounded((410, 452, 498, 820), 42, fill=darker(outfit, 0.15), outline=ink, width=4)
    canvas.rounded((108, 412, 452, 1040), 96, fill=outfit, outline=ink, width=5)
    canvas.rect((250, 360, 310, 430), fill=palette.rgb("skin"))
    canvas.polygon([(226, 414), (334, 414), (280, 486)], fill=palette.rgb("paper"), outline=ink,
                   width=3)
    canvas.rounded((150, 560, 410, 590), 12, fill=accent)
    if look["hair_style"] == "long":
        # An instructor's shoulder boards.
        canvas.rounded((118, 430, 200, 456), 8, fill=accent, outline=ink, width=2)
        canvas.rounded((360, 430, 442, 456), 8, fill=accent, outline=ink, width=2)


def _eyes(canvas, look, palette, face):
    ink, paper = palette.rgb("ink"), palette.rgb("paper")
    for cx in (222, 338):
        if face == "smile":
            canvas.arc((cx - 26, 250, cx + 26, 292), 200, 340, fill=ink, width=6)
            continue
        big = face == "surprise"
        rx, ry = (24, 30) if big else (20, 26)
        canvas.ellipse((cx - rx, 268 - ry, cx + rx, 268 + ry), fill=paper, outline=ink, width=3)
        iris = 14 if big else 17
        canvas.ellipse((cx - iris, 272 - iris - 4, cx + iris, 272 + iris - 2), fill=look["eyes"])
        canvas.ellipse((cx - 7, 262, cx + 5, 274), fill=paper)
    stern = look["hair_style"] == "long"
    for cx, sign in ((222, -1), (338, 1)):
        lift = -10 if face == "surprise" else 0
        tilt = 8 if stern else 0
        canvas.line([(cx - 28, 222 + lift - tilt * sign), (cx + 28, 222 + lift + tilt * sign)],
                    fill=darker(look["hair"], 0.3), width=6)


def _mouth(canvas, palette, face):
    ink = palette.rgb("ink")
    if face == "smile":
        canvas.pieslice((246, 310, 314, 362), 0, 180, fill=palette.rgb("coral"))
        canvas.arc((246, 310, 314, 362), 0, 180, fill=ink, width=4)
    elif face == "surprise":
        canvas.ellipse((266, 318, 294, 352), fill=palette.rgb("coral"), outline=ink, width=4)
    else:
        canvas.arc((254, 306, 306, 344), 20, 160, fill=ink, width=5)


def _head(canvas, look, palette, face):
    skin, ink, hair = palette.rgb("skin"), palette.rgb("ink"), look["hair"]
    canvas.ellipse((152, 118, 408, 392), fill=skin, outline=ink, width=4)
    blush = with_alpha(palette.rgb("coral"), 90)
    canvas.ellipse((172, 300, 222, 326), fill=blush)
    canvas.ellipse((338, 300, 388, 326), fill=blush)
    _eyes(canvas, look, palette, face)
    _mouth(canvas, palette, face)
    # Fringe: the top of the hair and a few locks falling over the forehead.
    canvas.pieslice((136, 86, 424, 330), 180, 360, fill=hair)
    for x in (170, 230, 290, 350):
        canvas.polygon([(x - 24, 200), (x + 34, 200), (x + 6, 250 if x != 290 else 236)],
                       fill=hair)
    canvas.arc((160, 110, 300, 190), 200, 300, fill=with_alpha(lighter(hair, 0.5), 180), width=6)
    if look["hair_style"] == "long":
        canvas.rounded((180, 74, 380, 118), 20, fill=look["outfit"], outline=ink, width=3)
        canvas.ellipse((266, 80, 294, 108), fill=look["accent"])


def _look(person, palette, people):
    data = dict(people[person])
    for key in ("hair", "eyes", "outfit", "accent"):
        data[key] = palette.rgb(data[key])
    return data


def _person(person, face, palette, people):
    look = _look(person, palette, people)
    canvas = Canvas(SPRITE_SIZE)
    _back_hair(canvas, look)
    _body(canvas, look, palette)
    _head(canvas, look, palette, face)
    return canvas


def sprite(spec, palette):
    return _person(spec["person"], spec.get("face", "normal"), palette, spec["people"]).finish()


def portrait_picture(person, size, palette, people, face="normal"):
    """Head and shoulders of a person, with a transparent background, at the given size."""
    picture = _person(person, face, palette, people).finish()
    return picture.crop((20, 40, 540, 520)).resize(size)


def portrait(spec, palette):
    """A communication-window picture: the person over a dark screen with scan lines."""
    width, height = spec["size"]
    canvas = Canvas((width, height), background=with_alpha(darker(palette.rgb("ink"), 0.4), 255))
    for y in range(0, height, 6):
        canvas.line([(0, y), (width, y)], fill=with_alpha(palette.rgb("hud"), 22), width=1)
    face = portrait_picture(spec["person"], (width * 2, int(height * 2 * 0.95)), palette,
                            spec["people"])
    canvas.paste(face, (0, height * 0.05))
    name = spec["people"][spec["person"]]["name"]
    canvas.rounded((10, height - 52, 190, height - 12), 12, fill=with_alpha(palette.rgb("ink"), 220))
    canvas.text((24, height - 32), name, 24, palette.rgb("hud"), weight="bold", anchor="lm")
    return canvas.finish()


def pudding(spec, palette):
    """A custard pudding on a plate: the prop that falls in the breakfast branch."""
    ink, paper = palette.rgb("ink"), palette.rgb("paper")
    custard, caramel = (255, 214, 120), (150, 90, 40)
    canvas = Canvas(spec["size"])
    canvas.ellipse((16, 196, 284, 252), fill=paper, outline=ink, width=4)
    canvas.polygon([(74, 84), (226, 84), (252, 214), (48, 214)], fill=custard, outline=ink,
                   width=4)
    canvas.ellipse((48, 194, 252, 234), fill=custard, outline=ink, width=4)
    canvas.rect((52, 190, 248, 214), fill=custard)
    canvas.ellipse((72, 62, 228, 106), fill=caramel, outline=ink, width=4)
    for x, depth in ((96, 40), (150, 26), (196, 46)):
        canvas.rounded((x - 9, 84, x + 9, 84 + depth), 9, fill=caramel)
    canvas.line([(150, 40), (166, 10)], fill=(60, 120, 60), width=5)
    canvas.ellipse((132, 30, 168, 66), fill=(214, 40, 60), outline=ink, width=3)
    canvas.ellipse((140, 36, 150, 46), fill=with_alpha(paper, 200))
    return canvas.finish()
