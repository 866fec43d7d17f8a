#!/usr/bin/python3
"""The player's folder for one data tree, and the checks of the tree before a game starts.

    player_folder.py check TREE
    player_folder.py prepare TREE FOLDER

`check` names everything the tree lacks or holds damaged, one line each, and exits 1 when
there is any. `prepare` makes FOLDER the game's working folder: a link to every entry of the
tree, except what the player keeps there as real files (the "Description" database, save/ and
saved_screen/). The tree's "Description" brings the archive key and any new rows; the
player's rows of the tables a save or the settings write are merged over it, so rebuilding or
replacing the tree never loses a save. A player database that cannot be merged (damaged, or
older than the tree's tables) is renamed aside, never overwritten, and the game starts afresh.
"""

import os
import shutil
import sqlite3
import sys
import time
import urllib.parse

DATABASE = "Description"
PLAYER_FOLDERS = ("save", "saved_screen")
PLAYER_ENTRIES = (DATABASE,) + PLAYER_FOLDERS
# The tables the player's saves and settings write; every other table comes from the tree.
PLAYER_TABLES = ("t_parameter", "t_save", "t_save_detail", "t_usa", "t_effect", "t_gnode",
                 "t_gvnode", "t_scenario")
ASSET_FOLDERS = ("01", "02", "03", "04", "05", "06", "back", "bgm", "se")


class Unusable(Exception):
    """A database that cannot be used, with the reason a player can read."""


def say(text):
    print(f"run-game: {text}", file=sys.stderr)


def open_existing(path, mode="ro"):
    """mode "rw" for the player's own file: a journal left by a killed game is rolled back."""
    uri = "file:" + urllib.parse.quote(os.path.abspath(path)) + "?mode=" + mode
    return sqlite3.connect(uri, uri=True)


def columns(connection, schema, table):
    rows = connection.execute(f'PRAGMA {schema}.table_info("{table}")').fetchall()
    return [row[1] for row in rows], any(row[5] for row in rows)


def check_database(path, tables, mode="ro"):
    """Raises Unusable unless the file is a whole SQLite database holding every table."""
    if not os.path.isfile(path):
        raise Unusable("is missing")
    try:
        connection = open_existing(path, mode)
        try:
            result = connection.execute("PRAGMA quick_check").fetchone()
            if result is None or result[0] != "ok":
                raise Unusable("is damaged")
            for table in tables:
                if not columns(connection, "main", table)[0]:
                    raise Unusable(f"has no table {table}")
        finally:
            connection.close()
    except sqlite3.DatabaseError as error:
        raise Unusable(f"is damaged ({error})") from None


def first_value(path, sql):
    connection = open_existing(path)
    try:
        row = connection.execute(sql).fetchone()
        return None if row is None else row[0]
    finally:
        connection.close()


def tree_problems(tree):
    """What the tree lacks or holds damaged, as lines a player can act on."""
    if not os.path.isdir(tree):
        return [f"{tree} is not a folder"]
    problems = []
    description = os.path.join(tree, DATABASE)
    try:
        check_database(description, PLAYER_TABLES + ("m_pass",))
        if first_value(description, "SELECT count(*) FROM t_parameter") == 0:
            problems.append(f"{DATABASE} has no settings row (table t_parameter)")
        packed = any(os.path.isfile(os.path.join(tree, f + ".rvk5")) for f in ASSET_FOLDERS)
        if packed and not first_value(description, "SELECT arcive FROM m_pass"):
            problems.append(f"{DATABASE} has no archive key (table m_pass), so no archive opens")
    except Unusable as reason:
        problems.append(f"{DATABASE} {reason}")
    try:
        check_database(os.path.join(tree, "vector"), ("m_pass",))
        if first_value(os.path.join(tree, "vector"), "SELECT count(*) FROM m_pass") == 0:
            problems.append("vector has no script key (table m_pass)")
    except Unusable as reason:
        problems.append(f"vector {reason}")
    script = os.path.join(tree, "script")
    if not os.path.isdir(script) or not os.listdir(script):
        problems.append("script/ is missing or empty")
    for folder in ASSET_FOLDERS:
        if not (os.path.isdir(os.path.join(tree, folder)) or
                os.path.isfile(os.path.join(tree, folder + ".rvk5"))):
            problems.append(f"{folder}/ (or {folder}.rvk5) is missing")
    return problems


