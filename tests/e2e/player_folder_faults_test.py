"""The launcher's merge of the player's folder when something goes wrong.

A preloaded library (fault_shim.c) fails or kills one file operation of a start; the next
clean start must still find the player's slot and settings. Then the player's files and trees
the launcher meets: each either plays or stops with one line, and never loses a save.

Run by ctest with VELQUOR_SOURCE_DIR, VELQUOR_DEMO_TREE and VELQUOR_FAULT_SHIM set.
"""

import concurrent.futures
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("VELQUOR_SOURCE_DIR", "")
DEMO_TREE = os.environ.get("VELQUOR_DEMO_TREE", "")
SHIM = os.environ.get("VELQUOR_FAULT_SHIM", "")
HELPER = os.path.join(SOURCE, "scripts", "player_folder.py")
HELPERS = (HELPER, os.path.join(SOURCE, "scripts", "old_folders.py"))
RUN_GAME = os.path.join(SOURCE, "scripts", "run-game")
# What the player made before the start: a slot and a setting.
PLAYERS_SAVES = [(42, "player's slot"), (7,)]


def query(database, sql, *params):
    connection = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    try:
        return connection.execute(sql, params).fetchall()
    finally:
        connection.close()


def change(database, *statements):
    connection = sqlite3.connect(database)
    try:
        for statement in statements:
            connection.execute(statement)
        connection.commit()
    finally:
        connection.close()


def saves(database):
    """The slot and the setting a load and the settings screen read, or the reason why not."""
    try:
        return [query(database, "SELECT line, name FROM t_save WHERE id = 1")[0],
                query(database, "SELECT speed FROM t_parameter")[0]]
    except (sqlite3.Error, IndexError) as error:
        return f"unreadable ({error})"


class Scratch:
    """A scratch folder (in memory where it can be, so syncs are cheap) holding a copy of the
    demo tree, a stand-in build whose "program" ends at once, and the player's folder as one
    start and one save left it."""

    def __init__(self):
        base = "/dev/shm" if os.path.isdir("/dev/shm") else None
        self.root = tempfile.mkdtemp(prefix="velquor-launcher-", dir=base)
        self.tree = os.path.join(self.root, "tree")
        shutil.copytree(DEMO_TREE, self.tree, symlinks=True)
        game = os.path.join(self.root, "build", "game")
        os.makedirs(game)
        os.symlink(shutil.which("true"), os.path.join(game, "velquor"))
        with open(os.path.join(game, "velquor.version"), "w") as version:
            version.write("9.8.7\n")
        self.template = os.path.join(self.root, "template")
        result = self.start(self.template)
        assert result.returncode == 0, result.stderr
        change(os.path.join(self.folder(self.template), "Description"),
               "UPDATE t_save SET line = 42, name = 'player''s slot' WHERE id = 1",
               "UPDATE t_parameter SET speed = 7")
        self.cases = 0

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def folder(self, home, tree_name="tree"):
        return os.path.join(home, "velquor-players", tree_name)

    def new_home(self):
        """A copy of the player's data, for one case."""
        self.cases += 1
        home = os.path.join(self.root, f"case{self.cases}")
        shutil.copytree(self.template, home, symlinks=True)
        return home

    def install(self, prefix):
        """The launcher installed as <prefix>/bin/velquor, beside <prefix>/lib/velquor/ (its
        helpers, the stand-in program and its version) and <prefix>/share/velquor/demo-data;
        returns the launcher."""
        lib = os.path.join(prefix, "lib", "velquor")
        for folder in ("bin", lib, os.path.join("share", "velquor")):
            os.makedirs(os.path.join(prefix, folder), exist_ok=True)
        shutil.copy(RUN_GAME, os.path.join(prefix, "bin", "velquor"))
        for helper in HELPERS:
            shutil.copy(helper, lib)
        shutil.copy(os.path.join(self.root, "build", "game", "velquor.version"), lib)
        if not os.path.lexists(os.path.join(lib, "velquor")):
            os.symlink(shutil.which("true"), os.path.join(lib, "velquor"))
        tree = os.path.join(prefix, "share", "velquor", "demo-data")
        shutil.rmtree(tree, ignore_errors=True)
        shutil.copytree(self.tree, tree)
        return os.path.join(prefix, "bin", "velquor")

    def start(self, home, tree=None, fault=None, run_game=False, environment=None):
        """One start on the tree (the helper itself, or scripts/run-game on the stand-in build)."""
        env = dict(os.environ, XDG_DATA_HOME=home, **(environment or {}))
        tree = tree or self.tree
        if fault:
            env.update(LD_PRELOAD=SHIM, VELQUOR_FAULT_ROOT=self.root, **fault)
        if run_game:
            words = [RUN_GAME, "--tree", tree, os.path.join(self.root, "build")]
        else:
            words = [sys.executable, HELPER, "start", tree, shutil.which("true")]
        return subprocess.run(words, env=env, capture_output=True, timeout=60)


