#!/usr/bin/python3
"""The player's folder for one data tree, the checks of the tree, and the start of the game.

    player_folder.py [--name NAME] check TREE
    player_folder.py [--name NAME] start TREE GAME [GAME ARGUMENTS]
    player_folder.py [--name NAME] folder TREE
    player_folder.py [--name NAME] carry-over TREE

`check` names everything the tree lacks or holds damaged, one line each, and exits 1 when
there is any. `start` checks the tree, puts the game's working folder together in
$XDG_DATA_HOME/velquor-players/<tree name>/ and runs GAME there, its trace lines in
velquor.log. `folder` prints that folder. `carry-over`, run by an install before it writes the
tree, carries the player's things out of the tree when the earlier layout kept them there.
Every line said begins with NAME (the command the player typed; run-game by default).

Players' folders have a folder of their own that no install writes, so an install, a
reinstall, an upgrade or an uninstall never touches them, whatever the prefix; a folder that
would be the tree, inside it or around it is refused.

The working folder links to every entry of the tree except what the player keeps there: the
"Description" database, save/ and saved_screen/ (each may be the player's own link, which is
followed). The tree's database brings the archive key and any new rows; the player's rows of
the tables the game writes are put over it in a staged copy, which replaces the player's file
only once it is whole on disk. Only a player database that fails its own check (not a
database, damaged, missing a table the game writes) or that a newer game wrote is set aside,
under a name no other file has. Anything else that goes wrong (a full disk, an I/O error, a
read-only folder, a lock held by another program) stops the start with one line and leaves the
player's files as they were. Only the Python standard library is used.
"""

import errno
import fcntl
import os
import sqlite3
import stat
import subprocess
import sys
import time
import urllib.parse

import old_folders

DATABASE = "Description"
PLAYER_FOLDERS = ("save", "saved_screen")
PLAYER_ENTRIES = (DATABASE,) + PLAYER_FOLDERS
# The tables the game writes (saves and settings); every other table comes from the tree.
PLAYER_TABLES = ("t_parameter", "t_save", "t_save_detail", "t_usa", "t_effect", "t_gnode",
                 "t_gvnode", "t_scenario")
ASSET_FOLDERS = ("01", "02", "03", "04", "05", "06", "back", "bgm", "se")
# SQLite's files beside a database: never linked from the tree, moved along when set aside.
SIDE_SUFFIXES = ("-journal", "-wal", "-shm")
LOG = "velquor.log"
KEPT_LOGS = 5  # velquor.log and velquor.log.1 .. .4
UNCHANGED = "your saves and settings are as they were"
PLAYERS = "velquor-players"  # $XDG_DATA_HOME/velquor-players/<tree name>/: no install writes it
EARLIER = "velquor"  # where players' folders were, beside a tree installed into ~/.local
name_typed = ["run-game"]  # the command the player typed, which begins every line said


class Stop(Exception):
    """The start cannot go on; the text is the one line the player reads."""


class Unusable(Exception):
    """A database that fails its own check, with the reason a player can read."""

    def __init__(self, reason, kind="damaged"):
        super().__init__(reason)
        self.kind = kind


def shown(path):
    """A path as one printable line: control characters and undecodable bytes escaped."""
    out = []
    for char in os.fsdecode(path):
        code = ord(char)
        if 0xDC80 <= code <= 0xDCFF:
            out.append(f"\\x{code - 0xDC00:02x}")
        elif code < 0x20 or code == 0x7F:
            out.append(repr(char)[1:-1])
        else:
            out.append(char)
    return "".join(out)


def say(text, stream=None):
    stream = stream or sys.stderr
    stream.flush()
    stream.buffer.write(f"{name_typed[0]}: {text}\n".encode("utf-8", "surrogateescape"))
    stream.buffer.flush()
    if stream is sys.stderr:
        SAID_ON_STDERR.append(f"{name_typed[0]}: {text}")


SAID_ON_STDERR = []


