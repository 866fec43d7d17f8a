"""The scenario scripts: checking the UTF-8 sources against the game's limits, and writing them.

A source demo/script/NAME.txt becomes the script file script/NAME.rvk5 of the tree, written by
the rvk5script tool with the shifts of the "vector" database. Before anything is written, every
line is checked the way the game will read it, so a mistake in the story shows up as a build
error with its file and line rather than as a silent gap in play.
"""

import os
import subprocess
import unicodedata

# The interpreter's commands, in the order it compares them.
COMMANDS = (
    "@@message", "@@name", "@@chara", "@@back", "@@ruby", "@@quake", "@@fall", "@@charaload",
    "@@move", "@@pintout", "@@attack", "@@blood", "@@shoot", "@@filter", "@@changeface",
    "@@delchara", "@@hide", "@@alldel", "@@seload", "@@sestop", "@@seplay", "@@bgm", "@@mescat",
    "@@chView", "@@armerOn", "@@armerOff", "@@ecm", "@@usaMode", "@@comWindow", "@@zoomWin",
    "@@usaAlart", "@@blink", "@@timePassed", "@@zoom", "@@run", "@@nescript", "@@select",
    "@@goto", "@@chaim", "@@end", "@@label",
)

MESSAGE_LINE_BYTES = 52
RUBY_LINE_BYTES = 208
SPEAKER_BYTES = 20
CHOICE_BYTES = 52
LINE_BYTES = 1999
VISIBLE_CHOICES = 3

# How the game lays a message out (game/core/settings.cpp, game/story/message_window.cpp): the text
# at 28 px and its ruby at 14 px with 1 px between characters, both from the line's x, at the
# scale of a 1280x720 window. Japanese faces draw a full-width character one em wide; the width of
# a half-width one depends on the face (taken here as half an em), so ruby lines are spaced with
# full-width spaces only.
TEXT_PX = 28
RUBY_PX = 14
RUBY_SPACING_PX = 1
FULL_WIDTH_SPACE = "\u3000"

# Tokens that name a file rather than a keyword.
_KEYWORDS = {"center", "normal", "black", "null", "NULL", "黒", "pout", "bstop", "now", "past",
             "blue", "SE", "BGM", "noLoop", "off", "on", "wait", "true"}


class ScriptError(Exception):
    pass


def cp932_length(text):
    return len(text.encode("cp932"))


def _parts(token):
    """A "$" list as the game splits it: empty parts vanish."""
    return [p for p in token.split("$") if p]


def _tokens(line):
    """A line as the game splits it at commas: empty fields vanish."""
    return [t for t in line.split(",") if t]


class Script:
    def __init__(self, source_path):
        self.source_path = source_path
        self.name = os.path.splitext(os.path.basename(source_path))[0]
        self.game_path = f"./script/{self.name}.rvk5"
        with open(source_path, encoding="utf-8", newline="") as handle:
            self.text = handle.read()
        self.lines = self.text.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        else:
            raise ScriptError(f"{source_path}: the last line needs a line end (the game does "
                              "not count a last line without one)")

    def labels(self):
        found = {}
        for number, line in enumerate(self.lines, 1):
            words = line.split(" ")
            if words[0] == "@@label" and len(words) > 1:
                if words[1] in found:
                    raise ScriptError(f"{self.where(number)}: label {words[1]} is defined twice")
                found[words[1]] = number
        return found

    def where(self, number):
        return f"{self.source_path}:{number}"


def _is_wide(char):
    return unicodedata.east_asian_width(char) in ("F", "W")


def _is_kanji(char):
    code = ord(char)
    return 0x4E00 <= code <= 0x9FFF or 0x3400 <= code <= 0x4DBF or char in "々〆"


def _readings(ruby):
    """The readings of a ruby line with their pixel spans (start, end) from the line's x."""
    step = RUBY_PX + RUBY_SPACING_PX
    readings = []
    for index, char in enumerate(ruby):
        if not _is_wide(char):
            raise ValueError(f"half-width {char!r} in a ruby line: its width depends on the "
                             "face; space readings with full-width spaces")
        if char == FULL_WIDTH_SPACE:
            continue
        if readings and readings[-1][2] == index * step - RUBY_SPACING_PX:
            text, start, _ = readings[-1]
            readings[-1] = (text + char, start, (index + 1) * step - RUBY_SPACING_PX)
        else:
            readings.append((char, index * step, (index + 1) * step - RUBY_SPACING_PX))
    return readings


