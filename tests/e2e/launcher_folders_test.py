"""Where the launcher keeps a player's folder, and what it says when asked.

The player's folder is never the data tree, inside it or around it, however the game was
installed or whatever --tree names; a folder of the earlier layout (where a ~/.local install
put the tree itself) is carried into its own place once, whole, with nothing lost, even when a
start is killed or the disk fills halfway. The launcher answers --help and --version, and every
line begins with the name it was started by.

Run by ctest with VELQUOR_SOURCE_DIR, VELQUOR_DEMO_TREE and VELQUOR_FAULT_SHIM set.
"""

import concurrent.futures
import os
import shutil
import subprocess
import time
import unittest

from player_folder_faults_test import (DEMO_TREE, PLAYERS_SAVES, RUN_GAME, SHIM, Scratch, change,
                                       problem_with_failure, saves)


def files_under(folder):
    """{relative path: bytes, or "-> target" for a link} of every file and link below folder."""
    found = {}
    for base, folders, files in os.walk(folder):
        for name in files + [f for f in folders if os.path.islink(os.path.join(base, f))]:
            path = os.path.join(base, name)
            relative = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[relative] = "-> " + os.readlink(path)
            else:
                with open(path, "rb") as handle:
                    found[relative] = handle.read()
    return found


class Fixture(unittest.TestCase):
    scratch = None

    @classmethod
    def setUpClass(cls):
        if not os.path.isdir(DEMO_TREE) or not os.path.isfile(SHIM):
            raise unittest.SkipTest("no demo data tree or fault library")
        cls.scratch = Scratch()

    @classmethod
    def tearDownClass(cls):
        if cls.scratch:
            cls.scratch.close()

    def case_folder(self):
        return self.scratch.new_home()

    @staticmethod
    def run_launcher(words, home=None, data_home=None, fault=None, root=None):
        """One start with HOME and XDG_DATA_HOME as given (None: unset)."""
        env = {k: v for k, v in os.environ.items() if k not in ("HOME", "XDG_DATA_HOME")}
        env.update({k: v for k, v in (("HOME", home), ("XDG_DATA_HOME", data_home)) if v})
        if fault:
            env.update(LD_PRELOAD=SHIM, VELQUOR_FAULT_ROOT=root, **fault)
        return subprocess.run(words, env=env, capture_output=True, timeout=60)


class Apart(Fixture):
    """The installs the README names and --tree: the player's folder and the tree never meet."""

    def test_a_save_survives_a_reinstall_and_an_uninstall_whatever_the_prefix(self):
        # (prefix below the case folder, HOME, XDG_DATA_HOME): ~/.local with XDG unset and set
        # to its share/, /usr and /usr/local read as a data home, a temporary prefix.
        shapes = (("home/.local", "home", None), ("home/.local", "home", "home/.local/share"),
                  ("usr", "home", "usr/share"), ("usr/local", "home", "usr/local/share"),
                  ("tmp/prefix", "home", None))
        for prefix, home, data_home in shapes:
            with self.subTest(prefix=prefix, data_home=data_home):
                self.a_save_survives(self.case_folder(), prefix, home, data_home)

    def a_save_survives(self, case, prefix, home, data_home):
        prefix, home = os.path.join(case, prefix), os.path.join(case, home)
        data_home = os.path.join(case, data_home) if data_home else None
        launcher = self.scratch.install(prefix)
        tree = os.path.join(prefix, "share", "velquor", "demo-data")
        started = self.run_launcher([launcher], home, data_home)
        self.assertEqual(started.returncode, 0, started.stderr)
        folder = os.path.join(data_home or os.path.join(home, ".local", "share"),
                              "velquor-players", "demo-data")
        database = os.path.join(folder, "Description")
        change(database, "UPDATE t_save SET line = 42, name = 'player''s slot' WHERE id = 1",
               "UPDATE t_parameter SET speed = 7")
        self.scratch.install(prefix)  # a reinstall writes the whole tree again
        started = self.run_launcher([launcher], home, data_home)
        self.assertEqual(started.returncode, 0, started.stderr)
        self.assertEqual(saves(database), PLAYERS_SAVES)
        for installed in ("bin", "lib", os.path.join("share", "velquor")):
            shutil.rmtree(os.path.join(prefix, installed))  # the uninstall
        self.assertEqual(saves(database), PLAYERS_SAVES)
        self.assertFalse(os.path.lexists(os.path.join(tree, "Description")))

    def test_a_folder_that_would_be_the_tree_inside_it_or_around_it_is_refused(self):
        case = self.case_folder()
        data_home = os.path.join(case, "data")
        players = os.path.join(data_home, "velquor-players")
        trees = {"the same folder as": os.path.join(players, "tree"),
                 "inside": data_home, "around": os.path.join(players, "tree", "tree")}
        for where, tree in trees.items():
            with self.subTest(where):
                shutil.rmtree(data_home, ignore_errors=True)
                shutil.copytree(self.scratch.tree, tree)
                before = files_under(data_home)
                result = self.run_launcher(
                    [RUN_GAME, "--tree", tree, os.path.join(self.scratch.root, "build")],
                    data_home=data_home)
                self.assertEqual(result.returncode, 1)
                self.assertIsNone(problem_with_failure(result))
                self.assertIn(f"would be {where} the data tree", result.stderr.decode())
                self.assertEqual(files_under(data_home), before)