def show_refusal_in_window(argv, status):
    """A start refused with no terminal to read it on (started from the desktop menu) shows the
    lines it wrote on standard error in a window too, through the notice program beside the
    game; without a display the notice ends at once."""
    if argv[:1] == ["--name"]:
        argv = argv[2:]
    if status == 0 or len(argv) < 3 or argv[0] != "start" or not SAID_ON_STDERR or os.isatty(2):
        return
    notice = os.path.join(os.path.dirname(os.path.abspath(argv[2])), "velquor-notice")
    try:
        subprocess.run([notice, "Velquor ~Torrimel~", "\n".join(SAID_ON_STDERR)],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    except OSError:
        pass  # no notice program: standard error is all there is


# What the player can do about a failure, by SQLite's primary result code or errno.
SQLITE_ADVICE = {5: "busy", 6: "busy", 8: "readonly", 10: "io", 13: "full", 14: "readonly",
                 3: "readonly", 23: "readonly"}
ERRNO_ADVICE = {errno.ENOSPC: "full", errno.EDQUOT: "full", errno.EIO: "io",
                errno.EROFS: "readonly", errno.EACCES: "readonly", errno.EPERM: "readonly"}
ADVICE = {
    "full": "free some disk space and start again",
    "io": "the disk reports an input/output error; check it and start again",
    "readonly": "make it writable and start again",
    "busy": "close the program that has it open and start again",
    None: "put that right and start again",
}
SQLITE_CORRUPT, SQLITE_NOTADB = 11, 26


def sqlite_code(error):
    code = getattr(error, "sqlite_errorcode", None)
    if code is not None:
        return code & 0xFF
    text = str(error)
    if "not a database" in text:
        return SQLITE_NOTADB
    return SQLITE_CORRUPT if "malformed" in text else None


def failure(error, action, path):
    """The Stop for an OS or SQLite error while doing action on path."""
    if isinstance(error, sqlite3.Error):
        reason, kind = str(error), SQLITE_ADVICE.get(sqlite_code(error))
    else:
        reason, kind = error.strerror or str(error), ERRNO_ADVICE.get(error.errno)
    return Stop(f"could not {action} {shown(path)} ({reason}): {ADVICE[kind]}; {UNCHANGED}")


def uri(path, mode):
    quoted = urllib.parse.quote(os.fsencode(os.path.abspath(path)))
    return f"file:{quoted}?mode={mode}"


def connect(path, mode):
    return sqlite3.connect(uri(path, mode), uri=True, isolation_level=None, timeout=1.0)


def is_damage(error):
    return sqlite_code(error) in (SQLITE_CORRUPT, SQLITE_NOTADB)


def open_tree_database(path):
    """The tree's database as SQLite reads it: a journal a killed writer left is rolled back
    (where the tree may be written), never carried along."""
    connection = connect(path, "ro")
    try:
        connection.execute("SELECT count(*) FROM sqlite_master").fetchone()
        return connection
    except sqlite3.OperationalError as error:
        connection.close()
        if getattr(error, "sqlite_errorname", "") != "SQLITE_READONLY_ROLLBACK":
            raise
    return connect(path, "rw")


def schema(connection, database="main"):
    """{table: [columns]} of a database's own tables."""
    tables = connection.execute(
        f"SELECT name FROM {database}.sqlite_master WHERE type = 'table' "
        "AND name NOT LIKE 'sqlite_%'").fetchall()
    return {name: [row[1] for row in connection.execute(
        f'PRAGMA {database}.table_info("{name}")')] for (name,) in tables}


def key_columns(connection, database, table):
    rows = connection.execute(f'PRAGMA {database}.table_info("{table}")').fetchall()
    return [row[1] for row in sorted(rows, key=lambda row: row[5]) if row[5]]


def check_own(connection, tables):
    """Raises Unusable unless the open database is whole and holds every table."""
    try:
        result = connection.execute("PRAGMA quick_check").fetchone()
        if result is None or result[0] != "ok":
            raise Unusable("is damaged")
        known = schema(connection)
    except sqlite3.DatabaseError as error:
        if not is_damage(error):
            raise
        what = "is not a database" if sqlite_code(error) == SQLITE_NOTADB else "is damaged"
        raise Unusable(f"{what} ({error})") from None
    for table in tables:
        if table not in known:
            raise Unusable(f"has no table {table}")
    return known


def file_kind(path):
    """None when path is missing; otherwise why it is not a regular file, or ""."""
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return "is a link to a missing file" if os.path.islink(path) else None
    return "" if stat.S_ISREG(mode) else "is not a file"


# ---------------------------------------------------------------------------------------------
# The tree


def tree_database_problems(tree, name, tables, queries):
    path = os.path.join(tree, name)
    kind = file_kind(path)
    if kind is None:
        return [f"{name} is missing"]
    if kind:
        return [f"{name} {kind}"]
    try:
        connection = open_tree_database(path)
        try:
            check_own(connection, tables)
            return [problem for sql, problem in queries if not connection.execute(sql).fetchone()[0]]
        finally:
            connection.close()
    except Unusable as reason:
        return [f"{name} {reason}"]
    except sqlite3.Error as error:
        if is_damage(error):
            what = "is not a database" if sqlite_code(error) == SQLITE_NOTADB else "is damaged"
            return [f"{name} {what} ({error})"]
        if getattr(error, "sqlite_errorname", "") == "SQLITE_READONLY_ROLLBACK":
            return [f"{name} has an unfinished change ({name}-journal) that only the tree's "
                    "owner can roll back: rebuild or reinstall the tree"]
        return [f"{name} could not be read ({error})"]


def tree_problems(tree):
    """What the tree lacks or holds damaged, as lines a player can act on."""
    if not os.path.isdir(tree):
        return [f"{shown(tree)} is not a folder"]
    packed = any(os.path.isfile(os.path.join(tree, f + ".rvk5")) for f in ASSET_FOLDERS)
    problems = tree_database_problems(tree, DATABASE, PLAYER_TABLES + ("m_pass",), [
        ("SELECT count(*) FROM t_parameter", f"{DATABASE} has no settings row (table t_parameter)")
    ] + ([("SELECT count(*) FROM m_pass WHERE arcive <> ''",
           f"{DATABASE} has no archive key (table m_pass), so no archive opens")] if packed else []))
    problems += tree_database_problems(tree, "vector", ("m_pass",), [
        ("SELECT count(*) FROM m_pass", "vector has no script key (table m_pass)")])
    script = os.path.join(tree, "script")
    if not os.path.isdir(script) or not os.listdir(script):
        problems.append("script/ is missing or empty")
    for folder in ASSET_FOLDERS:
        if not (os.path.isdir(os.path.join(tree, folder)) or
                os.path.isfile(os.path.join(tree, folder + ".rvk5"))):
            problems.append(f"{folder}/ (or {folder}.rvk5) is missing")
    return problems


def tree_is_playable(tree):
    """Says each problem of the tree on a line of its own."""
    problems = tree_problems(tree)
    for problem in problems:
        say(f"the data tree {shown(tree)} cannot be played: {problem}")
    return not problems


# ---------------------------------------------------------------------------------------------
# The player's database


def sync_file(path):
    descriptor = os.open(path, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


def sync_folder(path):
    sync_file(os.path.dirname(path) or ".")


def player_database(folder):
    """The file the player's saves live in (a link of the player's is followed), and whether
    it exists. Stops on anything that is not a writable file."""
    path = os.path.join(folder, DATABASE)
    kind = file_kind(path)
    if kind:
        raise Stop(f"your saves and settings database {shown(path)} {kind}: move it away (or "
                   f"mend the link) and start again; nothing was changed")
    target = os.path.realpath(path)
    if kind is None:
        return target, False
    if not os.stat(target).st_mode & 0o222:
        raise Stop(f"your saves and settings database {shown(path)} is read-only: make it "
                   f"writable (chmod u+w) and start again; nothing was changed")
    return target, True


def open_player(target):
    """The player's database in a write transaction (a journal left by a killed game is rolled
    back), so no other program writes it while it is merged and replaced, and the error that
    says it may be damaged, if any (decided on a copy in memory: a failing disk reads as
    damaged to SQLite too)."""
    try:
        connection = connect(target, "rw")
    except sqlite3.Error as error:
        raise failure(error, "open", target) from None
    try:
        connection.execute("BEGIN IMMEDIATE")
        return connection, None
    except sqlite3.Error as error:
        if not is_damage(error):
            connection.close()
            raise failure(error, "open", target) from None
        return connection, error


def read_whole(path):
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except OSError as error:
        raise failure(error, "read", path) from None


def check_copy(data, known_to_tree):
    """(Unusable or None, the player's schema), from the database's bytes read into memory,
    where no disk can fail: what is found there is the file's own."""
    if not data:
        return Unusable("is empty"), None
    memory = sqlite3.connect(":memory:")
    try:
        memory.deserialize(data)
        known = check_own(memory, PLAYER_TABLES)
        return newer_than_tree(known, known_to_tree), known
    except Unusable as reason:
        return reason, None
    except sqlite3.Error as error:
        return Unusable(f"is damaged ({error})"), None
    finally:
        memory.close()


def newer_than_tree(player, tree):
    """Unusable when the player's database has tables or columns the tree does not know."""
    for table, columns in player.items():
        if table not in tree:
            return Unusable(f"was written by a newer game (table {table})", "newer")
        unknown = [c for c in columns if c not in tree[table]]
        if unknown:
            return Unusable(f"was written by a newer game (table {table} has "
                            f"{', '.join(unknown)})", "newer")
    return None


def merge_rows(staged, table, columns):
    """The player's rows of one table over the tree's, in the staged database. Columns the
    player's table lacks (an older game's) keep the tree's values."""
    listed = ", ".join(f'"{c}"' for c in columns)
    keys = key_columns(staged, "main", table)
    if keys:
        same = " AND ".join(f'm."{k}" = p."{k}"' for k in keys)
        updates = ", ".join(f'"{c}" = p."{c}"' for c in columns if c not in keys)
        if updates:
            staged.execute(f'UPDATE main."{table}" AS m SET {updates} '
                           f'FROM player."{table}" AS p WHERE {same}')
        staged.execute(f'INSERT INTO main."{table}" ({listed}) SELECT {listed} '
                       f'FROM player."{table}" AS p WHERE NOT EXISTS '
                       f'(SELECT 1 FROM main."{table}" AS m WHERE {same})')
        return
    # The settings: one row, taken whole when the player has one.
    if not staged.execute(f'SELECT count(*) FROM player."{table}"').fetchone()[0]:
        return
    if staged.execute(f'SELECT count(*) FROM main."{table}"').fetchone()[0]:
        staged.execute(f'UPDATE main."{table}" SET ({listed}) = '
                       f'(SELECT {listed} FROM player."{table}" LIMIT 1)')
    else:
        staged.execute(f'INSERT INTO main."{table}" ({listed}) '
                       f'SELECT {listed} FROM player."{table}" LIMIT 1')


def tree_schema(tree_db):
    try:
        connection = open_tree_database(tree_db)
        try:
            return schema(connection)
        finally:
            connection.close()
    except sqlite3.Error as error:
        raise failure(error, "read the data tree's", tree_db) from None


def stage(tree_db, staged_path, player_data, player_schema):
    """Writes the tree's database, read through SQLite, to staged_path with the player's rows
    (player_data: the database's bytes; None: none) over it, whole on disk when it returns."""
    try:
        source = open_tree_database(tree_db)
    except sqlite3.Error as error:
        raise failure(error, "read the data tree's", tree_db) from None
    try:
        staged = connect(staged_path, "rwc")
        try:
            source.backup(staged)
            if player_data is not None:
                staged.execute("ATTACH DATABASE ':memory:' AS player")
                staged.deserialize(player_data, name="player")
                staged.execute("BEGIN")
                for table in PLAYER_TABLES:
                    merge_rows(staged, table, player_schema[table])
                staged.execute("COMMIT")
                staged.execute("DETACH DATABASE player")
        finally:
            staged.close()
        sync_file(staged_path)
    except (sqlite3.Error, OSError) as error:
        raise failure(error, "merge your saves into", staged_path) from None
    finally:
        source.close()


def free_name(path, kind):
    """A name for a set-aside file that no file has yet."""
    base = f"{path}.{kind}-{time.strftime('%Y%m%d-%H%M%S')}"
    candidate, number = base, 1
    while any(os.path.lexists(candidate + s) for s in ("",) + SIDE_SUFFIXES):
        number += 1
        candidate = f"{base}-{number}"
    return candidate


def set_aside(target, reason):
    aside = free_name(target, reason.kind)
    try:
        os.rename(target, aside)
        for suffix in SIDE_SUFFIXES:
            if os.path.lexists(target + suffix):
                os.rename(target + suffix, aside + suffix)
        sync_folder(target)
    except OSError as error:
        raise failure(error, "set aside", target) from None
    return aside


def remove_leftovers(staged):
    """A staged copy a killed start left behind; it never replaced anything."""
    for suffix in ("",) + SIDE_SUFFIXES:
        try:
            os.unlink(staged + suffix)
        except FileNotFoundError:
            pass
        except OSError as error:
            raise failure(error, "remove", staged + suffix) from None


def put_database_in_place(tree, folder):
    """The player's database, merged over the tree's; set aside only when it fails its own
    check or a newer game wrote it. A staged copy that did not reach its place goes."""
    target, exists = player_database(folder)
    staged = target + ".staging"
    remove_leftovers(staged)
    tree_db = os.path.join(tree, DATABASE)
    try:
        if exists:
            merge_into_place(tree_db, target, staged)
        else:
            stage(tree_db, staged, None, None)
            replace(staged, target)
    except Stop:
        try:
            remove_leftovers(staged)
        except Stop:
            pass  # the next start removes it
        raise


def merge_into_place(tree_db, target, staged):
    player, open_error = open_player(target)
    try:
        data = read_whole(target)
        reason, known = check_copy(data, tree_schema(tree_db))
        if reason is None and open_error is not None:
            raise Stop(f"could not read {shown(target)} ({open_error}) though the file itself "
                       f"is whole: {ADVICE['io']}; {UNCHANGED}")
        stage(tree_db, staged, None if reason else data, known)
        aside = set_aside(target, reason) if reason else None
        replace(staged, target)
    finally:
        player.close()
    if reason:
        say(f"your saves and settings database {shown(target)} {reason}; it is kept as "
            f"{shown(aside)} and the game starts with empty save slots and default settings")


def replace(staged, target):
    try:
        os.replace(staged, target)
        sync_folder(target)
    except OSError as error:
        raise failure(error, "put in place", target) from None


# ---------------------------------------------------------------------------------------------
# The working folder


def remove_old_links(folder):
    """The links of the last start go; the player's own entries (and links) stay."""
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name not in PLAYER_ENTRIES and os.path.islink(path):
            os.unlink(path)


def link_tree(tree, folder):
    """Links every entry of the tree into the folder that the player has no file of; SQLite's
    side files are never linked."""
    for name in sorted(os.listdir(tree)):
        path = os.path.join(folder, name)
        if name in PLAYER_ENTRIES or name.endswith(SIDE_SUFFIXES) or os.path.lexists(path):
            continue
        os.symlink(os.path.join(tree, name), path)
    for name in PLAYER_FOLDERS:
        if not os.path.lexists(os.path.join(folder, name)):
            os.mkdir(os.path.join(folder, name))


def check_player_folders(folder):
    for name in PLAYER_FOLDERS:
        path = os.path.join(folder, name)
        if os.path.lexists(path) and not os.path.isdir(path):
            raise Stop(f"{shown(path)} is not a folder (nor a link to one): move it away (or "
                       f"mend the link) and start again; nothing was changed")


def prepare(tree, folder):
    """Makes folder the game's working folder for the tree."""
    check_player_folders(folder)
    player_database(folder)
    try:
        remove_old_links(folder)
    except OSError as error:
        raise failure(error, "remove the last start's links in", folder) from None
    put_database_in_place(tree, folder)
    try:
        link_tree(tree, folder)
    except OSError as error:
        raise failure(error, "link the data tree into", folder) from None


# ---------------------------------------------------------------------------------------------
# The start


def data_home():
    home = os.environ.get("XDG_DATA_HOME", "")
    if home.startswith("/"):  # unset or relative is not XDG's: the default then
        return home
    home = os.environ.get("HOME", "")
    if not home.startswith("/"):
        raise Stop("neither HOME nor XDG_DATA_HOME names a folder, so there is no place for "
                   "your saves: set HOME and start again")
    return os.path.join(home, ".local", "share")


def player_folder(tree):
    return os.path.join(data_home(), PLAYERS, os.path.basename(tree))


def earlier_folder(tree):
    return os.path.join(data_home(), EARLIER, os.path.basename(tree))


def keep_apart(folder, tree):
    """Stops when the player's folder is the tree, inside it or around it: installing or
    removing the tree would then write or remove the player's files."""
    mine, trees = os.path.realpath(folder), os.path.realpath(tree)
    common = os.path.commonpath([mine, trees])
    if mine == trees:
        where = "the same folder as"
    elif common in (mine, trees):
        where = "inside" if common == trees else "around"
    else:
        return
    raise Stop(f"your saves' folder {shown(folder)} would be {where} the data tree "
               f"{shown(tree)}, where installing or removing the game would reach your files: "
               f"set XDG_DATA_HOME to a folder outside the tree (or move the tree) and start "
               f"again; nothing was changed")


def carry_over(tree, folder):
    """A player's folder of the earlier layout, carried once into folder."""
    earlier = earlier_folder(tree)
    try:
        old_folders.clear(folder)
        if old_folders.carry(earlier, folder):
            say(f"your saves, settings, screenshots and logs were moved from {shown(earlier)} "
                f"to {shown(folder)}", sys.stdout)
    except old_folders.Busy:
        raise Stop(f"the game is already running in {shown(earlier)}") from None
    except OSError as error:
        raise failure(error, "move your saves from", error.filename or earlier) from None


def carry_out_of(tree):
    """Before an install writes the tree: the player's things go to their own folder when the
    earlier layout kept them in the tree itself (a ~/.local install)."""
    try:
        earlier = earlier_folder(tree)
    except Stop:
        return  # nobody's home: nothing of theirs can be in the tree
    if os.path.isdir(tree) and os.path.realpath(earlier) == os.path.realpath(tree):
        carry_over(tree, player_folder(tree))


def lock(folder):
    """Held by the game until it ends, so a second start cannot merge under a running game."""
    path = os.path.join(folder, ".running")
    try:
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_CLOEXEC, 0o644)
    except OSError as error:
        raise failure(error, "create", path) from None
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        raise Stop(f"the game is already running in {shown(folder)}") from None
    os.set_inheritable(descriptor, True)
    return descriptor


def version_of(game):
    try:
        with open(os.path.join(os.path.dirname(game), "velquor.version"), "rb") as handle:
            return handle.read().decode("utf-8", "replace").strip() or "(version unknown)"
    except OSError:
        return "(version unknown)"


def open_log(folder, game):
    """velquor.log for this start, the last four kept as velquor.log.1 (newest) .. .4; it
    begins with the date, time and the program's version."""
    log = os.path.join(folder, LOG)
    try:
        for number in range(KEPT_LOGS - 1, 0, -1):
            older = log if number == 1 else f"{log}.{number - 1}"
            if os.path.lexists(older):
                os.replace(older, f"{log}.{number}")
        descriptor = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        header = f"{time.strftime('%Y-%m-%d %H:%M:%S %z')} velquor {version_of(game)}\n"
        os.write(descriptor, header.encode())
    except OSError as error:
        raise failure(error, "write", log) from None
    return log, descriptor


def start(tree, game, arguments):
    if not tree_is_playable(tree):
        return 1
    tree, game = os.path.realpath(tree), os.path.abspath(game)
    folder = player_folder(tree)
    keep_apart(folder, tree)
    try:
        os.makedirs(os.path.dirname(folder), exist_ok=True)
    except OSError as error:
        raise failure(error, "create", os.path.dirname(folder)) from None
    carry_over(tree, folder)
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        raise failure(error, "create", folder) from None
    lock(folder)
    prepare(tree, folder)
    log, descriptor = open_log(folder, game)
    say(f"playing {shown(tree)}; saves in {shown(folder)}, trace lines in {shown(log)}",
        sys.stdout)
    try:
        os.chdir(folder)
        os.dup2(descriptor, 1)
        os.execv(game, [game] + arguments)
    except OSError as error:
        raise failure(error, "start", game) from None


def main(argv):
    if len(argv) >= 2 and argv[0] == "--name":
        name_typed[0], argv = argv[1], argv[2:]
    try:
        if len(argv) == 2 and argv[0] == "check":
            return 0 if tree_is_playable(argv[1]) else 1
        if len(argv) == 2 and argv[0] == "folder":
            print(player_folder(os.path.realpath(argv[1])))
            return 0
        if len(argv) == 2 and argv[0] == "carry-over":
            carry_out_of(argv[1])
            return 0
        if len(argv) >= 3 and argv[0] == "start":
            return start(argv[1], argv[2], argv[3:])
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    except Stop as stop:
        say(str(stop))
    except OSError as error:
        say(f"could not start: {shown(error.filename or '')} ({error.strerror}); put that right "
            f"and start again; {UNCHANGED}")
    except KeyboardInterrupt:
        return 130
    except Exception as error:  # noqa: BLE001 - a line, never a traceback
        say(f"could not start ({type(error).__name__}: {error}); {UNCHANGED}")
    return 1


if __name__ == "__main__":
    exit_status = main(sys.argv[1:])
    show_refusal_in_window(sys.argv[1:], exit_status)
    sys.exit(exit_status)
