#!/usr/bin/python3
"""Checks of scripts/check-layers on small planted trees: each include against the layers is
reported with its file, each include the layers allow is not.

Run by ctest with VELQUOR_SOURCE_DIR in the environment (tests/CMakeLists.txt).
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.environ.get("VELQUOR_SOURCE_DIR", ""), "scripts", "check-layers")

# Headers every planted tree holds, so includes resolve as in the real tree.
HEADERS = {
    "platform/kit.h": "#pragma once\n",
    "platform/clock.h": "#pragma once\n",
    "platform/plain_file.h": "#pragma once\n",
    "platform/stream_table.h": '#pragma once\n#include "platform/plain_file.h"\n',
    "platform/movie_codecs.h": "#pragma once\n#include <libavformat/avformat.h>\n",
    "platform/window.h": "#pragma once\n#include <SDL.h>\n",
    "archive/archive_reader.h": '#pragma once\n#include "platform/kit.h"\n',
    "codec/script_codec.h": "#pragma once\n",
    "game/core/game_state.h": "#pragma once\n",
    "game/scene/stage.h": '#pragma once\n#include "game/core/game_state.h"\n',
    "game/screens/screens.h": "#pragma once\n",
    "game/program.h": "#pragma once\n",
}

# (file, its includes, whether the check must report that file)
CASES = [
    ("platform/draw.cpp", ['"platform/window.h"', "<SDL.h>", "<iconv.h>"], False),
    ("platform/bad.cpp", ['"archive/archive_reader.h"'], True),
    ("archive/reader.cpp", ['"platform/kit.h"'], False),
    ("archive/bad.cpp", ['"game/core/game_state.h"'], True),
    ("archive/iconv_user.cpp", ["<iconv.h>"], True),
    ("archive/streams.cpp", ['"platform/stream_table.h"', '"platform/plain_file.h"'], False),
    ("archive/clock_user.cpp", ['"platform/clock.h"'], True),
    ("game/core/clock_user.cpp", ['"platform/clock.h"'], True),
    ("game/core/relative_clock.cpp", ['"../../platform/clock.h"'], True),
    ("game/core/streams.cpp", ['"platform/stream_table.h"'], True),
    ("tools/clock_user.cpp", ['"platform/clock.h"'], True),
    ("codec/bad.cpp", ['"platform/kit.h"'], True),
    ("game/scene/down.cpp", ['"game/core/game_state.h"', '"archive/archive_reader.h"',
                             '"codec/script_codec.h"'], False),
    ("game/core/up.cpp", ['"game/scene/stage.h"'], True),
    ("game/story/to_top.cpp", ['"game/program.h"'], True),
    ("game/screens/relative.cpp", ['"../core/game_state.h"'], False),
    ("game/core/relative_up.cpp", ['"../screens/screens.h"'], True),
    ("game/main.cpp", ['"game/screens/screens.h"'], False),
    ("game/core/sdl.cpp", ["<SDL_ttf.h>"], True),
    ("game/core/through_kit.cpp", ['"platform/movie_codecs.h"'], True),
    ("tools/pack.cpp", ['"archive/archive_reader.h"', '"codec/script_codec.h"'], False),
    ("tools/bad.cpp", ['"game/scene/stage.h"'], True),
]


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as file:
            file.write(text)


def run_check(root):
    done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return done.returncode, done.stderr


class CheckLayers(unittest.TestCase):
    def test_each_case_is_judged_alone(self):
        for path, names, reported in CASES:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as root:
                files = dict(HEADERS)
                files[path] = "".join(f"#include {name}\n" for name in names)
                plant(root, files)
                _, errors = run_check(root)
                self.assertEqual(f"{path}:" in errors, reported, errors)

    def test_a_chain_names_the_header_it_passes_through(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, dict(HEADERS, **{"game/core/x.cpp": '#include "platform/movie_codecs.h"'}))
            status, errors = run_check(root)
            self.assertEqual(status, 1)
            self.assertIn("reaches <libavformat/avformat.h> through platform/movie_codecs.h",
                          errors)

    def test_the_project_follows_the_layers(self):
        done = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main()