class CarryOver(Fixture):
    """A folder of the earlier layout, $XDG_DATA_HOME/velquor/<tree name>/, carried into
    $XDG_DATA_HOME/velquor-players/<tree name>/."""

    def earlier_folder(self, case):
        """A player's folder as the earlier launcher left it: links to the tree, the player's
        database and set-aside copy, a slot picture, a screenshot folder that is the player's
        link, two logs and the lock."""
        home = os.path.join(case, "data")
        os.makedirs(os.path.join(home, "velquor"))
        earlier = os.path.join(home, "velquor", "tree")
        os.rename(os.path.join(case, "velquor-players", "tree"), earlier)
        os.rmdir(os.path.join(case, "velquor-players"))
        self.players_things(earlier, case)
        return home, earlier

    @staticmethod
    def players_things(folder, case):
        with open(os.path.join(folder, "velquor.log"), "w") as log:
            log.write("the last start\n")
        with open(os.path.join(folder, "velquor.log.1"), "w") as log:
            log.write("the start before\n")
        os.makedirs(os.path.join(folder, "save"), exist_ok=True)
        with open(os.path.join(folder, "save", "save1.png"), "wb") as picture:
            picture.write(b"slot picture")
        with open(os.path.join(folder, "Description.damaged-20250101-000000"), "wb") as aside:
            aside.write(b"kept aside")
        shots = os.path.join(case, "shots")
        os.makedirs(shots)
        shutil.rmtree(os.path.join(folder, "saved_screen"), ignore_errors=True)
        os.symlink(shots, os.path.join(folder, "saved_screen"))
        open(os.path.join(folder, ".running"), "w").close()

    def check_carried(self, home, earlier, folder, case):
        self.assertEqual(saves(os.path.join(folder, "Description")), PLAYERS_SAVES)
        with open(os.path.join(folder, "save", "save1.png"), "rb") as picture:
            self.assertEqual(picture.read(), b"slot picture")
        with open(os.path.join(folder, "Description.damaged-20250101-000000"), "rb") as aside:
            self.assertEqual(aside.read(), b"kept aside")
        self.assertEqual(os.readlink(os.path.join(folder, "saved_screen")),
                         os.path.join(case, "shots"))
        logs = {}
        for name in os.listdir(folder):
            if name.startswith("velquor.log."):
                with open(os.path.join(folder, name)) as log:
                    logs[log.read()] = int(name.rsplit(".", 1)[1])
        self.assertLess(logs["the last start\n"], logs["the start before\n"])
        self.assertEqual(os.listdir(os.path.dirname(folder)), ["tree"])
        self.assertFalse(os.path.lexists(os.path.join(folder, ".carried-from")))
        self.assertFalse(os.path.lexists(earlier))

    def test_an_earlier_players_folder_is_carried_once(self):
        case = self.case_folder()
        home, earlier = self.earlier_folder(case)
        folder = os.path.join(home, "velquor-players", "tree")
        result = self.scratch.start(home)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"moved from {earlier} to {folder}", result.stdout.decode())
        self.check_carried(home, earlier, folder, case)
        self.assertFalse(os.path.lexists(os.path.dirname(earlier)))
        again = self.scratch.start(home)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertNotIn(b"moved", again.stdout)
        self.assertEqual(saves(os.path.join(folder, "Description")), PLAYERS_SAVES)

    def test_an_installed_tree_holding_the_players_things_keeps_only_its_own(self):
        """A ~/.local install of the earlier layout: the tree was the player's folder."""
        case = self.case_folder()
        home = os.path.join(case, "home")
        launcher = self.scratch.install(os.path.join(home, ".local"))
        tree = os.path.join(home, ".local", "share", "velquor", "demo-data")
        shutil.copy(os.path.join(self.scratch.folder(case), "Description"), tree)
        self.players_things(tree, case)
        installed = set(files_under(self.scratch.tree))
        result = self.run_launcher([launcher], home)
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = os.path.join(home, ".local", "share", "velquor-players", "demo-data")
        self.assertEqual(saves(os.path.join(folder, "Description")), PLAYERS_SAVES)
        with open(os.path.join(folder, "save", "save1.png"), "rb") as picture:
            self.assertEqual(picture.read(), b"slot picture")
        # The tree keeps its own files (its database among them) and nothing of the player's.
        self.assertEqual(set(files_under(tree)), installed)
        self.assertEqual(sorted(os.listdir(os.path.dirname(tree))), ["demo-data"])

    def test_a_kill_or_a_full_disk_at_any_operation_loses_nothing(self):
        template = self.case_folder()
        self.earlier_folder(template)
        counted = self.scratch.new_home() + "-count"
        shutil.copytree(template, counted, symlinks=True)
        count = os.path.join(counted, "count")
        self.scratch.start(os.path.join(counted, "data"), fault=dict(
            VELQUOR_FAULT="kill", VELQUOR_FAULT_WRITES="1", VELQUOR_FAULT_COUNT=count))
        with open(count) as number:
            operations = int(number.read())
        cases = [(kind, at) for kind in ("kill", "enospc") for at in range(1, operations + 1)]
        self.assertGreater(len(cases), 20)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            outcomes = list(pool.map(lambda case: self.one_case(template, *case), cases))
        failed = [f"{kind} at operation {at}: {outcome}"
                  for (kind, at), outcome in zip(cases, outcomes) if outcome]
        self.assertEqual(failed, [])

    def one_case(self, template, kind, at):
        case = self.scratch.new_home() + "-carry"
        shutil.copytree(template, case, symlinks=True)
        home = os.path.join(case, "data")
        fault = dict(VELQUOR_FAULT=kind, VELQUOR_FAULT_WRITES="1", VELQUOR_FAULT_AT=str(at),
                     VELQUOR_FAULT_STICKY="1" if kind == "enospc" else "0")
        result = self.scratch.start(home, fault=fault)
        if kind == "enospc" and problem_with_failure(result):
            return problem_with_failure(result)
        for attempt in ("the clean start", "the start after it"):
            clean = self.scratch.start(home)
            if clean.returncode != 0 or clean.stderr:
                return f"{attempt}: exit {clean.returncode}, {clean.stderr!r}"
        folder = os.path.join(home, "velquor-players", "tree")
        try:
            self.check_carried(home, os.path.join(home, "velquor", "tree"), folder, template)
        except AssertionError as error:
            return str(error)
        return None


