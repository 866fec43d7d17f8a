"""Drawing helpers shared by every picture of the demo tree: colours, fonts, text and shapes.

Pictures are drawn at twice their size and reduced, so curves and text edges are smooth; every
colour comes from the manifest's palette, so the screens look of a piece.
"""

import functools
import subprocess

from PIL import Image, ImageDraw, ImageFont

SUPERSAMPLE = 2


class Palette:
    """Named colours of the manifest; a name or a "#rrggbb" text gives an (r, g, b) tuple."""

    def __init__(self, names):
        self._names = dict(names)

    def rgb(self, colour):
        text = self._names.get(colour, colour)
        if not (isinstance(text, str) and text.startswith("#") and len(text) == 7):
            raise ValueError(f"unknown colour {colour!r}")
        return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))

    def rgba(self, colour, alpha=255):
        return self.rgb(colour) + (alpha,)


def mix(a, b, t):
    """The colour t of the way from a to b (tuples of equal length)."""
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def lighter(colour, t):
    return mix(colour[:3], (255, 255, 255), t) + tuple(colour[3:])


def darker(colour, t):
    return mix(colour[:3], (0, 0, 0), t) + tuple(colour[3:])


def with_alpha(colour, alpha):
    return tuple(colour[:3]) + (alpha,)


def over(top, alpha, bottom):
    """The colour seen where top, at alpha (0..255), is laid over bottom."""
    return mix(bottom[:3], top[:3], alpha / 255)


# ---- Legibility ----------------------------------------------------------------------------------

# Every text the player reads must stand out this much from what is behind it (WCAG's ratio of
# relative luminances for normal text).
MIN_CONTRAST = 4.5
# Surfaces are made a little clearer than the floor, so scaling and JPEG noise keep them above it.
SURFACE_CONTRAST = 5.0