def ruby_misplacements(line, ruby):
    """What is wrong with where a ruby line puts its readings over its message line: a reading
    must be centred, within half a character, over the run of kanji under its centre."""
    problems = []
    try:
        readings = _readings(ruby)
    except ValueError as error:
        return [str(error)]
    edges = [0]
    for char in line:
        edges.append(edges[-1] + (TEXT_PX if _is_wide(char) else TEXT_PX // 2))
    for text, start, end in readings:
        centre = (start + end) / 2
        under = next((i for i in range(len(line)) if edges[i] <= centre < edges[i + 1]), None)
        if under is None:
            problems.append(f"reading {text} runs past the end of its line")
            continue
        if not _is_kanji(line[under]):
            problems.append(f"reading {text} stands over {line[under]!r}, not over kanji")
            continue
        first, last = under, under
        while first > 0 and _is_kanji(line[first - 1]):
            first -= 1
        while last + 1 < len(line) and _is_kanji(line[last + 1]):
            last += 1
        word_centre = (edges[first] + edges[last + 1]) / 2
        if abs(centre - word_centre) > TEXT_PX / 2:
            problems.append(f"reading {text} is {centre - word_centre:+.0f} px off the middle "
                            f"of {line[first:last + 1]}")
    return problems


def load(source_dir):
    names = sorted(n for n in os.listdir(source_dir) if n.endswith(".txt"))
    if not names:
        raise ScriptError(f"{source_dir}: no scripts")
    return [Script(os.path.join(source_dir, n)) for n in names]


def check(scripts, asset_paths):
    """Checks every line of every script; returns the set of commands the scripts use."""
    assets = {p.removeprefix("./") for p in asset_paths}
    targets = {s.game_path for s in scripts}
    if "./script/wav.rvk5" not in targets:
        raise ScriptError("the first script, wav.txt (./script/wav.rvk5), is missing")
    used = set()
    for script in scripts:
        labels = script.labels()
        for number, line in enumerate(script.lines, 1):
            used.add(_check_line(script, number, line, labels, assets, targets))
        _check_ruby_places(script)
    return used


def _check_ruby_places(script):
    """A "@@ruby" belongs to the next "@@message": each reading must stand over its word."""
    pending = None
    for number, line in enumerate(script.lines, 1):
        tokens = _tokens(line)
        if tokens[0] == "@@ruby":
            pending = (number, tokens[1].split("$"))
        elif tokens[0] == "@@message" and pending is not None:
            ruby_number, ruby = pending
            for part, text in zip(ruby, tokens[1].split("$")):
                if part == "emp":
                    continue
                problems = ruby_misplacements("" if text == "emp" else text, part)
                if problems:
                    raise ScriptError(f"{script.where(ruby_number)}: ruby for line "
                                      f"{number}: " + "; ".join(problems))
            pending = None


def _check_line(script, number, line, labels, assets, targets):
    where = script.where(number)

    def fail(what):
        raise ScriptError(f"{where}: {what}")

    if not line.strip():
        fail("blank lines are dropped by the game; leave them out")
    if "\r" in line:
        fail("carriage return in the line")
    try:
        length = cp932_length(line)
    except UnicodeEncodeError as error:
        fail(f"text with no CP932 form: {line[error.start:error.end]!r}")
    if length > LINE_BYTES:
        fail(f"{length} bytes in CP932, at most {LINE_BYTES}")
    tokens = _tokens(line)
    command = tokens[0]
    if command.startswith("@@label "):
        return "@@label"
    if command not in COMMANDS or command == "@@label":
        fail(f"unknown command {command!r}")
    for token in tokens[1:]:
        _check_asset(token, assets, fail)
    _CHECKS.get(command, lambda *a: None)(tokens, labels, targets, fail)
    return command


def _check_asset(token, assets, fail):
    if token in _KEYWORDS or token.startswith("./script/"):
        return
    if token.startswith("./") or token.startswith("06/"):
        if token.removeprefix("./") not in assets:
            fail(f"{token}: no such asset in the manifest")


def _check_list(token, limit, fail, what):
    parts = _parts(token)
    if len(parts) != 3:
        fail(f"{what} needs three \"$\" parts (\"emp\" for an empty line), got {len(parts)}")
    for part in parts:
        if cp932_length(part) > limit:
            fail(f"{what} part {part!r} has {cp932_length(part)} bytes, at most {limit}")


def _need(tokens, count, fail):
    if len(tokens) < count + 1:
        fail(f"{tokens[0]} needs {count} argument(s)")


def _check_message(tokens, labels, targets, fail):
    _need(tokens, 1, fail)
    _check_list(tokens[1], MESSAGE_LINE_BYTES, fail, "message")
    if len(tokens) > 2 and tokens[2] not in ("center", "normal"):
        fail(f"message mode {tokens[2]!r}: \"center\" or \"normal\"")


def _check_mescat(tokens, labels, targets, fail):
    _need(tokens, 1, fail)
    _check_list(tokens[1], MESSAGE_LINE_BYTES, fail, "appended text")
    if len(tokens) > 2 and tokens[2] != "null":
        _check_list(tokens[2], 53, fail, "appended ruby")


def _check_name(tokens, labels, targets, fail):
    _need(tokens, 1, fail)
    if cp932_length(tokens[1]) > SPEAKER_BYTES:
        fail(f"speaker {tokens[1]!r} longer than {SPEAKER_BYTES} bytes")


def _check_ruby(tokens, labels, targets, fail):
    _need(tokens, 1, fail)
    _check_list(tokens[1], RUBY_LINE_BYTES, fail, "ruby")


def _check_select(tokens, labels, targets, fail):
    if not 2 <= len(tokens) - 1 <= VISIBLE_CHOICES:
        fail(f"a choice offers 2 to {VISIBLE_CHOICES} items")
    for item in tokens[1:]:
        text, _, label = item.partition("@@")
        label = label.lstrip("@").split("@")[0]  # the game's label ends at the next "@"
        encoded = text.encode("cp932")
        if not text or not label:
            fail(f"choice {item!r}: write text@@label")
        if b"@" in encoded:
            # The game splits the item at any "@" byte, also the second byte of a character.
            fail(f"choice text {text!r} holds a byte 0x40 in CP932")
        if len(encoded) > CHOICE_BYTES or len(label) > CHOICE_BYTES:
            fail(f"choice {item!r} longer than {CHOICE_BYTES} bytes")
        if label not in labels:
            fail(f"choice label {label!r} is not defined in this script")


def _check_goto(tokens, labels, targets, fail):
    _need(tokens, 1, fail)
    if tokens[1] not in labels:
        fail(f"label {tokens[1]!r} is not defined in this script")


def _check_nescript(tokens, labels, targets, fail):
    _need(tokens, 1, fail)
    if tokens[1] not in targets:
        fail(f"{tokens[1]}: no such script among the sources")


def _check_needs(count):
    return lambda tokens, labels, targets, fail: _need(tokens, count, fail)


_CHECKS = {
    "@@message": _check_message, "@@mescat": _check_mescat, "@@name": _check_name,
    "@@ruby": _check_ruby, "@@select": _check_select, "@@goto": _check_goto,
    "@@nescript": _check_nescript, "@@chara": _check_needs(5), "@@charaload": _check_needs(4),
    "@@changeface": _check_needs(3), "@@fall": _check_needs(1), "@@move": _check_needs(1),
    "@@delchara": _check_needs(1), "@@hide": _check_needs(1), "@@seload": _check_needs(1),
    "@@seplay": _check_needs(1), "@@bgm": _check_needs(1), "@@filter": _check_needs(1),
    "@@shoot": _check_needs(2), "@@blink": _check_needs(3), "@@zoom": _check_needs(1),
    "@@chaim": _check_needs(1), "@@comWindow": _check_needs(1), "@@zoomWin": _check_needs(1),
    "@@usaAlart": _check_needs(1), "@@quake": _check_needs(1),
}


def write(script, scrambler, elem, key, out_dir):
    """Scrambles the script into out_dir/script/NAME.rvk5 with the game's own tool."""
    target = os.path.join(out_dir, "script", script.name + ".rvk5")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    subprocess.run([scrambler, "encode", "--elem", str(elem), "--key", str(key),
                    script.source_path, target], check=True)
    return target
