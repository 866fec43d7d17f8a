"""The end-of-route movie: a few seconds of closing titles over a dawn sky, with a short tune.

Frames are painted with PIL and piped to ffmpeg (H.264 and AAC in MP4, single-threaded and
bit-exact so the file is the same on every build).
"""

import math
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image, ImageDraw

import sound
from art_common import Palette, draw_text, mix, vertical_gradient


def _backdrop(size, palette):
    width, height = size
    sky = vertical_gradient(size, (24, 30, 70), (250, 176, 130), mode="RGB")
    draw = ImageDraw.Draw(sky)
    ink = palette.rgb("ink")
    draw.ellipse((width * 0.38, height * 0.72, width * 0.62, height * 1.2), fill=(255, 220, 160))
    for i, x in enumerate(range(-40, width, 90)):
        h = 40 + (i * 37) % 70
        draw.rectangle((x, height - 90 - h, x + 70, height), fill=mix(ink, (40, 40, 60), 0.3))
        draw.polygon([(x - 8, height - 90 - h), (x + 35, height - 120 - h),
                      (x + 78, height - 90 - h)], fill=mix(ink, (90, 60, 80), 0.4))
    draw.rectangle((0, height - 90, width, height), fill=ink)
    return sky


def _frame(backdrop, spec, palette, index, count):
    """Frame index of count: the title fades in, then each line in turn; a rabbit hops along."""
    width, height = backdrop.size
    t = index / count
    frame = backdrop.copy()
    overlay = Image.new("RGBA", backdrop.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(overlay)
    paper = palette.rgb("paper")

    def shown(start):
        return max(0.0, min(1.0, (t - start) / 0.12))

    draw_text(draw, (width / 2, height * 0.26), spec["title"], 54,
              paper + (int(255 * shown(0.02)),), weight="bold", anchor="mm", stroke=3,
              stroke_fill=palette.rgb("ink") + (int(200 * shown(0.02)),))
    for i, line in enumerate(spec["lines"]):
        alpha = int(255 * shown(0.2 + 0.18 * i))
        draw_text(draw, (width / 2, height * (0.42 + 0.1 * i)), line, 40 if i == 0 else 32,
                  paper + (alpha,), weight="bold" if i == 0 else "regular", anchor="mm")
    # A small rabbit hopping from left to right along the roofs.
    x = width * (0.08 + 0.84 * t)
    y = height - 150 - abs(math.sin(t * math.pi * 6)) * 60
    body = palette.rgb("paper") + (255,)
    draw.ellipse((x - 26, y - 20, x + 26, y + 20), fill=body)
    draw.ellipse((x + 8, y - 40, x + 40, y - 8), fill=body)
    draw.rounded_rectangle((x + 14, y - 78, x + 24, y - 30), 5, fill=body)
    draw.rounded_rectangle((x + 28, y - 74, x + 38, y - 28), 5, fill=body)
    frame.paste(overlay, (0, 0), overlay)
    fade = min(1.0, index / 12, (count - 1 - index) / 12)
    if fade < 1.0:
        frame = Image.blend(Image.new("RGB", frame.size, (0, 0, 0)), frame, max(0.0, fade))
    return frame


def render(spec, palette_names, out_dir):
    palette = Palette(palette_names)
    size, fps, seconds = tuple(spec["size"]), spec["fps"], spec["seconds"]
    count = int(fps * seconds)
    target = os.path.join(out_dir, spec["path"])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    tune = dict(spec["music"], path=spec["path"])
    samples = sound.music(tune)
    samples = np.resize(samples, int(seconds * sound.RATE)) * np.linspace(1, 0, int(
        seconds * sound.RATE)) ** 0.5
    backdrop = _backdrop(size, palette)
    with tempfile.TemporaryDirectory() as work:
        audio = os.path.join(work, "tune.raw")
        with open(audio, "wb") as handle:
            handle.write(sound.pcm16(samples))
        command = [
            "ffmpeg", "-nostdin", "-loglevel", "error", "-y",
            "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{size[0]}x{size[1]}", "-r", str(fps),
            "-i", "-",
            "-f", "s16le", "-ar", str(sound.RATE), "-ac", "1", "-i", audio,
            "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
            "-map_metadata", "-1",
            "-c:v", "libx264", "-preset", "veryfast", "-crf", "24", "-pix_fmt", "yuv420p",
            "-threads", "1", "-c:a", "aac", "-b:a", "128k", "-shortest",
            "-movflags", "+faststart", target]
        with subprocess.Popen(command, stdin=subprocess.PIPE) as encoder:
            for index in range(count):
                encoder.stdin.write(_frame(backdrop, spec, palette, index, count).tobytes())
            encoder.stdin.close()
            if encoder.wait() != 0:
                raise RuntimeError(f"ffmpeg failed to write {target}")
    return target
