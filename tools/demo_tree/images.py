"""Paints one image of the manifest and writes it as PNG or JPEG (deterministic: no metadata)."""

import os

import art_controls
import art_hud
import art_people
import art_scenes
from art_common import Palette

PAINTERS = {
    "button": art_controls.button, "tab": art_controls.tab, "segment": art_controls.segment,
    "field": art_controls.field, "icon": art_controls.icon, "window": art_controls.window,
    "backlog": art_controls.backlog, "choice": art_controls.choice,
    "slot_bar": art_controls.slot_bar, "music_bar": art_controls.music_bar,
    "locked": art_controls.locked,
    "scene": art_scenes.scene, "menu": art_scenes.menu, "plain": art_scenes.plain,
    "logo": art_scenes.logo,
    "hud": art_hud.hud, "effect": art_hud.effect,
    "sprite": art_people.sprite, "portrait": art_people.portrait, "pudding": art_people.pudding,
}


def render(spec, palette_names, out_dir):
    """Paints spec into out_dir/spec["path"]; returns the path written."""
    picture = PAINTERS[spec["kind"]](spec, Palette(palette_names))
    if picture.size != tuple(spec["size"]):
        raise ValueError(f"{spec['path']}: painted {picture.size}, expected {spec['size']}")
    target = os.path.join(out_dir, spec["path"])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if target.endswith(".jpg"):
        picture.convert("RGB").save(target, "JPEG", quality=90)
    else:
        picture.save(target, "PNG", compress_level=6)
    return target
