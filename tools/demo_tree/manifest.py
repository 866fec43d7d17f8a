"""The asset manifest (demo/assets.toml): reading it and expanding its entries into single assets."""

import itertools
import tomllib

# Keys of an entry that steer the expansion and are not passed on to the painters.
_EXPANSION_KEYS = ("each", "labels", "label_from", "colour_by_set")
# Keys every painter reads; an "each" variable of the same name would overwrite them.
_RESERVED = ("kind", "path", "size", "label", "colour", "people")


class ManifestError(Exception):
    pass


def load(path):
    with open(path, "rb") as handle:
        return tomllib.load(handle)


def expand(entry):
    """One spec per combination of the entry's "each" lists, with path and label filled in."""
    each = entry.get("each", {})
    names = list(each)
    clashes = [n for n in names if n in _RESERVED]
    if clashes:
        raise ManifestError(f"{entry['path']}: \"each\" may not name {', '.join(clashes)}")
    base = {k: v for k, v in entry.items() if k not in _EXPANSION_KEYS}
    specs = []
    for values in itertools.product(*(each[n] for n in names)):
        variables = dict(zip(names, values))
        spec = dict(base)
        spec.update(variables)
        spec["path"] = entry["path"].format(**variables)
        if "label_from" in entry:
            spec["label"] = entry["labels"][variables[entry["label_from"]]]
        elif "label" in entry:
            spec["label"] = entry["label"].format(**variables)
        if "colour_by_set" in entry:
            spec["colour"] = entry["colour_by_set"][variables["set"]]
        specs.append(spec)
    return specs


def images(manifest):
    """Every image of the manifest as a single spec, the people table attached for the painters."""
    specs = [spec for entry in manifest["image"] for spec in expand(entry)]
    for spec in specs:
        spec["people"] = manifest.get("people", {})
    _check_unique(specs + manifest.get("sound", []) + manifest.get("music", []))
    return specs


def asset_paths(manifest):
    """Every file path the tree holds for the game to open (images, sounds, music, movie)."""
    paths = [spec["path"] for entry in manifest["image"] for spec in expand(entry)]
    paths += [s["path"] for s in manifest.get("sound", []) + manifest.get("music", [])]
    paths.append(manifest["movie"]["path"])
    return paths


def _check_unique(specs):
    seen = set()
    for spec in specs:
        if spec["path"] in seen:
            raise ManifestError(f"{spec['path']}: listed twice in the manifest")
        seen.add(spec["path"])
