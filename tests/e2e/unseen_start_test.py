"""Starts that nobody would see: the game without a display, and a start the launcher refuses
when it was started from the desktop menu, with no terminal to read the refusal on.

Run by ctest with VELQUOR_SOURCE_DIR, VELQUOR_DEMO_TREE and VELQUOR_GAME_BINARY set;
VELQUOR_KEEP_SCREEN=file keeps the screen the refused start showed under Xvfb, to look at.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ.get("VELQUOR_SOURCE_DIR", "")
DEMO_TREE = os.environ.get("VELQUOR_DEMO_TREE", "")
GAME = os.environ.get("VELQUOR_GAME_BINARY", "")
RUN_GAME = os.path.join(SOURCE, "scripts", "run-game")
# Long enough for a slow machine to start; a game waiting for a player who cannot see it is
# killed here.
HANG_SECONDS = 60


NOTICE = os.path.join(os.path.dirname(GAME), "velquor-notice")
TITLE = "Velquor ~Torrimel~"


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


def notice_arguments(launcher):
    """The command line of the notice the launcher runs, once it runs; None while it does not."""
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                words = cmdline.read().split(b"\0")[:-1]
        except (OSError, ValueError, IndexError):
            continue
        if parent == launcher and words and words[0].endswith(b"velquor-notice"):
            return int(entry), [word.decode("utf-8", "surrogateescape") for word in words]
    return None


def pixels_of(picture, colour_test):
    """How many pixels of a PNG pass an ImageMagick fx test, e.g. "r>0.7"."""
    counted = subprocess.run(["convert", picture, "-fx", colour_test, "-format",
                              "%[fx:mean*w*h]", "info:"], capture_output=True, check=True)
    return float(counted.stdout)


def start_x_server(test, size):
    """An Xvfb of the test's own, without a window manager; its display name."""
    if not shutil.which("Xvfb") or not shutil.which("import") or not shutil.which("convert"):
        test.skipTest("Xvfb or ImageMagick is not installed")
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", f"{size}x24",
                               "-nolisten", "tcp"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    test.addCleanup(server.stdout.close)
    test.addCleanup(server.wait)
    test.addCleanup(server.terminate)
    return ":" + server.stdout.readline().decode().strip()


def window_named(env, title):
    """The geometry ("WxH+X+Y") of the window titled so, or None."""
    listing = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True)
    for line in listing.stdout.decode("utf-8", "replace").splitlines():
        if f'"{title}"' in line:
            return line.split()[-2]
    return None


class RefusedStart(unittest.TestCase):
    """A tree without its scripts: the launcher refuses the start with one line."""

    def setUp(self):
        if not os.path.isdir(DEMO_TREE) or not os.access(NOTICE, os.X_OK):
            self.skipTest("no demo data tree or notice program")
        self.scratch = Scratch()
        self.addCleanup(self.scratch.close)
        shutil.rmtree(os.path.join(self.scratch.tree, "script"))
        self.words = [RUN_GAME, "--tree", self.scratch.tree, os.path.dirname(os.path.dirname(GAME))]

    def test_the_line_is_shown_in_a_window_only_when_no_terminal_shows_it(self):
        frames = os.path.join(self.scratch.root, "frames")
        env = self.scratch.environment(VELQUOR_HEADLESS="1", VELQUOR_FRAME_DUMP=frames)
        result = self.scratch.run(self.words, env)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"script/ is missing", result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(frames, "notice.png")), result.stderr)
        os.remove(os.path.join(frames, "notice.png"))
        controller, terminal = os.openpty()
        try:
            started = subprocess.run(self.words, cwd=self.scratch.tree, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=terminal, timeout=HANG_SECONDS)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual(started.returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(frames, "notice.png")))

    def test_a_player_without_a_terminal_sees_the_box_on_the_screen(self):
        env = self.scratch.environment(DISPLAY=start_x_server(self, "1280x800"))
        errors_path = os.path.join(self.scratch.root, "errors.txt")
        with open(errors_path, "wb") as errors:
            launcher = subprocess.Popen(self.words, cwd=self.scratch.tree, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=errors)
        self.addCleanup(launcher.kill)
        notice = None
        for _ in range(HANG_SECONDS * 10):
            notice = notice_arguments(launcher.pid)
            if notice and window_named(env, TITLE):
                break
            time.sleep(0.1)
        self.assertIsNotNone(notice, "no notice was started")
        time.sleep(0.5)  # drawn
        shot = os.path.join(self.scratch.root, "screen.png")
        subprocess.run(["import", "-window", "root", shot], env=env, check=True)
        if os.environ.get("VELQUOR_KEEP_SCREEN"):
            shutil.copy(shot, os.environ["VELQUOR_KEEP_SCREEN"])
        os.kill(notice[0], signal.SIGTERM)  # as closing its window
        self.assertEqual(launcher.wait(timeout=HANG_SECONDS), 1)
        with open(errors_path, "rb") as errors:
            said = errors.read().decode("utf-8").rstrip("\n")
        self.assertEqual(notice[1][1:], [TITLE, said])
        # The box's dark grey and its light text on the black screen.
        self.assertGreater(pixels_of(shot, "r>0.1&&r<0.15&&b>0.15&&b<0.2"), 600 * 150)
        self.assertGreater(pixels_of(shot, "r>0.8&&g>0.8&&b>0.8"), 500)


class LeavingFullScreen(unittest.TestCase):
    """The game started in full screen on a 1920x1080 screen, then Alt+Enter."""

    def test_alt_enter_gives_the_settings_window_with_the_games_title(self):
        if not os.path.isdir(DEMO_TREE) or not os.access(GAME, os.X_OK):
            self.skipTest("no demo data tree or game")
        scratch = Scratch()
        self.addCleanup(scratch.close)
        script = os.path.join(scratch.root, "input.txt")
        with open(script, "w") as lines:
            lines.write("f90 key down Left_Alt\nf91 key press Return\nf93 key up Left_Alt\n")
        env = scratch.environment(DISPLAY=start_x_server(self, "1920x1080"),
                                  VELQUOR_WINDOW_ANSWER="yes", VELQUOR_INPUT_SCRIPT=script,
                                  VELQUOR_AUDIO_DRIVER="dummy", SDL_RENDER_DRIVER="software",
                                  DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        game = subprocess.Popen([GAME], cwd=scratch.tree, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(game.wait)
        self.addCleanup(game.kill)
        title = "Velquor ~Torrimel~ 体験版"
        # The window may pass through other sizes while it leaves full screen: its size counts
        # once it has stayed the same for half a second.
        geometry, same = None, 0
        for _ in range(HANG_SECONDS * 10):
            seen = window_named(env, title)
            same = same + 1 if seen == geometry else 0
            geometry = seen
            if geometry and not geometry.startswith("1920x1080") and same >= 5:
                break
            time.sleep(0.1)
        game.send_signal(signal.SIGTERM)  # as closing the window
        self.assertEqual(game.wait(timeout=HANG_SECONDS), 0)
        self.assertIsNotNone(geometry, "no window titled " + title)
        self.assertEqual(geometry.split("+")[0], "1280x720")


if __name__ == "__main__":
    unittest.main()