def relative_luminance(colour):
    def linear(value):
        value /= 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The contrast ratio of two colours, 1 (the same) to 21 (black and white)."""
    light, dark = sorted((relative_luminance(a), relative_luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def require_contrast(what, text, *behind):
    """Stops the build when the text colour does not stand out from every colour behind it."""
    for colour in behind:
        ratio = contrast(text, colour)
        if ratio < MIN_CONTRAST:
            raise ValueError(f"{what}: text {_hex(text)} on {_hex(colour)} has a contrast of "
                             f"{ratio:.2f}:1, under {MIN_CONTRAST}:1")


def deepened(colour, text, ratio=SURFACE_CONTRAST, seen=lambda c: (c,)):
    """colour, darkened (for light text) or lightened (for dark text) in small steps until text
    reaches ratio on every colour seen(candidate) gives (the surface itself, its gloss, or the
    surface laid over a backdrop): the surface keeps its hue and gets only as deep as it must."""
    shade = darker if relative_luminance(text) > relative_luminance(colour) else lighter
    for step in range(21):
        candidate = shade(colour[:3], step / 20)
        if all(contrast(text, c) >= ratio for c in seen(candidate)):
            return candidate
    return shade(colour[:3], 1)


def readable_text(fill, palette):
    """Paper or ink, whichever stands out more from fill."""
    paper, ink = palette.rgb("paper"), palette.rgb("ink")
    return paper if contrast(paper, fill) >= contrast(ink, fill) else ink


def _hex(colour):
    return "#" + "".join(f"{v:02x}" for v in colour[:3])


# ---- Fonts ---------------------------------------------------------------------------------------

@functools.lru_cache(maxsize=None)
def _font_file(weight):
    """The Noto CJK face that fontconfig picks for Japanese, as (file, face index)."""
    pattern = "Noto Sans CJK JP:lang=ja" + (":weight=bold" if weight == "bold" else "")
    out = subprocess.run(["fc-match", "-f", "%{file}|%{index}", pattern],
                         check=True, capture_output=True, text=True).stdout
    path, index = out.split("|")
    if "CJK" not in path:
        raise RuntimeError(f"no Noto CJK font found by fontconfig (got {path})")
    return path, int(index or 0)


@functools.lru_cache(maxsize=None)
def font(size, weight="regular"):
    path, index = _font_file(weight)
    return ImageFont.truetype(path, max(1, int(size)), index=index)


def text_size(text, size, weight="regular"):
    left, top, right, bottom = font(size, weight).getbbox(text)
    return right - left, bottom - top


def fitting_size(text, max_width, max_height, weight="regular"):
    """The largest font size at most max_height whose rendering of text fits max_width."""
    size = int(max_height)
    while size > 6 and text_size(text, size, weight)[0] > max_width:
        size -= 1
    return size


def draw_text(draw, xy, text, size, fill, weight="regular", anchor="la", stroke=0,
              stroke_fill=None):
    draw.text(xy, text, font=font(size, weight), fill=fill, anchor=anchor, stroke_width=stroke,
              stroke_fill=stroke_fill)


def draw_centred(draw, box, text, fill, weight="bold", size=None, stroke=0, stroke_fill=None,
                 fill_ratio=0.6):
    """Text centred in box, at the given size or the largest that fits fill_ratio of the box."""
    x1, y1, x2, y2 = box
    if size is None:
        size = fitting_size(text, (x2 - x1) * 0.86, (y2 - y1) * fill_ratio, weight)
    draw.text(((x1 + x2) / 2, (y1 + y2) / 2), text, font=font(size, weight), fill=fill,
              anchor="mm", stroke_width=stroke, stroke_fill=stroke_fill)


# ---- Canvases and shapes -------------------------------------------------------------------------

class Canvas:
    """A picture drawn at SUPERSAMPLE times its size; finish() reduces it to the real size.

    Coordinates given to the helpers are in the real size; s() scales them for raw ImageDraw calls.
    Colours with an alpha below 255 are laid over what is already drawn.
    """

    def __init__(self, size, background=(0, 0, 0, 0), mode="RGBA"):
        self.size = tuple(size)
        self.mode = mode
        big = (size[0] * SUPERSAMPLE, size[1] * SUPERSAMPLE)
        self.image = Image.new(mode, big, background if mode == "RGBA" else background[:3])
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def s(value):
        if isinstance(value, (tuple, list)):
            return type(value)(v * SUPERSAMPLE for v in value)
        return value * SUPERSAMPLE

    def _paint(self, colours, bounds, paint):
        """Runs paint(draw, shift) on the picture, where shift(coordinates) moves coordinates.

        A see-through colour is painted on a separate sheet covering bounds (large-scale
        coordinates) and then laid over the picture: ImageDraw replaces RGBA pixels rather than
        blending them.
        """
        if not any(c is not None and len(c) == 4 and c[3] < 255 for c in colours):
            paint(self.draw, lambda v: v)
            return
        width, height = self.image.size
        x1, y1 = max(0, int(bounds[0]) - 2), max(0, int(bounds[1]) - 2)
        x2, y2 = min(width, int(bounds[2]) + 3), min(height, int(bounds[3]) + 3)
        if x2 <= x1 or y2 <= y1:
            return
        sheet = Image.new("RGBA", (x2 - x1, y2 - y1), (0, 0, 0, 0))

        def shift(v):
            return [(x - x1, y - y1) for x, y in v] if isinstance(v[0], (tuple, list)) else \
                (v[0] - x1, v[1] - y1) + tuple(c - (x1, y1)[i % 2] for i, c in enumerate(v[2:]))

        paint(ImageDraw.Draw(sheet), shift)
        self.image.alpha_composite(sheet, (x1, y1))

    def _box_bounds(self, box, width=0):
        x1, y1, x2, y2 = self.s(box)
        pad = self.s(width)
        return (min(x1, x2) - pad, min(y1, y2) - pad, max(x1, x2) + pad, max(y1, y2) + pad)

    def _point_bounds(self, points, width=0):
        big = [self.s(p) for p in points]
        pad = self.s(width)
        return (min(p[0] for p in big) - pad, min(p[1] for p in big) - pad,
                max(p[0] for p in big) + pad, max(p[1] for p in big) + pad)

    def rounded(self, box, radius, fill=None, outline=None, width=0):
        self._paint((fill, outline), self._box_bounds(box), lambda d, sh: d.rounded_rectangle(
            sh(self.s(box)), radius=self.s(radius), fill=fill, outline=outline,
            width=self.s(width)))

    def rect(self, box, fill=None, outline=None, width=0):
        self._paint((fill, outline), self._box_bounds(box), lambda d, sh: d.rectangle(
            sh(self.s(box)), fill=fill, outline=outline, width=self.s(width)))

    def ellipse(self, box, fill=None, outline=None, width=0):
        self._paint((fill, outline), self._box_bounds(box), lambda d, sh: d.ellipse(
            sh(self.s(box)), fill=fill, outline=outline, width=self.s(width)))

    def polygon(self, points, fill=None, outline=None, width=0):
        big = [self.s(p) for p in points]
        self._paint((fill, outline), self._point_bounds(points, width), lambda d, sh: d.polygon(
            sh(big), fill=fill, outline=outline, width=self.s(width)))

    def line(self, points, fill, width=1):
        big = [self.s(p) for p in points]
        self._paint((fill,), self._point_bounds(points, width), lambda d, sh: d.line(
            sh(big), fill=fill, width=self.s(width), joint="curve"))

    def arc(self, box, start, end, fill, width=1):
        self._paint((fill,), self._box_bounds(box), lambda d, sh: d.arc(
            sh(self.s(box)), start, end, fill=fill, width=self.s(width)))

    def pieslice(self, box, start, end, fill):
        self._paint((fill,), self._box_bounds(box), lambda d, sh: d.pieslice(
            sh(self.s(box)), start, end, fill=fill))

    def text(self, xy, text, size, fill, weight="regular", anchor="la", stroke=0,
             stroke_fill=None):
        big_xy = self.s(xy)
        bounds = self.draw.textbbox(big_xy, text, font=font(self.s(size), weight), anchor=anchor,
                                    stroke_width=self.s(stroke))
        self._paint((fill, stroke_fill), bounds, lambda d, sh: draw_text(
            d, sh(big_xy), text, self.s(size), fill, weight, anchor, self.s(stroke), stroke_fill))

    def centred(self, box, text, fill, weight="bold", size=None, stroke=0, stroke_fill=None,
                fill_ratio=0.6):
        self._paint((fill, stroke_fill), self._box_bounds(box), lambda d, sh: draw_centred(
            d, sh(self.s(box)), text, fill, weight, None if size is None else self.s(size),
            self.s(stroke), stroke_fill, fill_ratio))

    def paste(self, picture, xy):
        """Composites an RGBA picture given at SUPERSAMPLE scale, its top-left at xy."""
        self.image.alpha_composite(picture, self.s(tuple(int(v) for v in xy)))

    def finish(self):
        small = self.image.resize(self.size, Image.LANCZOS)
        return small if self.mode == "RGBA" else small.convert("RGB")


def vertical_gradient(size, top, bottom, mode="RGBA"):
    """A picture of the given size fading from colour top (first row) to bottom (last row)."""
    width, height = size
    mask = Image.linear_gradient("L").resize((width, height))
    start = Image.new(mode, size, top if mode == "RGBA" else top[:3])
    end = Image.new(mode, size, bottom if mode == "RGBA" else bottom[:3])
    return Image.composite(end, start, mask)


def gradient_canvas(size, top, bottom):
    """A supersampled canvas whose background fades from top to bottom."""
    canvas = Canvas(size)
    canvas.image = vertical_gradient(canvas.image.size, with_alpha(top, 255),
                                     with_alpha(bottom, 255))
    canvas.draw = ImageDraw.Draw(canvas.image)
    return canvas


# ---- Control states --------------------------------------------------------------------------------

def state_look(palette, state, base="steel"):
    """(fill, text colour, border colour) of a labelled control in one of its states.

    off: the control's own colour; over: gold under the pointer; on: pressed or selected, in coral
    (in ink for controls that are coral already); out: greyed out, dark grey with pale text. The
    label is paper or ink, whichever reads better on the fill.
    """
    state = (state or "off").lower()
    if state == "out":
        grey = palette.rgb("grey")
        return darker(grey, 0.45), lighter(grey, 0.6), grey
    fill = {"over": palette.rgb("gold"),
            "on": palette.rgb("ink" if base == "coral" else "coral")}.get(state, palette.rgb(base))
    border = {"over": palette.rgb("paper"), "on": palette.rgb("gold")}.get(state,
                                                                           darker(fill, 0.35))
    return fill, readable_text(fill, palette), border


def surface_look(palette, state, base="steel"):
    """(fill, border) of a surface the game writes white text on (slot bars, choice rows), in
    one of its states: the colours of state_look, deepened until white text reads on them."""
    fill, _, border = state_look(palette, state, base)
    return deepened(fill, (255, 255, 255)), border