def problem_with_failure(result):
    """None when a start that failed said so as it must: one line, no traceback."""
    errors = result.stderr.decode("utf-8", "replace")
    if result.returncode == 0:
        return None
    if errors.count("\n") != 1 or not errors.startswith("run-game: ") or "Traceback" in errors:
        return f"exit {result.returncode}, said {errors!r}"
    return None


class Faults(unittest.TestCase):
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

    def operations(self, fault):
        home = self.scratch.new_home()
        count = os.path.join(home, "count")
        result = self.scratch.start(home, fault=dict(fault, VELQUOR_FAULT_COUNT=count))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(count) as counted:
            return int(counted.read())

    def one_case(self, fault, at):
        """What went wrong when operation `at` fails, or None."""
        home = self.scratch.new_home()
        folder = self.scratch.folder(home)
        result = self.scratch.start(home, fault=dict(fault, VELQUOR_FAULT_AT=str(at)))
        if fault["VELQUOR_FAULT"] == "kill":
            if result.returncode != -9:
                return f"exit {result.returncode} where the kill was due"
        else:
            said = problem_with_failure(result)
            if said:
                return said
            if saves(os.path.join(folder, "Description")) != PLAYERS_SAVES:
                return "the player's database lost the saves after the failed start"
        aside = [name for name in os.listdir(folder) if name.startswith("Description.")
                 and not name.startswith("Description.staging")]
        if aside:
            return f"the player's database was set aside as {aside}"
        clean = self.scratch.start(home)
        if clean.returncode != 0 or clean.stderr:
            return f"the clean start after it: exit {clean.returncode}, {clean.stderr!r}"
        found = saves(os.path.join(folder, "Description"))
        if found != PLAYERS_SAVES:
            return f"the clean start after it found {found}"
        return None

    def test_a_kill_or_a_failure_at_any_operation_keeps_the_players_saves(self):
        kinds = {
            # A kill before each change; a disk full from each change on; an I/O error at any
            # one operation, reads too.
            "kill": dict(VELQUOR_FAULT="kill", VELQUOR_FAULT_WRITES="1"),
            "ENOSPC": dict(VELQUOR_FAULT="enospc", VELQUOR_FAULT_WRITES="1",
                           VELQUOR_FAULT_STICKY="1"),
            "EIO": dict(VELQUOR_FAULT="eio"),
        }
        cases = [(name, fault, at) for name, fault in kinds.items()
                 for at in range(1, self.operations(fault) + 1)]
        self.assertGreater(len(cases), 100)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            outcomes = list(pool.map(lambda case: self.one_case(case[1], case[2]), cases))
        failed = [f"{name} at operation {at}: {outcome}"
                  for (name, _, at), outcome in zip(cases, outcomes) if outcome]
        self.assertEqual(failed, [])