def link_tree(tree, folder):
    """Links every entry of the tree into the folder, in place of the links of the last run."""
    for name in os.listdir(folder):
        if os.path.islink(os.path.join(folder, name)):
            os.unlink(os.path.join(folder, name))
    for name in sorted(os.listdir(tree)):
        if name in PLAYER_ENTRIES or os.path.exists(os.path.join(folder, name)):
            continue
        os.symlink(os.path.join(tree, name), os.path.join(folder, name))
    for name in PLAYER_FOLDERS:
        os.makedirs(os.path.join(folder, name), exist_ok=True)


def check_player_database(tree_db, player_db):
    """Raises Unusable unless every player table holds at least the tree's columns."""
    check_database(player_db, PLAYER_TABLES, mode="rw")
    tree = sqlite3.connect(":memory:")
    try:
        tree.execute("ATTACH DATABASE ? AS tree", (tree_db,))
        tree.execute("ATTACH DATABASE ? AS player", (player_db,))
        for table in PLAYER_TABLES:
            missing = set(columns(tree, "tree", table)[0]) - set(columns(tree, "player", table)[0])
            if missing:
                raise Unusable(f"is older than the game's (table {table} lacks "
                               f"{', '.join(sorted(missing))})")
    finally:
        tree.close()


def merged_database(tree_db, player_db, target):
    """The tree's database with the player's rows over it, written to target."""
    shutil.copyfile(tree_db, target)
    connection = sqlite3.connect(target, isolation_level=None)
    try:
        connection.execute("ATTACH DATABASE ? AS player", (player_db,))
        connection.execute("BEGIN")
        for table in PLAYER_TABLES:
            names, keyed = columns(connection, "main", table)
            listed = ", ".join(f'"{n}"' for n in names)
            if not keyed:  # the settings: one row, taken whole when the player has one
                if not connection.execute(f'SELECT count(*) FROM player."{table}"').fetchone()[0]:
                    continue
                connection.execute(f'DELETE FROM main."{table}"')
            connection.execute(f'INSERT OR REPLACE INTO main."{table}" ({listed}) '
                               f'SELECT {listed} FROM player."{table}"')
        connection.execute("COMMIT")
        connection.execute("DETACH DATABASE player")
    finally:
        connection.close()
    with open(target, "rb+") as handle:
        os.fsync(handle.fileno())


def put_aside(player_db, reason):
    kind = "older" if "older" in str(reason) else "damaged"
    aside = f"{player_db}.{kind}-{time.strftime('%Y%m%d-%H%M%S')}"
    os.replace(player_db, aside)
    for suffix in ("-journal", "-wal", "-shm"):
        if os.path.exists(player_db + suffix):
            os.replace(player_db + suffix, aside + suffix)
    say(f"your saves and settings database {reason}; it is kept as {aside} and the game "
        "starts with empty save slots and default settings")


def prepare(tree, folder):
    os.makedirs(folder, exist_ok=True)
    link_tree(tree, folder)
    tree_db, player_db = os.path.join(tree, DATABASE), os.path.join(folder, DATABASE)
    staged = player_db + ".merging"
    if os.path.exists(player_db):
        try:
            check_player_database(tree_db, player_db)
            merged_database(tree_db, player_db, staged)
        except (Unusable, sqlite3.DatabaseError) as reason:
            if os.path.exists(staged):
                os.unlink(staged)
            put_aside(player_db, reason if isinstance(reason, Unusable) else
                      Unusable(f"could not be read ({reason})"))
    if not os.path.exists(staged):
        shutil.copyfile(tree_db, staged)
    os.replace(staged, player_db)


def main(argv):
    if len(argv) == 2 and argv[0] == "check":
        problems = tree_problems(argv[1])
        if problems:
            say(f"the data tree {argv[1]} cannot be played:")
            for problem in problems:
                print(f"  {problem}", file=sys.stderr)
            return 1
        return 0
    if len(argv) == 3 and argv[0] == "prepare":
        prepare(os.path.abspath(argv[1]), argv[2])
        return 0
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
