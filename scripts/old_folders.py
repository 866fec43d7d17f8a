"""A player's folder of the earlier layout carried into its own place, once.

Players' folders used to be $XDG_DATA_HOME/velquor/<tree name>/, which is also where an install
into ~/.local puts the demo tree: such a folder may be a plain player's folder (links to the
tree beside the player's files) or the installed tree itself with the player's files mixed in.
Only the player's own things are carried: the database with its side files and set-aside
copies, save/, saved_screen/ and the logs.

The carry is a copy into a hidden folder beside the new one, made whole on disk and then
renamed into place: until that rename the old folder is untouched, and a start that ends
before it leaves only the hidden copy, which the next start makes again from the start. The
new folder holds a plan naming what it took; the carried things leave the old folder only
after the rename, and a start that ends while they leave finishes from the plan. In a tree the
database stays (the tree needs it); everything else carried leaves it.
"""

import errno
import fcntl
import os
import shutil

DATABASE = "Description"
SIDE_SUFFIXES = ("-journal", "-wal", "-shm")
PLAYER_FOLDERS = ("save", "saved_screen")
LOGS = ("velquor.log",) + tuple(f"velquor.log.{number}" for number in range(1, 5))
LOCK = ".running"  # the earlier launcher made it at every start; its mark of a player's folder
PLAN = ".carried-from"
STAGING = ".carrying-"


class Busy(Exception):
    """A game (or another start) holds the old folder."""


def is_players(name):
    """The player's own things of a folder: what is carried."""
    if name in (DATABASE,) + PLAYER_FOLDERS + LOGS:
        return True
    if name in tuple(DATABASE + suffix for suffix in SIDE_SUFFIXES):
        return True
    return name.startswith((DATABASE + ".damaged-", DATABASE + ".newer-"))


def is_launchers(name):
    """What the earlier launcher left that is nobody's: its lock and an unfinished merge."""
    return name == LOCK or name.startswith(DATABASE + ".staging")


def stays_in_tree(name):
    """In a tree its own database and that database's side files stay."""
    return name == DATABASE or name in tuple(DATABASE + suffix for suffix in SIDE_SUFFIXES)


def is_tree(folder):
    """True when the folder holds files of a data tree (not only links to one)."""
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if not (is_players(name) or is_launchers(name) or os.path.islink(path)):
            return True
    return False


def sync(path):
    descriptor = os.open(path, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


def sync_all(folder):
    """Every file and folder of a copy on disk (links have nothing to sync)."""
    for base, folders, files in os.walk(folder):
        for name in files:
            if not os.path.islink(os.path.join(base, name)):
                sync(os.path.join(base, name))
        for name in folders:
            if not os.path.islink(os.path.join(base, name)):
                sync(os.path.join(base, name))
    sync(folder)


def copy(source, target):
    """A copy of an entry; a link stays a link."""
    if os.path.isdir(source) and not os.path.islink(source):
        shutil.copytree(source, target, symlinks=True)
    else:
        shutil.copy2(source, target, follow_symlinks=False)


def hold(folder):
    """The old folder's lock, so no game of the earlier launcher runs while it is carried."""
    descriptor = os.open(os.path.join(folder, LOCK), os.O_RDONLY | os.O_CLOEXEC)
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        os.close(descriptor)
        raise Busy(folder) from None
    return descriptor


def write_plan(path, old, kind, names):
    fields = [kind.encode(), os.fsencode(old)] + [os.fsencode(name) for name in names]
    with open(path, "wb") as plan:
        plan.write(b"\0".join(fields))


def read_plan(path):
    with open(path, "rb") as plan:
        fields = plan.read().split(b"\0")
    return fields[0].decode(), os.fsdecode(fields[1]), [os.fsdecode(f) for f in fields[2:]]


def remove(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.unlink(path)


def remove_if_empty(folder):
    """The earlier launcher's $XDG_DATA_HOME/velquor, once it holds nothing more."""
    try:
        os.rmdir(folder)
    except OSError as error:
        if error.errno not in (errno.ENOTEMPTY, errno.EEXIST):
            raise


def clear(new):
    """Takes what the plan in the new folder names out of the old folder, then the plan. A plain
    old folder goes altogether: the rest there is the earlier launcher's links and lock."""
    plan = os.path.join(new, PLAN)
    if not os.path.lexists(plan):
        return
    kind, old, names = read_plan(plan)
    if os.path.isdir(old):
        for name in names:
            if not (kind == "tree" and stays_in_tree(name)):
                remove(os.path.join(old, name))
        for name in os.listdir(old):
            path = os.path.join(old, name)
            if is_launchers(name) or (kind == "folder" and os.path.islink(path)):
                remove(path)
        if kind == "folder" and not os.path.islink(old) and not os.listdir(old):
            os.rmdir(old)
            remove_if_empty(os.path.dirname(old))
        settled = old if os.path.isdir(old) else os.path.dirname(old)
        if os.path.isdir(settled):
            sync(settled)
    os.unlink(plan)
    sync(new)


def carry(old, new):
    """Carries the old folder's player's things into new (which must not exist yet) and returns
    True; False when old is no player's folder. Raises Busy or OSError; the old folder stays
    whole until the new one is in place."""
    if os.path.lexists(new) or not os.path.isfile(os.path.join(old, LOCK)):
        return False
    descriptor = hold(old)
    try:
        if os.path.lexists(new):  # another start carried it meanwhile
            return False
        kind = "tree" if is_tree(old) else "folder"
        names = sorted(name for name in os.listdir(old) if is_players(name))
        staging = os.path.join(os.path.dirname(new), STAGING + os.path.basename(new))
        remove(staging)  # a copy a start left unfinished; the old folder is whole
        try:
            os.makedirs(staging)
            for name in names:
                copy(os.path.join(old, name), os.path.join(staging, name))
            write_plan(os.path.join(staging, PLAN), old, kind, names)
            sync_all(staging)
            os.rename(staging, new)
        except OSError:
            shutil.rmtree(staging, ignore_errors=True)
            raise
        sync(os.path.dirname(new))
        clear(new)
    finally:
        os.close(descriptor)
    return True
