"""Menu controls and windows: buttons, tabs, bar segments, icons, message windows and panels."""

from art_common import (Canvas, darker, deepened, lighter, over, require_contrast, state_look,
                        surface_look, with_alpha)

WHITE = (255, 255, 255)


def labelled_fill(what, fill, text, gloss):
    """The fill a label is painted on, deepened until the label reads on it and on its gloss
    (the lighter band over its top half, which the label's upper part lies on)."""
    body = deepened(fill, text, seen=lambda c: (c, gloss(c)))
    require_contrast(what, text, body, gloss(body))
    return body


def button(spec, palette):
    """A rounded button with its label; the state decides fill, text and border."""
    width, height = spec["size"]
    fill, text, border = state_look(palette, spec.get("state"), spec.get("colour", "steel"))
    fill = labelled_fill(spec["path"], fill, text, lambda c: lighter(c, 0.18))
    canvas = Canvas((width, height))
    radius = max(6, height // 3)
    inset = 2 if height < 50 else 3
    pressed = 2 if (spec.get("state") or "").lower() == "on" else 0
    canvas.rounded((1, 1 + pressed, width - 2, height - 2), radius, fill=darker(fill, 0.25))
    canvas.rounded((1, pressed, width - 2, height - 4 + pressed), radius, fill=fill,
                   outline=border, width=inset)
    canvas.rounded((inset + 3, inset + 1 + pressed, width - inset - 4, height // 2 + pressed),
                   radius // 2, fill=lighter(fill, 0.18))
    canvas.centred((4, pressed, width - 4, height - 4 + pressed), spec["label"], text,
                   fill_ratio=0.66 if height < 60 else 0.5)
    return canvas.finish()


def tab(spec, palette):
    """A round page tab with its number (save and load screens)."""
    width, height = spec["size"]
    fill, text, border = state_look(palette, spec.get("state"), spec.get("colour", "steel"))
    fill = labelled_fill(spec["path"], fill, text, lambda c: over(lighter(c, 0.35), 110, c))
    canvas = Canvas((width, height))
    canvas.ellipse((3, 5, width - 3, height - 1), fill=darker(fill, 0.3))
    canvas.ellipse((3, 2, width - 3, height - 4), fill=fill, outline=border, width=3)
    canvas.ellipse((12, 8, width - 12, height // 2), fill=with_alpha(lighter(fill, 0.35), 110))
    canvas.centred((0, 0, width, height - 4), spec["label"], text, fill_ratio=0.5)
    return canvas.finish()


def segment(spec, palette):
    """One step of a level bar: dim when off, coral when on, gold under the pointer."""
    width, height = spec["size"]
    state = spec.get("state", "off")
    fill = {"off": darker(palette.rgb("paper"), 0.45), "on": palette.rgb("coral"),
            "over": palette.rgb("gold")}[state]
    canvas = Canvas((width, height))
    canvas.rounded((1, 1, width - 2, height - 2), 7, fill=fill,
                   outline=darker(fill, 0.3), width=2)
    canvas.rounded((5, 4, width - 6, height // 2), 4, fill=with_alpha(lighter(fill, 0.3), 160))
    return canvas.finish()


def field(spec, palette):
    """The font field of the settings screen: a text box with a drop-down mark at its right."""
    width, height = spec["size"]
    state = spec.get("state", "off").lower()
    border = {"off": palette.rgb("paper"), "on": palette.rgb("coral"),
              "over": palette.rgb("gold")}[state]
    canvas = Canvas((width, height))
    canvas.rounded((1, 1, width - 2, height - 2), 12, fill=with_alpha(palette.rgb("ink"), 200),
                   outline=border, width=3)
    # The right end (x 462..534) lies under the font list's scrollbar track.
    canvas.rounded((462, 6, width - 6, height - 6), 9, fill=with_alpha(border, 90))
    cx, cy = (462 + width - 6) / 2, height / 2
    canvas.polygon([(cx - 14, cy - 7), (cx + 14, cy - 7), (cx, cy + 10)], fill=border)
    return canvas.finish()


# ---- Icons ---------------------------------------------------------------------------------------

def _cursor(canvas, palette, size, state):
    ink, paper, coral = palette.rgb("ink"), palette.rgb("paper"), palette.rgb("coral")
    # The tip is the top-left corner: the game draws the cursor with that corner at the pointer.
    arrow = [(2, 2), (2, 44), (13, 34), (21, 52), (29, 48), (21, 31), (37, 31)]
    canvas.polygon([(x + 2, y + 2) for x, y in arrow], fill=with_alpha(ink, 90))
    canvas.polygon(arrow, fill=paper, outline=ink, width=3)
    canvas.ellipse((36, 36, 54, 54), fill=coral, outline=ink, width=2)


def _click_wait(canvas, palette, size, state):
    paper, gold, ink = palette.rgb("paper"), palette.rgb("gold"), palette.rgb("ink")
    canvas.polygon([(8, 12), (48, 12), (28, 44)], fill=with_alpha(ink, 120))
    canvas.polygon([(6, 8), (46, 8), (26, 40)], fill=gold, outline=paper, width=3)
    canvas.rounded((14, 44, 40, 50), 3, fill=paper)


def _slider(canvas, palette, size, state):
    fill = palette.rgb("coral" if state == "on" else "paper")
    width, height = size
    canvas.rounded((3, 2, width - 4, height - 3), 10, fill=fill,
                   outline=palette.rgb("ink"), width=2)
    for y in (height / 2 - 10, height / 2, height / 2 + 10):
        canvas.line([(11, y), (width - 12, y)], fill=darker(fill, 0.35), width=2)


def _arrow(canvas, palette, size, state, direction):
    width, height = size
    fill = palette.rgb("coral" if state == "on" else "paper")
    top, bottom = (4, height - 5) if direction == "Upper" else (height - 5, 4)
    canvas.polygon([(width / 2, top), (width - 4, bottom), (4, bottom)], fill=fill,
                   outline=palette.rgb("ink"), width=2)


def _mute(canvas, palette, size, state):
    fill, text, border = state_look(palette, state, "steel")
    canvas.rounded((1, 1, 30, 30), 7, fill=fill, outline=border, width=2)
    canvas.polygon([(7, 12), (12, 12), (18, 6), (18, 26), (12, 20), (7, 20)], fill=text)
    if state == "on":  # muted: the speaker is crossed out
        canvas.line([(21, 11), (27, 21)], fill=text, width=2)
        canvas.line([(27, 11), (21, 21)], fill=text, width=2)
    else:  # sounding (and under the pointer): the speaker sends out waves
        canvas.arc((14, 10, 24, 22), -50, 50, fill=text, width=2)
        canvas.arc((14, 6, 28, 26), -50, 50, fill=text, width=2)


def _player_face(canvas, palette, size, state):
    width, height = size
    fill, text, border = state_look(palette, state, "plum")
    canvas.rounded((3, 3, width - 4, height - 4), 18, fill=darker(fill, 0.3))
    canvas.rounded((3, 1, width - 4, height - 7), 18, fill=fill, outline=border, width=3)
    return text


def _play(canvas, palette, size, state):
    text = _player_face(canvas, palette, size, state)
    canvas.polygon([(32, 26), (32, 64), (62, 45)], fill=text)


def _stop(canvas, palette, size, state):
    text = _player_face(canvas, palette, size, state)
    canvas.rect((26, 30, 56, 60), fill=text)


def _loop(canvas, palette, size, state):
    text = _player_face(canvas, palette, size, state)
    canvas.arc((28, 18, 70, 58), 200, 520, fill=text, width=6)
    canvas.polygon([(64, 16), (76, 32), (58, 34)], fill=text)
    canvas.centred((4, 60, size[0] - 4, 84), "LOOP", text, size=15)


ICONS = {
    "cursor": _cursor, "click_wait": _click_wait, "slider": _slider, "mute": _mute,
    "play": _play, "stop": _stop, "loop": _loop,
}


def icon(spec, palette):
    canvas = Canvas(spec["size"])
    state = (spec.get("state") or "off").lower()
    if spec["icon"] == "arrow":
        _arrow(canvas, palette, spec["size"], state, spec["dir"])
    else:
        ICONS[spec["icon"]](canvas, palette, spec["size"], state)
    return canvas.finish()


# ---- Windows and bars ----------------------------------------------------------------------------

WINDOW_STYLES = {
    # fill, border, name plate
    "normal": ("ink", "paper", "steel"),
    "alt": ("#2f3b35", "mint", "mint"),
    "hud": ("#0b1f2a", "hud", "hud"),
}
WINDOW_FILL_ALPHA = 240
# The game writes the message and the name in white, or in this cyan for lines read before.
READ_TEXT = (136, 255, 255)
# The window's opacity the demo's settings row ships (level 8 of 10: drawn at 204 of 255). At it
# the window holds the game's text even over a white stage.
SHIPPED_WINDOW_ALPHA = 204


def window(spec, palette):
    """The message window: a translucent strip with a border and a plate for the speaker's name.

    The game draws it over (0, 770)-(1920, 1090); the name stands at (116, 800), the text from
    x 206, and the buttons on the right from x 1460.
    """
    width, height = spec["size"]
    fill_name, border_name, plate_name = WINDOW_STYLES[spec["style"]]
    fill, border = palette.rgb(fill_name), palette.rgb(border_name)

    def on_white_stage(colour, alpha=255):
        return (over(colour, alpha * SHIPPED_WINDOW_ALPHA // 255, WHITE),)

    plate = deepened(palette.rgb(plate_name), READ_TEXT, seen=on_white_stage)
    for text in (WHITE, READ_TEXT):
        require_contrast(f"{spec['path']} name plate", text, *on_white_stage(plate))
        require_contrast(f"{spec['path']} message", text,
                         *on_white_stage(fill, WINDOW_FILL_ALPHA))
    canvas = Canvas((width, height))
    canvas.rounded((40, 14, width - 40, height + 30), 28, fill=with_alpha(fill, WINDOW_FILL_ALPHA),
                   outline=with_alpha(border, 230), width=4)
    canvas.rounded((56, 28, width - 56, height + 30), 20, outline=with_alpha(border, 70), width=2)
    # The name, as tall as the message text, inks about 40..80 down: the plate holds it whole.
    canvas.rounded((76, 18, 420, 88), 14, fill=plate, outline=with_alpha(border, 110), width=2)
    canvas.line([(180, 96), (1400, 96)], fill=with_alpha(border, 60), width=2)
    if spec["style"] == "hud":
        for x in range(1440, 1880, 24):
            canvas.line([(x, 24), (x + 10, 24)], fill=with_alpha(border, 150), width=3)
    return canvas.finish()


# The backlog's lines are grey; the stage under the backlog is drawn at half its brightness.
BACKLOG_TEXT = (155, 155, 155)
DIMMED_STAGE = (127, 127, 127)
BACKLOG_ALPHA = 180


def backlog(spec, palette):
    """The backlog's backdrop, drawn at alpha 180 over the dimmed stage; its panel, under the
    game's grey lines, is nearly black so the lines read whatever the stage shows."""
    width, height = spec["size"]
    ink, paper = palette.rgb("ink"), palette.rgb("paper")
    panel = darker(ink, 0.7)
    require_contrast(spec["path"], BACKLOG_TEXT, over(panel, BACKLOG_ALPHA, DIMMED_STAGE))
    canvas = Canvas((width, height), background=with_alpha(darker(ink, 0.2), 235))
    canvas.rounded((80, 70, 1330, 1010), 24, fill=panel, outline=with_alpha(paper, 120),
                   width=3)
    # The title ends at the panel's right edge: the top-left corner holds the stage's place tag.
    canvas.text((1330, 22), spec["label"], 34, with_alpha(paper, 230), weight="bold",
                anchor="ra")
    # The scrollbar's track lies at x 1369..1407 between y 89 and 989.
    canvas.rounded((1366, 86, 1410, 992), 16, fill=with_alpha(paper, 40),
                   outline=with_alpha(paper, 110), width=2)
    return canvas.finish()


def choice(spec, palette):
    """A choice row: 1300 x 100 pixels, the text drawn by the game at (50, 30) inside it.

    The game draws the rows not under the pointer at half their opacity over the stage, so those
    are black and opaque (the stage shows through at half its brightness); the row under the
    pointer is a deep gold.
    """
    width, height = spec["size"]
    state = (spec.get("state") or "off").lower()
    fill, border = surface_look(palette, state, spec.get("colour", "steel"))
    if state == "off":
        fill = darker(fill, 0.95)
    canvas = Canvas((width, height))
    canvas.rounded((4, 8, width - 4, height - 6), 26, fill=darker(fill, 0.3))
    canvas.rounded((4, 4, width - 4, height - 10), 26, fill=fill, outline=border, width=3)
    # The game's text stands about 35..85 down, as tall as the message text: the dot sits by its
    # middle and nothing is drawn under it.
    canvas.ellipse((16, 50, 36, 70), fill=WHITE)
    return canvas.finish()


def slot_bar(spec, palette):
    """A save-slot bar: id badge on the left, the thumbnail frame, two lines for the texts.

    Inside the bar the game draws the id at (30, 67), the thumbnail over (139, 2)-(375, 131), the
    speaker at (390, 60) and the message at (390, 100), all in white: the bar is opaque and deep
    enough in every state for white text.
    """
    width, height = spec["size"]
    fill, border = surface_look(palette, spec.get("state"), "steel")
    require_contrast(spec["path"], WHITE, fill)
    canvas = Canvas((width, height))
    canvas.rounded((2, 4, width - 3, height - 2), 22, fill=darker(fill, 0.3))
    canvas.rounded((2, 2, width - 3, height - 5), 22, fill=fill, outline=border, width=3)
    canvas.rounded((14, 50, 122, 112), 14, fill=with_alpha(palette.rgb("ink"), 120))
    canvas.rect((137, 0, 377, 133), fill=with_alpha(palette.rgb("ink"), 160),
                outline=with_alpha(WHITE, 160), width=2)
    for y in (92, 128):
        canvas.line([(392, y), (width - 30, y)], fill=with_alpha(WHITE, 80), width=2)
    return canvas.finish()


def music_bar(spec, palette):
    """A music-room row; the title is drawn by the game 30 px from the left, 10 px down."""
    width, height = spec["size"]
    fill, border = surface_look(palette, spec.get("state"), "plum")
    text = WHITE
    canvas = Canvas((width, height))
    canvas.rounded((2, 2, width - 3, height - 3), 18, fill=fill, outline=border, width=3)
    canvas.rounded((8, 10, 18, height - 10), 4, fill=palette.rgb("gold"))
    cx = width - 44
    canvas.ellipse((cx - 12, 32, cx + 2, 44), fill=text)
    canvas.line([(cx + 1, 38), (cx + 1, 14), (cx + 14, 18)], fill=text, width=3)
    return canvas.finish()


def locked(spec, palette):
    """A gallery cell that is not yet unlocked: a grey card with a padlock."""
    width, height = spec["size"]
    grey, paper, ink = palette.rgb("grey"), palette.rgb("paper"), palette.rgb("ink")
    canvas = Canvas((width, height))
    canvas.rounded((2, 2, width - 3, height - 3), 18, fill=grey, outline=paper, width=3)
    cx, cy = width / 2, height / 2 - 14
    canvas.arc((cx - 26, cy - 50, cx + 26, cy + 2), 180, 360, fill=ink, width=9)
    canvas.rounded((cx - 38, cy - 22, cx + 38, cy + 36), 8, fill=ink)
    canvas.ellipse((cx - 7, cy, cx + 7, cy + 14), fill=grey)
    canvas.centred((0, height - 62, width, height - 12), spec["label"], paper, size=28)
    return canvas.finish()
