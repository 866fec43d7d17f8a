"""Starts that nobody would see: the game without a display, and a start the launcher refuses
when it was started from the desktop menu, with no terminal to read the refusal on.

Run by ctest with VELQUOR_SOURCE_DIR, VELQUOR_DEMO_TREE and VELQUOR_GAME_BINARY set.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("VELQUOR_SOURCE_DIR", "")
DEMO_TREE = os.environ.get("VELQUOR_DEMO_TREE", "")
GAME = os.environ.get("VELQUOR_GAME_BINARY", "")
RUN_GAME = os.path.join(SOURCE, "scripts", "run-game")
# Long enough for a slow machine to start; a game waiting for a player who cannot see it is
# killed here.
HANG_SECONDS = 60


def silent_display():
    """A display name nothing listens on (no socket, no lock file, no abstract socket)."""
    with open("/proc/net/unix") as sockets:
        listening = sockets.read()
    for number in range(150, 1000):
        socket = f"/tmp/.X11-unix/X{number}"
        if not (os.path.exists(socket) or os.path.exists(f"/tmp/.X{number}-lock") or
                socket in listening):
            return f":{number}"
    raise unittest.SkipTest("no free display number")


class Scratch:
    """A scratch folder with a copy of the demo tree and a runtime folder of its own."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="velquor-unseen-")
        self.tree = os.path.join(self.root, "tree")
        shutil.copytree(DEMO_TREE, self.tree, symlinks=True)
        self.runtime = os.path.join(self.root, "runtime")
        os.mkdir(self.runtime, 0o700)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def environment(self, **more):
        """Ours without the kit's settings, the display or the player's folders, then more."""
        env = {name: value for name, value in os.environ.items()
               if not name.startswith(("VELQUOR_", "SDL_", "XDG_")) and
               name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=self.runtime, XDG_DATA_HOME=os.path.join(self.root, "data"),
                   **more)
        return env

    def run(self, words, env):
        try:
            return subprocess.run(words, cwd=self.tree, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=HANG_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{words[0]} was still running after {HANG_SECONDS} s") from None


class NoDisplay(unittest.TestCase):
    def setUp(self):
        if not os.path.isdir(DEMO_TREE) or not os.access(GAME, os.X_OK):
            self.skipTest("no demo data tree or game")
        self.scratch = Scratch()
        self.addCleanup(self.scratch.close)

    def assert_said_no_display(self, result, display_words):
        errors = result.stderr.decode("utf-8", "replace")
        self.assertEqual(result.returncode, 1, errors)
        self.assertEqual(errors.count("\n"), 1, errors)
        self.assertIn("found no display", errors)
        self.assertIn(display_words, errors)
        self.assertIn("DISPLAY=:0", errors)  # how to start it

    def test_the_game_ends_at_once_with_one_line_saying_so(self):
        cases = [("no DISPLAY", {}, "DISPLAY is not set")]
        silent = silent_display()
        cases.append((f"DISPLAY={silent}", {"DISPLAY": silent}, f"DISPLAY={silent} does not answer"))
        for name, display, words in cases:
            with self.subTest(name):
                result = self.scratch.run([GAME], self.scratch.environment(**display))
                self.assert_said_no_display(result, words)

    def test_a_player_who_names_the_offscreen_driver_gets_it(self):
        env = self.scratch.environment(SDL_VIDEODRIVER="offscreen", SDL_RENDER_DRIVER="software",
                                       SDL_AUDIODRIVER="dummy", VELQUOR_WINDOW_ANSWER="no",
                                       VELQUOR_FRAME_LIMIT="3")
        result = self.scratch.run([GAME], env)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_launchers_lock_is_released_for_the_next_start(self):
        words = [RUN_GAME, "--tree", self.scratch.tree, os.path.dirname(os.path.dirname(GAME))]
        for start in ("first", "second"):
            with self.subTest(start):
                result = self.scratch.run(words, self.scratch.environment())
                self.assertNotIn(b"already running", result.stderr)
                self.assert_said_no_display(result, "DISPLAY is not set")


if __name__ == "__main__":
    unittest.main()