class PlayersFiles(unittest.TestCase):
    """The player's files and trees the launcher meets; each row either plays and keeps the
    saves, or stops with one line that names the file, the player's files as they were."""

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

    def check_stopped(self, result, *words):
        errors = result.stderr.decode("utf-8", "surrogateescape")
        self.assertNotEqual(result.returncode, 0, errors)
        self.assertIsNone(problem_with_failure(result))
        for word in words:
            self.assertIn(word, errors)

    def test_each_case(self):
        for case in (self.two_set_asides_in_one_second, self.a_lock_held_by_another_program,
                     self.the_players_links, self.a_newer_database, self.journals_in_the_tree,
                     self.a_full_disk_or_a_read_only_folder, self.odd_tree_names,
                     self.home_unset, self.a_folder_or_a_read_only_file_named_description):
            with self.subTest(case.__name__):
                case(self.scratch.new_home())

    # Damaged twice within a second: two files aside, neither overwritten, each named.
    def two_set_asides_in_one_second(self, home):
        database = os.path.join(self.scratch.folder(home), "Description")
        for damage in (b"first damage", b"second damage"):
            with open(database, "wb") as spoiled:
                spoiled.write(damage)
            result = self.scratch.start(home)
            self.assertEqual(result.returncode, 0, result.stderr)
            errors = result.stderr.decode()
            self.assertIn(f"{database} is not a database", errors)
            aside = errors.split("it is kept as ")[1].split(" and the game")[0]
            with open(aside, "rb") as kept:
                self.assertEqual(kept.read(), damage)
        kept = [n for n in os.listdir(self.scratch.folder(home)) if ".damaged-" in n]
        self.assertEqual(len(kept), 2, kept)

    # Another program in a write transaction: the start stops, nothing is set aside.
    def a_lock_held_by_another_program(self, home):
        database = os.path.join(self.scratch.folder(home), "Description")
        other = sqlite3.connect(database, isolation_level=None)
        try:
            other.execute("BEGIN IMMEDIATE")
            self.check_stopped(self.scratch.start(home), database, "database is locked",
                               "close the program")
        finally:
            other.close()
        self.assertEqual(self.scratch.start(home).returncode, 0)
        self.assertEqual(saves(database), PLAYERS_SAVES)

    # The player's links are followed and stay links; a link to nothing is refused.
    def the_players_links(self, home):
        folder = self.scratch.folder(home)
        elsewhere = os.path.join(home, "elsewhere")
        os.makedirs(os.path.join(elsewhere, "shots"))
        os.rename(os.path.join(folder, "Description"), os.path.join(elsewhere, "mine.db"))
        os.symlink(os.path.join(elsewhere, "mine.db"), os.path.join(folder, "Description"))
        shutil.rmtree(os.path.join(folder, "saved_screen"))
        os.symlink(os.path.join(elsewhere, "shots"), os.path.join(folder, "saved_screen"))
        result = self.scratch.start(home)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.readlink(os.path.join(folder, "Description")),
                         os.path.join(elsewhere, "mine.db"))
        self.assertTrue(os.path.islink(os.path.join(folder, "saved_screen")))
        self.assertEqual(saves(os.path.join(elsewhere, "mine.db")), PLAYERS_SAVES)
        shutil.rmtree(os.path.join(folder, "save"))
        os.symlink(os.path.join(elsewhere, "gone"), os.path.join(folder, "save"))
        self.check_stopped(self.scratch.start(home), os.path.join(folder, "save"),
                           "not a folder")
        self.assertTrue(os.path.islink(os.path.join(folder, "save")))
        os.unlink(os.path.join(folder, "save"))
        os.rename(os.path.join(elsewhere, "mine.db"), os.path.join(elsewhere, "moved.db"))
        self.check_stopped(self.scratch.start(home), "link to a missing file")
        self.assertTrue(os.path.islink(os.path.join(folder, "Description")))

    # A newer game's database (a column with data, a table) is kept whole, never merged down.
    def a_newer_database(self, home):
        database = os.path.join(self.scratch.folder(home), "Description")
        for newer in ("ALTER TABLE t_save ADD COLUMN mood TEXT", "CREATE TABLE t_album (id)"):
            change(database, newer, "UPDATE t_save SET line = 99 WHERE id = 1")
            with open(database, "rb") as original:
                written = original.read()
            result = self.scratch.start(home)
            self.assertEqual(result.returncode, 0, result.stderr)
            errors = result.stderr.decode()
            self.assertIn("was written by a newer game", errors)
            aside = errors.split("it is kept as ")[1].split(" and the game")[0]
            self.assertIn(".newer-", aside)
            with open(aside, "rb") as kept:
                self.assertEqual(kept.read(), written)
            self.assertEqual(query(database, "SELECT line FROM t_save WHERE id = 1"), [(0,)])

    # The tree's journals: an empty one is never linked; a hot one is rolled back in the tree
    # and reaches neither the player's folder nor the player's healthy database.
    def journals_in_the_tree(self, home):
        scratch, folder = self.scratch, self.scratch.folder(home)
        tree = os.path.join(home, "journal", "tree")
        shutil.copytree(scratch.tree, tree)
        journal = os.path.join(tree, "Description-journal")
        open(journal, "wb").close()
        result = scratch.start(home, tree=tree)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.lexists(os.path.join(folder, "Description-journal")))
        change(os.path.join(folder, "Description"), "UPDATE t_save SET month = 5 WHERE id = 1")
        writer = ("import os, sqlite3, sys\n"
                  "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                  "c.execute('PRAGMA cache_size = 1'); c.execute('BEGIN')\n"
                  "c.execute(\"UPDATE t_gnode SET graphName = 'half written'\")\n"
                  "os.kill(os.getpid(), 9)\n")
        subprocess.run([sys.executable, "-c", writer, os.path.join(tree, "Description")])
        self.assertGreater(os.path.getsize(journal), 0)
        result = scratch.start(home, tree=tree)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertFalse(os.path.lexists(os.path.join(folder, "Description-journal")))
        self.assertEqual(saves(os.path.join(folder, "Description")), PLAYERS_SAVES)
        self.assertEqual(query(os.path.join(tree, "Description"),
                               "SELECT count(*) FROM t_gnode WHERE graphName = 'half written'"),
                         [(0,)])

    # No space from the first write on (0 to 64 KiB free), or a folder that cannot be written.
    def a_full_disk_or_a_read_only_folder(self, home):
        database = os.path.join(self.scratch.folder(home), "Description")
        for fault, advice in (("enospc", "free some disk space"), ("erofs", "make it writable")):
            result = self.scratch.start(home, fault=dict(
                VELQUOR_FAULT=fault, VELQUOR_FAULT_WRITES="1", VELQUOR_FAULT_STICKY="1",
                VELQUOR_FAULT_AT="1"))
            self.check_stopped(result, self.scratch.folder(home), advice)
            self.assertEqual(saves(database), PLAYERS_SAVES)

    # A name with a byte that is not UTF-8 plays; a name ending in a newline plays that tree,
    # not the one beside it.
    def odd_tree_names(self, home):
        base = os.path.join(home, "odd")
        os.makedirs(base)
        shutil.copytree(self.scratch.tree, os.path.join(base, "tree"), symlinks=True)
        for name in (b"tr\xffee", b"tree\n"):
            tree = os.path.join(os.fsencode(base), name)
            shutil.copytree(self.scratch.tree, os.fsdecode(tree), symlinks=True)
            result = self.scratch.start(home, tree=os.fsdecode(tree), run_game=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            folder = os.path.join(os.fsencode(home), b"velquor-players", name)
            self.assertEqual(os.readlink(os.path.join(folder, b"script")),
                             os.path.join(tree, b"script"))
            with open(os.path.join(folder, b"velquor.log"), "rb") as log:
                self.assertRegex(log.readline(), rb"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+ "
                                                 rb"velquor 9\.8\.7\n$")
            self.assertEqual(result.stdout.count(b"\n"), 1)

    def home_unset(self, home):
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("HOME", "XDG_DATA_HOME")}
        result = subprocess.run([RUN_GAME, "--tree", self.scratch.tree,
                                 os.path.join(self.scratch.root, "build")],
                                env=environment, capture_output=True, timeout=60)
        self.check_stopped(result, "set HOME")

    # A folder named Description is not "missing"; a read-only Description is not replaced.
    def a_folder_or_a_read_only_file_named_description(self, home):
        database = os.path.join(self.scratch.folder(home), "Description")
        os.chmod(database, 0o444)
        with open(database, "rb") as original:
            written = original.read()
        self.check_stopped(self.scratch.start(home, run_game=True), database, "read-only")
        with open(database, "rb") as kept:
            self.assertEqual(kept.read(), written)
        self.assertEqual(os.stat(database).st_mode & 0o777, 0o444)
        os.rename(database, database + ".mine")
        os.mkdir(database)
        self.check_stopped(self.scratch.start(home, run_game=True), database, "is not a file")
        self.assertTrue(os.path.isdir(database))


