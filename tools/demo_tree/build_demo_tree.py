#!/usr/bin/python3
"""Builds the demo data tree that the game plays, from the sources in demo/.

    build_demo_tree.py --source demo --out build/demo-data --scrambler rvk5script
                       [--packer rvk5pack] [--jobs N]

The tree: the asset folders "01".."06", "back", "bgm" and "se" packed into "<folder>.rvk5"
archives with the key of the "Description" database (plain folders instead when no packer is
given), the scrambled scripts under script/, the two databases, the music room's track list,
the end movie and the empty save/ and saved_screen/ folders. Everything is generated: images
with PIL, sounds and the movie with ffmpeg. The same sources always give the same bytes.

The tree is built next to the target and swapped in only when complete, so a failed build
leaves the previous tree as it was.
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import time
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import databases  # noqa: E402
import images  # noqa: E402
import manifest  # noqa: E402
import movie  # noqa: E402
import scripts  # noqa: E402
import sound  # noqa: E402

ARCHIVE_FOLDERS = ("01", "02", "03", "04", "05", "06", "back", "bgm", "se")
# Folders the game writes into; it expects them to exist.
WRITTEN_FOLDERS = ("save", "saved_screen")
TRACK_TITLE_BYTES = 33  # a list line is read 34 bytes at a time, its line end included


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="the demo/ folder")
    parser.add_argument("--out", required=True, help="the tree to build")
    parser.add_argument("--scrambler", required=True, help="the rvk5script tool")
    parser.add_argument("--packer", help="the rvk5pack tool; without it folders stay plain")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    return parser.parse_args(argv)


def write_track_list(spec, music, out_dir):
    """The music room's list: CP932 titles, one per line, each naming ./bgm/<title>.mp3."""
    music_paths = {m["path"] for m in music}
    lines = []
    for title in spec["titles"]:
        if f"bgm/{title}.mp3" not in music_paths:
            raise manifest.ManifestError(f"track list: bgm/{title}.mp3 is not in the manifest")
        encoded = title.encode("cp932") + b"\n"
        if len(encoded) > TRACK_TITLE_BYTES + 1:
            raise manifest.ManifestError(f"track list: {title} is longer than "
                                         f"{TRACK_TITLE_BYTES} bytes in CP932")
        lines.append(encoded)
    target = os.path.join(out_dir, spec["path"])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as handle:
        handle.write(b"".join(lines))


def render_assets(assets, out_dir, jobs):
    """Every image, sound and the movie, painted and encoded in parallel."""
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(movie.render, assets["movie"], assets["palette"], out_dir)]
        futures += [pool.submit(sound.render_music, m, out_dir) for m in assets["music"]]
        futures += [pool.submit(sound.render_effect, s, out_dir) for s in assets["sound"]]
        futures += [pool.submit(images.render, spec, assets["palette"], out_dir)
                    for spec in manifest.images(assets)]
        for future in futures:
            future.result()


def pack_folders(packer, key, asset_dir, tree):
    for folder in ARCHIVE_FOLDERS:
        subprocess.run([packer, "pack", "--key", key, os.path.join(asset_dir, folder),
                        os.path.join(tree, folder + ".rvk5")], check=True)


def move_folders(asset_dir, tree):
    for folder in ARCHIVE_FOLDERS:
        source, target = os.path.join(asset_dir, folder), os.path.join(tree, folder)
        os.makedirs(target, exist_ok=True)
        for name in os.listdir(source):
            os.replace(os.path.join(source, name), os.path.join(target, name))


def build(args):
    out = os.path.abspath(args.out)
    stage = out + ".building"
    shutil.rmtree(stage, ignore_errors=True)
    try:
        build_in(os.path.abspath(args.source), stage, args)
        old = out + ".old"
        shutil.rmtree(old, ignore_errors=True)
        if os.path.exists(out):
            os.replace(out, old)
        os.replace(os.path.join(stage, "tree"), out)
        shutil.rmtree(old, ignore_errors=True)
    finally:
        shutil.rmtree(stage, ignore_errors=True)


def build_in(source, stage, args):
    """The whole tree in stage/tree, from the sources; stage/assets holds the unpacked assets."""
    tree, asset_dir = os.path.join(stage, "tree"), os.path.join(stage, "assets")
    os.makedirs(tree)

    assets = manifest.load(os.path.join(source, "assets.toml"))
    story = scripts.load(os.path.join(source, "script"))
    used = scripts.check(story, manifest.asset_paths(assets))
    missing = [c for c in scripts.COMMANDS if c not in used]
    if missing:
        raise scripts.ScriptError(f"the scenario never uses {', '.join(missing)}")

    render_assets(assets, asset_dir, args.jobs)
    os.replace(os.path.join(asset_dir, assets["movie"]["path"]),
               os.path.join(tree, assets["movie"]["path"]))
    write_track_list(assets["track_list"], assets["music"], tree)

    description = os.path.join(tree, "Description")
    vector = os.path.join(tree, "vector")
    databases.build_description(os.path.join(source, "db", "description.sql"), description,
                                [s.game_path for s in story])
    databases.build_vector(os.path.join(source, "db", "vector.sql"), vector)
    elem, key = databases.script_shifts(vector)
    for script in story:
        scripts.write(script, args.scrambler, elem, key, tree)

    if args.packer:
        pack_folders(args.packer, databases.archive_key(description), asset_dir, tree)
    else:
        move_folders(asset_dir, tree)
    for folder in WRITTEN_FOLDERS:
        os.makedirs(os.path.join(tree, folder), exist_ok=True)


def main(argv):
    args = parse_arguments(argv)
    started = time.monotonic()
    try:
        build(args)
    except (manifest.ManifestError, scripts.ScriptError, ValueError, OSError,
            sqlite3.Error) as error:
        print(f"build_demo_tree: {error}", file=sys.stderr)
        return 1
    except subprocess.CalledProcessError as error:
        print(f"build_demo_tree: {' '.join(map(str, error.cmd))} failed ({error.returncode})",
              file=sys.stderr)
        return 1
    print(f"build_demo_tree: {args.out} built in {time.monotonic() - started:.1f} s"
          f"{'' if args.packer else ' (plain folders, no packer given)'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