class Words(Fixture):
    """--help, --version, and the name every line begins with."""

    def test_help_and_version(self):
        build = os.path.join(self.scratch.root, "build")
        home = self.case_folder()
        launcher = self.scratch.install(os.path.join(home, "prefix"))
        for words, name in (([RUN_GAME, build], "run-game"), ([launcher], "velquor")):
            with self.subTest(name):
                helped = self.run_launcher(words + ["--help"], data_home=home)
                self.assertEqual(helped.returncode, 0, helped.stderr)
                text = helped.stdout.decode()
                folder = os.path.join(home, "velquor-players", "demo-data")
                for said in (f"Usage: {name} ", "--tree DIR", "--version", folder + "/",
                             os.path.join(folder, "velquor.log")):
                    self.assertIn(said, text)
                versioned = self.run_launcher(words + ["--version"], data_home=home)
                self.assertEqual((versioned.returncode, versioned.stdout),
                                 (0, b"velquor 9.8.7\n"))
                self.assertFalse(os.path.lexists(folder))

    def test_every_line_begins_with_the_name_typed(self):
        home = self.case_folder()
        launcher = self.scratch.install(os.path.join(home, "prefix"))
        os.symlink(launcher, os.path.join(home, "vq"))
        database = os.path.join(home, "velquor-players", "demo-data", "Description")
        for words, name in (([launcher], "velquor"), ([os.path.join(home, "vq")], "vq")):
            with self.subTest(name):
                refused = self.run_launcher(words + ["--unknown"], data_home=home)
                self.assertEqual(refused.returncode, 2)
                self.assertTrue(refused.stderr.startswith(f"{name}: ".encode()), refused.stderr)
                played = self.run_launcher(words, data_home=home)
                self.assertTrue(played.stdout.startswith(f"{name}: playing".encode()))
                os.chmod(database, 0o444)
                stopped = self.run_launcher(words, data_home=home)
                os.chmod(database, 0o644)
                self.assertEqual(stopped.returncode, 1)
                self.assertTrue(stopped.stderr.startswith(f"{name}: your saves".encode()),
                                stopped.stderr)


class SetAsideNames(Fixture):
    def test_the_name_is_clear_of_every_side_file_of_that_name(self):
        """Leftover side files of the names this second (and the next few) would give: the
        database goes to a name that neither it nor any side file of it has, and no leftover is
        touched."""
        home = self.case_folder()
        folder = self.scratch.folder(home)
        database = os.path.join(folder, "Description")
        with open(database, "wb") as spoiled:
            spoiled.write(b"not a database")
        leftovers = {}
        now = time.time()
        for second in range(4):
            stamp = time.strftime("%Y%m%d-%H%M%S", time.localtime(now + second))
            for number, suffix in (("", "-journal"), ("-2", "-wal"), ("-3", "-shm")):
                name = f"{database}.damaged-{stamp}{number}{suffix}"
                leftovers[name] = f"left over {second}{number}{suffix}".encode()
                with open(name, "wb") as leftover:
                    leftover.write(leftovers[name])
        result = self.scratch.start(home)
        self.assertEqual(result.returncode, 0, result.stderr)
        aside = result.stderr.decode().split("it is kept as ")[1].split(" and the game")[0]
        self.assertNotIn(aside, [name.rsplit("-", 1)[0] for name in leftovers])
        with open(aside, "rb") as kept:
            self.assertEqual(kept.read(), b"not a database")
        for name, content in leftovers.items():
            with open(name, "rb") as leftover:
                self.assertEqual(leftover.read(), content, name)


if __name__ == "__main__":
    unittest.main()