class Logs(unittest.TestCase):
    def test_the_last_five_starts_are_kept_each_beginning_with_date_time_and_version(self):
        if not os.path.isdir(DEMO_TREE):
            raise unittest.SkipTest("no demo data tree")
        scratch = Scratch()
        try:
            home = scratch.new_home()
            folder = scratch.folder(home)
            for start in range(7):
                with open(os.path.join(folder, "velquor.log"), "a") as log:
                    log.write(f"start {start}\n")
                self.assertEqual(scratch.start(home, run_game=True).returncode, 0)
            names = sorted(n for n in os.listdir(folder) if n.startswith("velquor.log"))
            self.assertEqual(names, ["velquor.log"] + [f"velquor.log.{n}" for n in range(1, 5)])
            for number, start in ((1, 6), (4, 3)):
                with open(os.path.join(folder, f"velquor.log.{number}")) as log:
                    lines = log.read().splitlines()
                self.assertRegex(lines[0], r"velquor 9\.8\.7$")
                self.assertEqual(lines[-1], f"start {start}")
        finally:
            scratch.close()


class Installed(unittest.TestCase):
    """The launcher installed as <P>/bin/velquor, beside <P>/lib/velquor/ (its helper, the
    program and its version) and <P>/share/velquor/demo-data."""

    def test_it_plays_the_installed_tree_or_the_one_named(self):
        if not os.path.isdir(DEMO_TREE):
            raise unittest.SkipTest("no demo data tree")
        scratch = Scratch()
        try:
            launcher = scratch.install(os.path.join(scratch.root, "prefix"))
            home = os.path.join(scratch.root, "home")
            for words, folder in (([], "demo-data"), (["--tree", scratch.tree], "tree")):
                result = subprocess.run([launcher] + words, capture_output=True, timeout=60,
                                        env=dict(os.environ, XDG_DATA_HOME=home))
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(home, "velquor-players", folder, "velquor.log")) as log:
                    self.assertRegex(log.readline(), r"velquor 9\.8\.7$")
            refused = subprocess.run([launcher, "build/release"], capture_output=True,
                                     timeout=60, env=dict(os.environ, XDG_DATA_HOME=home))
            self.assertEqual(refused.returncode, 2)
        finally:
            scratch.close()


if __name__ == "__main__":
    unittest.main()
