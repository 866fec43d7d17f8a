#!/usr/bin/python3
"""The ONScripter game folder that bench_beside_onscripter runs beside velquor.

    beside_onscripter_folder.py BUILD_DIR FOLDER

Makes FOLDER (which must not exist yet) from the build's demo tree: the archives are read
with the build's rvk5pack and the key stored in the tree's database, the pictures of the
title, the workshop background and the message window are scaled from 1920x1080 to the
1280x720 of a velquor window and placed as velquor's title and story screen place them, and
0.txt (CP932) plays the start of the demo's first script the way velquor shows it: the
title until a click, the first line centred on white, then a click that starts the morning
music and cross-fades to the workshop in 330 ms with the message window, and the following
messages typed a character every 16 ms. default.ttf is the file fontconfig gives for
"Noto Sans CJK JP", velquor's face.

Also writes FOLDER/title-probe.txt: points of the 1280x720 title where the picture is flat
(a 9x9 square of one colour), three on the background and three on the logo, one "x y r g b"
line each, so that the benchmark can tell the title is on screen the same way for both
programs. Only the standard library, PIL and the build's own tools are used; any error
ends with one line on standard error and status 1.
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

from PIL import Image

SCREEN = (1280, 720)
SCALE = 2 / 3  # the demo's art is drawn for 1920x1080

# Where velquor's title places its pictures in a 1280x720 window (left, top).
TITLE_LOGO = ("01/01_logo.png", (692, 65))
TITLE_BUTTONS = [
    ("01/01_start_off.png", (785, 331)),
    ("01/01_load_off.png", (785, 408)),
    ("01/01_opt_off.png", (785, 484)),
    ("01/01_gift_off.png", (785, 561)),
    ("01/01_exit_off.png", (785, 638)),
]
# The story screen's message window: its top edge, and its opacity (velquor draws it at 80 %).
WINDOW_TOP = 513
WINDOW_OPACITY = 0.8

# The start of the demo's first script, as velquor shows it: the speaker's name (or None), the
# message's lines, and what the script does before it where ONScripter does the same (the bird's
# and the door's sounds, the small quake; velquor's blink has no like here).
MESSAGES = [
    (None, ["カラン、カランと、遠くで時計塔の鐘が鳴っている。"]),
    (None, ["……まぶたが重い。"]),
    ("カイ", ["……いけない、作業台で寝てたのか。"]),
    ("カイ", ["窓の外で小鳥が鳴いている。もうすっかり朝だ。"], 'dwave 1,"bird.ogg"'),
    ("カイ", ["僕はカイ。町の小さな工房で働く見習い整備士だ。", "今の仕事は、幼なじみが乗る支援外装の調整だ。"]),
    (None, ["そのとき、工房の扉が勢いよく叩かれた。"]),
    (None, ["　コンコン！"], 'quake 2,300\ndwave 1,"door.ogg"'),
    ("リコ", ["カイ、起きてるー？　今日は演習の日だよ！"]),
    ("カイ", ["起きてるよ。……今起きたところだけど。"]),
    ("リコ", ["ふふ、寝ぐせがすごいことになってる。"]),
]
FIRST_LINE = "春。トリメル町の朝は、風車の音から始まる。"

# The script: the title (one picture and its sprites, shown at once), a click, the first line
# centred as velquor types it, then the story screen. The text speed is in ms a character.
SCRIPT_HEAD = """;$V2000G200S1280,720
*define
game
*start
bg "title.jpg",1
lsp 1,":a;logo.png",{logo[0]},{logo[1]}
{buttons}
print 1
click
csp -1
bg black,1
setwindow 137,355,40,1,28,28,1,0,16,0,0,#ffffff,0,0,1279,719
bg white,10,400
#000000{first_line}\\
bgm "morning.mp3"
setwindow 137,575,38,3,28,28,1,8,16,0,0,":a;window.png",0,{window_top}
bg "workshop.jpg",10,330
"""
SCRIPT_TAIL = """*wait_forever
click
goto *wait_forever
"""


def fail(message):
    print(f"beside_onscripter_folder: {message}", file=sys.stderr)
    sys.exit(1)


def archive_key(tree):
    try:
        with sqlite3.connect(f"file:{os.path.join(tree, 'Description')}?mode=ro", uri=True) as db:
            row = db.execute("SELECT arcive FROM m_pass").fetchone()
    except sqlite3.Error as error:
        fail(f"the demo tree's database cannot be read: {error}")
    if row is None:
        fail("the demo tree's database holds no archive key")
    return row[0]


def extract(build, tree, key, archive, into):
    result = subprocess.run(
        [os.path.join(build, "tools", "rvk5pack"), "extract", "--key", key,
         os.path.join(tree, archive + ".rvk5"), os.path.join(into, archive)],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    if result.returncode != 0:
        fail(f"{archive}.rvk5 cannot be extracted: {result.stderr.strip()}")


def scaled(path):
    """The picture at 2/3 of its size (1920x1080 becomes 1280x720)."""
    image = Image.open(path)
    size = (round(image.width * SCALE), round(image.height * SCALE))
    return image.resize(size, Image.LANCZOS)


def font_file():
    result = subprocess.run(["fc-match", "-f", "%{file}", "Noto Sans CJK JP"],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0 or not os.path.isfile(result.stdout):
        fail("fontconfig gives no file for Noto Sans CJK JP (scripts/install-deps)")
    return result.stdout


def message_text(speaker, lines, before=None):
    text = ([before] if before else []) + ([speaker] if speaker else []) + lines
    return "\n".join(text) + "\\\n"


def write_pictures(art, folder):
    """The title's pictures and the story's background and window; the title's background, and
    the title as composed."""
    background = scaled(os.path.join(art, "01", "01_bg.jpg")).convert("RGB")
    background.save(os.path.join(folder, "title.jpg"), quality=95)
    title = background.copy()
    for name, (path, place) in [("logo.png", TITLE_LOGO)] + [
            (f"button{n}.png", button) for n, button in enumerate(TITLE_BUTTONS, 1)]:
        picture = scaled(os.path.join(art, path)).convert("RGBA")
        picture.save(os.path.join(folder, name))
        title.paste(picture, place, picture)
    scaled(os.path.join(art, "back", "bg_workshop_morning.jpg")).convert("RGB").save(
        os.path.join(folder, "workshop.jpg"), quality=95)
    window = scaled(os.path.join(art, "01", "Window_Message.png")).convert("RGBA")
    window.putalpha(window.getchannel("A").point(lambda a: round(a * WINDOW_OPACITY)))
    window.save(os.path.join(folder, "window.png"))
    return background, title


def flat(picture, x, y):
    """The colour of the 9x9 square around (x, y) when it is one colour, else None."""
    colours = picture.crop((x - 4, y - 4, x + 5, y + 5)).getcolors(81)
    return colours[0][1] if colours is not None and len(colours) == 1 else None


def title_probes(background, title):
    """Points where the title is flat: three on the background, three where the logo covers it
    (the buttons are left out: velquor puts the pointer on the start button, which lights it)."""
    probes = []
    for y in range(12, SCREEN[1] - 12, 5):
        for x in range(12, SCREEN[0] - 12, 11):
            colour = flat(title, x, y)
            if colour is None:
                continue
            bare = background.getpixel((x, y))
            logo = sum(abs(a - b) for a, b in zip(colour, bare)) > 90
            kind = [p for p in probes if p[3] == logo]
            apart = 40 if logo else 150  # a row apart: the logo's height, the screen's
            if len(kind) < 3 and (logo or x < TITLE_BUTTONS[0][1][0] - 40) and all(
                    abs(y - p[1]) > apart for p in kind):
                probes.append((x, y, colour, logo))
    return [(x, y, colour) for x, y, colour, _ in probes]


def main():
    if len(sys.argv) != 3:
        fail("usage: beside_onscripter_folder.py BUILD_DIR FOLDER")
    build, folder = sys.argv[1], sys.argv[2]
    tree = os.path.join(build, "demo-data")
    key = archive_key(tree)
    os.makedirs(folder)
    with tempfile.TemporaryDirectory(dir=folder) as art:
        for archive in ("01", "back", "bgm", "se"):
            extract(build, tree, key, archive, art)
        background, title = write_pictures(art, folder)
        shutil.copy(os.path.join(art, "bgm", "朝の工房.mp3"), os.path.join(folder, "morning.mp3"))
        for sound in ("bird.ogg", "door.ogg"):
            shutil.copy(os.path.join(art, "se", sound), os.path.join(folder, sound))
    os.symlink(font_file(), os.path.join(folder, "default.ttf"))
    buttons = "\n".join(f'lsp {n + 1},":a;button{n}.png",{x},{y}'
                        for n, (_, (x, y)) in enumerate(TITLE_BUTTONS, 1))
    script = SCRIPT_HEAD.format(logo=TITLE_LOGO[1], buttons=buttons, first_line=FIRST_LINE,
                                window_top=WINDOW_TOP)
    script += "".join(message_text(*message) for message in MESSAGES) + SCRIPT_TAIL
    with open(os.path.join(folder, "0.txt"), "w", encoding="cp932", newline="\r\n") as out:
        out.write(script)
    with open(os.path.join(folder, "title-probe.txt"), "w", encoding="ascii") as out:
        for x, y, (r, g, b) in title_probes(background, title):
            out.write(f"{x} {y} {r} {g} {b}\n")


if __name__ == "__main__":
    try:
        main()
    except OSError as error:
        fail(str(error))
