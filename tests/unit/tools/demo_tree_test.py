#!/usr/bin/python3
"""Checks of the built demo data tree: archives, scripts, databases and every asset path.

Run by ctest with the tree and the tools named in the environment (demo/CMakeLists.txt):
DEMO_TREE, DEMO_SOURCE, VELQUOR_SOURCE_DIR, RVK5PACK, RVK5SCRIPT. One argument names the group
of checks to run (a class below).
"""

import hashlib
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

TREE = os.environ.get("DEMO_TREE", "")
SOURCE = os.environ.get("DEMO_SOURCE", "")
REPOSITORY = os.environ.get("VELQUOR_SOURCE_DIR", "")
PACKER = os.environ.get("RVK5PACK", "")
SCRAMBLER = os.environ.get("RVK5SCRIPT", "")

sys.path.insert(0, os.path.join(REPOSITORY, "tools", "demo_tree"))
import art_common  # noqa: E402
import manifest  # noqa: E402
import scripts  # noqa: E402

ARCHIVE_FOLDERS = ("01", "02", "03", "04", "05", "06", "back", "bgm", "se")
MAGIC = {".png": (b"\x89PNG",), ".jpg": (b"\xff\xd8\xff",), ".ogg": (b"OggS",),
         ".mp3": (b"ID3", b"\xff\xfb", b"\xff\xf3", b"\xff\xe3")}
LISTING = re.compile(r"^([df])\s+(\d+)\s+(?:lz\s+\d+|stored)\s+(.+)$")


def run(*command):
    done = subprocess.run(command, capture_output=True)
    if done.returncode != 0:
        raise AssertionError(f"{command[:2]} failed ({done.returncode}):\n"
                             f"{done.stderr.decode(errors='replace')}")
    return done.stdout


def archive_key():
    connection = sqlite3.connect(f"file:{os.path.join(TREE, 'Description')}?mode=ro", uri=True)
    try:
        return connection.execute("SELECT arcive FROM m_pass").fetchone()[0]
    finally:
        connection.close()


class Tree:
    """What the game can open in the tree: plain files, and entries of the folder archives."""

    def __init__(self):
        self.key = archive_key()
        self._entries = {}

    def entries(self, folder):
        """Upper-cased paths inside folder.rvk5 (inner directories joined with "/")."""
        if folder not in self._entries:
            archive = os.path.join(TREE, folder + ".rvk5")
            names = set()
            if os.path.isfile(archive):
                for line in run(PACKER, "list", "--key", self.key, archive).decode().splitlines():
                    match = LISTING.match(line)
                    if match and match.group(1) == "f":
                        names.add(match.group(3).replace("\\", "/").upper())
            self._entries[folder] = names
        return self._entries[folder]

    def holds(self, game_path):
        relative = game_path.removeprefix("./")
        folder, _, inner = relative.partition("/")
        if inner and inner.upper() in self.entries(folder):
            return True
        return os.path.isfile(os.path.join(TREE, relative))

    def holds_pattern(self, game_path):
        """For a printf-style path ("./04/p%d_on.png"): does any entry of its folder match?"""
        relative = game_path.removeprefix("./")
        folder, _, inner = relative.partition("/")
        pieces = re.split(r"(%0?\d*[ds])", inner)
        pattern = "".join((".*" if p.endswith("s") else r"\d+") if p.startswith("%")
                          else re.escape(p) for p in pieces)
        regex = re.compile(f"^{pattern}$", re.IGNORECASE)
        plain = os.path.join(TREE, folder)
        candidates = set(self.entries(folder))
        if os.path.isdir(plain):
            candidates |= {n.upper() for n in os.listdir(plain)}
        return any(regex.match(name) for name in candidates)


def asset_manifest():
    return manifest.load(os.path.join(SOURCE, "assets.toml"))


class Archives(unittest.TestCase):
    def test_every_archive_lists_and_extracts_readable_files(self):
        key = archive_key()
        for folder in ARCHIVE_FOLDERS:
            archive = os.path.join(TREE, folder + ".rvk5")
            with self.subTest(archive=folder), tempfile.TemporaryDirectory() as out:
                listing = run(PACKER, "list", "--key", key, archive).decode().splitlines()
                files = [LISTING.match(l) for l in listing]
                self.assertTrue(files and all(files), f"unexpected listing: {listing[:3]}")
                run(PACKER, "extract", "--key", key, archive, out)
                extracted = [os.path.join(d, n) for d, _, ns in os.walk(out) for n in ns]
                self.assertEqual(len(extracted), sum(m.group(1) == "f" for m in files))
                for path in extracted:
                    with open(path, "rb") as handle:
                        head = handle.read(4)
                    self.assertTrue(head.startswith(MAGIC[os.path.splitext(path)[1].lower()]),
                                    f"{path} does not start like its kind of file")

    def test_every_manifest_asset_is_in_its_archive(self):
        tree = Tree()
        assets = asset_manifest()
        movie = assets["movie"]["path"]
        for path in manifest.asset_paths(assets):
            if path == movie:
                continue
            folder, _, inner = path.partition("/")
            with self.subTest(path=path):
                self.assertIn(inner.upper(), tree.entries(folder))

    def test_japanese_names_are_kept_inside_the_archives(self):
        tree = Tree()
        for path in ("se/サプレッション.mp3", "se/ねちょ.mp3", "bgm/朝の工房.mp3"):
            folder, _, inner = path.partition("/")
            self.assertIn(inner.upper(), tree.entries(folder))

    def test_packed_folders_leave_only_what_the_game_reads_directly(self):
        for folder in ARCHIVE_FOLDERS:
            plain = os.path.join(TREE, folder)
            left = sorted(os.listdir(plain)) if os.path.isdir(plain) else []
            self.assertEqual(left, ["BgmList_1.txt"] if folder == "bgm" else [], folder)


class Scripts(unittest.TestCase):
    def test_every_script_reads_back_as_its_source_text(self):
        connection = sqlite3.connect(os.path.join(TREE, "vector"))
        elem, key = connection.execute("SELECT elem, key FROM m_pass").fetchone()
        connection.close()
        sources = sorted(n for n in os.listdir(os.path.join(SOURCE, "script")) if n.endswith(".txt"))
        self.assertIn("wav.txt", sources)
        for name in sources:
            with self.subTest(script=name):
                script = os.path.join(TREE, "script", name[:-4] + ".rvk5")
                decoded = run(SCRAMBLER, "decode", "--elem", str(elem), "--key", str(key),
                              script, "-")
                with open(os.path.join(SOURCE, "script", name), "rb") as handle:
                    self.assertEqual(decoded, handle.read())

    def test_scrambled_files_carry_no_plain_text(self):
        with open(os.path.join(TREE, "script", "wav.rvk5"), "rb") as handle:
            data = handle.read()
        self.assertNotIn("@@message".encode(), data)
        self.assertNotIn(b"\r", data)


    def test_ruby_readings_must_stand_over_their_words(self):
        line = "僕はカイ。町の小さな工房で働く見習い整備士だ。"
        space = scripts.FULL_WIDTH_SPACE
        cases = (
            (space * 18 + "こうぼう", None),                       # over 工房
            (space * 19 + "こうぼう", None),                       # a few pixels right: still
            (space * 20 + "こうぼう", "px off the middle of 工房"),  # half over で
            (space * 22 + "こうぼう", "stands over 'で'"),
            (space * 26 + "こうぼう", "stands over 'く'"),          # over 働く見
            (space * 42 + "せいびし", "runs past the end"),
            (" " * 84 + "こうぼう", "half-width ' '"),                # width varies by face
        )
        for ruby, problem in cases:
            with self.subTest(ruby=ruby.replace(space, "_")):
                found = scripts.ruby_misplacements(line, ruby)
                if problem is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(problem, found[0])
        # The demo's own ruby passes the check the tree builder makes.
        for script in scripts.load(os.path.join(SOURCE, "script")):
            scripts._check_ruby_places(script)


def description():
    return sqlite3.connect(os.path.join(TREE, "Description"))


class Databases(unittest.TestCase):
    def test_settings_row_names_an_installed_japanese_face(self):
        with description() as connection:
            rows = connection.execute("SELECT font, window_size, speed FROM t_parameter").fetchall()
        self.assertEqual(len(rows), 1)
        faces = set()
        for line in run("fc-list", ":lang=ja", "family").decode().splitlines():
            faces.update(f.strip() for f in line.split(","))
        self.assertIn(rows[0][0], faces)
        self.assertIn(rows[0][1], (1, 2, 3))
        self.assertIn(rows[0][2], (1, 2, 3))

    def test_archive_key_and_script_shifts_are_present(self):
        key = archive_key()
        self.assertTrue(0 < len(key.encode("cp932")) <= 12)
        connection = sqlite3.connect(os.path.join(TREE, "vector"))
        self.assertEqual(len(connection.execute("SELECT elem, key FROM m_pass").fetchall()), 1)
        connection.close()

    def test_every_slot_and_script_has_its_rows(self):
        with description() as connection:
            for table, key in (("t_save", "id"), ("t_save_detail", "id"), ("t_usa", "sv_id"),
                               ("t_effect", "svId")):
                with self.subTest(table=table):
                    self.assertEqual(connection.execute(
                        f"SELECT count(*), min({key}), max({key}) FROM {table}").fetchone(),
                        (100, 1, 100))
            for table in ("t_gnode", "t_gvnode"):
                with self.subTest(table=table):
                    self.assertEqual(connection.execute(
                        f"SELECT count(*), min(id), max(id) FROM {table} "
                        "WHERE saveNo = (id + 19) / 20").fetchone(), (2000, 1, 2000))
            scripts = {r[0] for r in connection.execute("SELECT scriptName FROM t_scenario")}
        sources = {f"./script/{n[:-4]}.rvk5"
                   for n in os.listdir(os.path.join(SOURCE, "script")) if n.endswith(".txt")}
        self.assertEqual(scripts, sources)

    def test_the_games_statements_fit_the_schema(self):
        """Each select finds its row and each update changes exactly one row (slot 100)."""
        with tempfile.TemporaryDirectory() as work:
            copy = os.path.join(work, "Description")
            shutil.copy(os.path.join(TREE, "Description"), copy)
            connection = sqlite3.connect(copy)
            for statement, parameters in SELECTS:
                with self.subTest(statement=statement[:40]):
                    self.assertIsNotNone(connection.execute(statement, parameters).fetchone())
            for statement, parameters in UPDATES:
                with self.subTest(statement=statement[:40]):
                    before = connection.total_changes
                    connection.execute(statement, parameters)
                    self.assertEqual(connection.total_changes - before, 1)
            connection.close()


# The statements the game runs on "Description", with parameters for slot 100 and its last row.
SELECTS = [
    ("SELECT  dgm_vol, se_vol, main_vol, window_size, window_pct, mouse_design, mouse_auto, speed,"
     " font, skip, check_flg, right_flg  FROM t_parameter ", ()),
    ("SELECT arcive FROM m_pass", ()),
    ("SELECT currentLine FROM t_scenario WHERE scriptName =  ?", ("./script/wav.rvk5",)),
    ("SELECT  id, name, message, month, day, line, scriptName, Screen  FROM t_save where id "
     "between 91 and 100 ORDER BY id ASC", ()),
    ("select sv.name, sv.line, sv.scriptName, sd.message, sd.message2, sd.message3, sd.rubyFlg, "
     "sd.ruby, sd.ruby2, sd.ruby3, sv.month, sv.day, sd.BGM, sd.Effect, sd.EffectImage, "
     "sd.attack, sd.zoom, sd.centerFlg, sv.id,  sp_flg, sb_flg, hf_flg, ecm_flg, arm_flg, zw_flg,"
     " cw_flg, rad_flg, eum_flg, enm_rot, tag1, tag2,tag3, tag4, tag5, com_char, zoomTag ,enmNum,"
     " zx, zy, zw, zh, centerWhiteFlg, cvd, alartFlg from t_save as sv inner join t_save_detail "
     "as sd on sv.id = sd.id INNER JOIN t_usa as usa ON usa.sv_id = sv.id where sv.id = ?",
     (100,)),
    ("select nodeId, graphName, id from t_gnode  where id = ? ", (2000,)),
    ("select nodeId,  graphId, bright, x,  y,orgx, orgy,  mode, id from t_gvnode where id = ?",
     (2000,)),
    ("SELECT dash, past, blue FROM t_effect WHERE svId = ? ;", (100,)),
]
UPDATES = [
    ("UPDATE t_parameter SET  dgm_vol = ?, se_vol = ?, main_vol = ?, window_size = ?, "
     "window_pct = ?, mouse_design = ?, mouse_auto = ?, speed = ?, font = ?, skip = ?, "
     "check_flg = ?, right_flg = ?  ", (5, 5, 10, 1, 10, 1, 0, 2, "Noto Sans CJK JP", 0, 0,
                                       "Noto Sans CJK JP")),
    ("UPDATE  t_parameter SET window_size = 1 ;", ()),
    ("update t_save set name = 'リコ', message = 'it''s', month = 0, day = 0, line = 12, "
     "scriptName = './script/wav.rvk5', Screen = './save/save100.png' where id = 100 ", ()),
    ("update t_save_detail set message = ?, message2 = ?, message3 = ?, ruby = ?, ruby2 = ?, "
     "ruby3 = ?, rubyFlg = ?,  EffectImage = ?, Effect = ?, BGM = ?, attack = ?, zoom = ?,  "
     "centerFlg = ?, centerWhiteFlg = ?,cvd = ? where id = ?",
     ("a", "b", "c", "null", "null", "null", 0, "black", 0, "NULL", 1, 1, 0, None, 0, 100)),
    ("update t_usa set  sp_flg = ?, sb_flg = ?, hf_flg = ?, ecm_flg = ?, arm_flg = ?, "
     "zw_flg = ?, cw_flg = ?, rad_flg = ?,eum_flg = ?,alartFlg = ?, enm_rot = ?, tag1 = ?, "
     "tag2 = ?,tag3 = ?, tag4 = ?, tag5 = ?,com_char = ?, zoomTag = ?, enmNum = ?, zx = ?, "
     "zy = ?, zw = ?, zh = ? where sv_id = ?;", (0,) * 16 + ("", "", 0, 0, 0, 0, 0, 100)),
    ("update t_gnode set  graphName = ?, nodeId = ? where id = ? and saveNo = ?",
     ("./back/bg_memory.jpg", 1, 2000, 100)),
    ("update t_gvnode set graphId = ?, nodeId = ?, bright = ?, x = ?, y = ?,orgx = ?, orgy = ?, "
     "mode = ? where id = ? and saveNo = ?", (20, 1, 255, 0, 0, 0, 0, 0, 2000, 100)),
    ("UPDATE t_scenario SET currentLine = ? where scriptName = ?;", (5, "./script/drill.rvk5")),
    ("UPDATE t_effect SET (dash, past, blue) =  ( ?, ?, ?) WHERE svId = ? ;", (0, 1, 0, 100)),
]


LINE_COMMENT = re.compile(r"//[^\n]*")
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ASSET_LITERAL = re.compile(
    r"^(?:\./)?(?:(?:0[1-6]|back|bgm|se|script)/[^\"]*|[^/\"]+)\.(?:png|jpg|mp3|ogg|mp4|txt|rvk5)$")


def game_asset_literals():
    """Asset paths written as string literals in the game's sources, with their files."""
    found = {}
    game = os.path.join(REPOSITORY, "game")
    for name in sorted(os.listdir(game)):
        if not name.endswith((".cpp", ".h")):
            continue
        with open(os.path.join(game, name), encoding="utf-8") as handle:
            # Comments name paths loosely ("exit_off|on|over.png"); only code opens files.
            code = LINE_COMMENT.sub("", handle.read())
            for literal in STRING_LITERAL.findall(code):
                # A literal that starts with "_" is the end of a name built in code ("_on.png").
                if (ASSET_LITERAL.match(literal) and "<" not in literal
                        and not literal.startswith("_")):
                    found.setdefault(literal, name)
    return found


class GameAssetPaths(unittest.TestCase):
    def test_every_asset_path_in_the_game_code_exists_in_the_tree(self):
        tree = Tree()
        literals = game_asset_literals()
        missing = []
        for literal, source in literals.items():
            exists = tree.holds_pattern(literal) if "%" in literal else tree.holds(literal)
            if not exists:
                missing.append(f"{literal} ({source})")
        self.assertEqual(missing, [], "asset paths the game opens but the tree lacks")

    def test_every_asset_path_in_the_scenario_exists_in_the_tree(self):
        tree = Tree()
        missing = []
        folder = os.path.join(SOURCE, "script")
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8") as handle:
                for number, line in enumerate(handle, 1):
                    for token in line.rstrip("\n").split(","):
                        if re.match(r"^(?:\./|06/)", token) and not tree.holds(token):
                            missing.append(f"{name}:{number}: {token}")
        self.assertEqual(missing, [])

    def test_every_music_room_title_names_a_track(self):
        tree = Tree()
        with open(os.path.join(TREE, "bgm", "BgmList_1.txt"), "rb") as handle:
            lines = handle.read().split(b"\n")
        self.assertEqual(lines[-1], b"", "the last title needs its line end")
        for line in lines[:-1]:
            self.assertLessEqual(len(line) + 1, 34)
            title = line.decode("cp932")
            self.assertTrue(tree.holds(f"./bgm/{title}.mp3"), title)


def file_hashes(root):
    hashes = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            with open(path, "rb") as handle:
                hashes[os.path.relpath(path, root)] = hashlib.sha256(handle.read()).hexdigest()
    return hashes


class Pictures(unittest.TestCase):
    def test_only_the_muted_picture_of_a_mute_button_is_crossed_out(self):
        from PIL import Image
        with tempfile.TemporaryDirectory() as out:
            run(PACKER, "extract", "--key", archive_key(), os.path.join(TREE, "02.rvk5"), out)
            shapes = {}
            for state in ("off", "on", "over"):
                path = next(os.path.join(d, n) for d, _, ns in os.walk(out) for n in ns
                            if n.lower() == f"vol_off_{state}.png")
                picture = Image.open(path).convert("RGB")
                # What is drawn right of the speaker, told from the button's own fill colour.
                fill, mark = picture.getpixel((4, 16)), picture.getpixel((10, 16))
                near = lambda a, b: sum((x - y) ** 2 for x, y in zip(a, b))
                shapes[state] = {(x, y) for x in range(19, 29) for y in range(5, 28)
                                 if near(picture.getpixel((x, y)), mark)
                                 < near(picture.getpixel((x, y)), fill)}
        self.assertEqual(shapes["off"], shapes["over"])
        self.assertGreater(len(shapes["on"] ^ shapes["off"]), 20,
                           "the muted and the sounding button differ only in colour")


    def test_the_backlog_leaves_the_place_tag_corner_to_the_stage(self):
        from PIL import Image
        with tempfile.TemporaryDirectory() as out:
            run(PACKER, "extract", "--key", archive_key(), os.path.join(TREE, "01.rvk5"), out)
            path = next(os.path.join(d, n) for d, _, ns in os.walk(out) for n in ns
                        if n.lower() == "log_back.png")
            # The stage pictures name their place within (24, 20)-(640, 72).
            corner = Image.open(path).convert("RGBA").crop((0, 0, 640, 66))
            self.assertEqual(len(corner.getcolors(1 << 16)), 1, "the corner is drawn on")


def extracted(folder, out):
    """Extracts folder.rvk5 into out once; returns a lookup of its files by lower-case path."""
    run(PACKER, "extract", "--key", archive_key(), os.path.join(TREE, folder + ".rvk5"), out)
    return {os.path.relpath(os.path.join(d, n), out).replace("\\", "/").lower():
            os.path.join(d, n) for d, _, ns in os.walk(out) for n in ns}


def tree_picture(folder, name, mode="RGB"):
    from PIL import Image
    with tempfile.TemporaryDirectory() as out:
        files = extracted(folder, out)
        with Image.open(files[name.lower()]) as picture:
            return picture.convert(mode)


def brightest(picture, box):
    """The colour of the box with the highest relative luminance: the worst backdrop for light
    text."""
    return max(picture.crop(box).getdata(), key=art_common.relative_luminance)


WHITE = (255, 255, 255)


class Legibility(unittest.TestCase):
    """Every text of the title, story, save, load, settings and backlog screens reaches 4.5:1
    against what the game draws it on, measured on the built pictures."""

    def assertReadable(self, text, behind, what):
        ratio = art_common.contrast(text, behind)
        self.assertGreaterEqual(ratio, art_common.MIN_CONTRAST,
                                f"{what}: {text} on {behind} is {ratio:.2f}:1")

    def test_contrast_is_the_ratio_of_relative_luminances(self):
        for a, b, expected in ((WHITE, (0, 0, 0), 21.0), ((90, 90, 90), (90, 90, 90), 1.0),
                               (WHITE, (0x76, 0x76, 0x76), 4.54)):
            with self.subTest(a=a, b=b):
                self.assertAlmostEqual(art_common.contrast(a, b), expected, places=2)
                self.assertAlmostEqual(art_common.contrast(b, a), expected, places=2)

    def test_the_builder_refuses_a_label_that_cannot_be_read(self):
        import images
        palette = dict(asset_manifest()["palette"], ink="#7a7a7a", paper="#8a8a8a")
        spec = {"kind": "button", "path": "01/Grey_Off.png", "size": [186, 40],
                "label": "セーブ", "state": "off"}
        with tempfile.TemporaryDirectory() as out:
            with self.assertRaisesRegex(ValueError, "01/Grey_Off.png.*under 4.5:1"):
                images.render(spec, palette, out)

    def test_slot_bars_and_the_menu_backgrounds_hold_the_slot_texts(self):
        # The speaker and the message stand from x 390 of the bar, the message 100 down, past
        # the bar's bottom edge onto the background.
        for state in ("off", "on", "over"):
            bar = tree_picture("04", f"bar_{state}.png")
            self.assertReadable(WHITE, brightest(bar, (392, 30, 780, 90)), f"bar_{state}")
        for folder in ("03", "04"):
            background = tree_picture(folder, "bg.jpg")
            for left in (96, 1008):
                box = (left + 390, 230, left + 816, 1080 - 150)
                self.assertReadable(WHITE, brightest(background, box), f"{folder}/bg.jpg")

    def test_hovered_and_pressed_choice_rows_hold_the_white_choice_text(self):
        for state in ("On", "Over"):
            for suffix in ("", "2"):
                row = tree_picture("01", f"Choice_{state}{suffix}.png")
                self.assertReadable(WHITE, brightest(row, (50, 30, 1250, 80)),
                                    f"Choice_{state}{suffix}")

    def test_rows_off_the_pointer_hold_the_breakfast_choice_over_its_stage(self):
        # The game draws them at half opacity over the stage (the workshop, Riko at (660, 90)),
        # 1300 x 100 from (310, 200), and writes each choice 50 px in and 30 px down at the
        # message text's size (about 42 design pixels a character): what lies under the texts
        # must leave them readable.
        from PIL import Image
        select = next(line for s in scripts.load(os.path.join(SOURCE, "script"))
                      for line in s.lines if line.startswith("@@select,"))
        texts = [item.split("@@")[0] for item in select.removeprefix("@@select,").split(",")]
        stage = tree_picture("back", "bg_workshop_morning.jpg", "RGBA")
        stage.alpha_composite(tree_picture("back", "st_riko_smile.png", "RGBA"), (660, 90))
        for suffix in ("", "2"):
            row = tree_picture("01", f"Choice_Off{suffix}.png", "RGBA")
            row.putalpha(row.getchannel("A").point(lambda a: a * 128 // 255))
            seen = stage.copy()
            for number, text in enumerate(texts, 1):
                seen.alpha_composite(row, (310, 100 + 100 * number))
            for number, text in enumerate(texts, 1):
                top = 100 + 100 * number
                box = (360, top + 30, 360 + art_common.text_size(text, 44)[0], top + 85)
                self.assertReadable(WHITE, brightest(seen.convert("RGB"), box),
                                    f"Choice_Off{suffix}: {text}")

    def test_message_windows_hold_their_text_over_a_white_stage(self):
        from PIL import Image
        connection = sqlite3.connect(f"file:{os.path.join(TREE, 'Description')}?mode=ro",
                                     uri=True)
        level = connection.execute("SELECT window_pct FROM t_parameter").fetchone()[0]
        connection.close()
        window_alpha = int(level * 25.5)
        read_text = (136, 255, 255)
        for folder, name in (("01", "Window_Message.png"), ("01", "Window_Message2.png"),
                             ("06", "messageWindow3.png")):
            skin = tree_picture(folder, name, "RGBA")
            faded = skin.getchannel("A").point(lambda a: a * window_alpha // 255)
            skin.putalpha(faded)
            seen = Image.alpha_composite(Image.new("RGBA", skin.size, WHITE + (255,)), skin)
            for what, box in (("name plate", (100, 30, 400, 80)),
                              ("message", (206, 110, 1400, 300))):
                for text in (WHITE, read_text):
                    self.assertReadable(text, brightest(seen.convert("RGB"), box),
                                        f"{name} {what}")

    def test_the_backlog_panel_holds_the_grey_lines_over_the_dimmed_stage(self):
        from PIL import Image
        panel = tree_picture("01", "Log_Back.png", "RGBA")
        panel.putalpha(panel.getchannel("A").point(lambda a: a * 180 // 255))
        stage = Image.new("RGBA", panel.size, (127, 127, 127, 255))
        seen = Image.alpha_composite(stage, panel).convert("RGB")
        self.assertReadable((155, 155, 155), brightest(seen, (116, 110, 1300, 990)), "backlog")

    def test_the_missing_picture_reads_as_a_slot_thumbnail(self):
        # The save screens shrink it to 236 x 129 of 1920 x 1080: 157 x 86 pixels at 1280 x 720.
        thumbnail = tree_picture("back", "NoData.jpg").resize((157, 86))
        grey = thumbnail.convert("L")
        panel = thumbnail.getpixel((78, 12))
        text_rows = [y for y in range(86)
                     if any(grey.getpixel((x, y)) > 200 for x in range(20, 137))]
        self.assertGreaterEqual(len(text_rows), 30, "the caption is too small to read")
        self.assertReadable(brightest(thumbnail, (20, 10, 137, 76)), panel, "NoData.jpg")

    def test_people_stand_on_the_bottom_of_the_screen(self):
        standing = [line for s in scripts.load(os.path.join(SOURCE, "script"))
                    for line in s.lines if line.startswith("@@chara,") and "/st_" in line]
        self.assertTrue(standing)
        for line in standing:
            _, x, y, _, _, path = line.split(",")
            sprite = tree_picture("back", path.removeprefix("./back/"), "RGBA")
            with self.subTest(line=line):
                self.assertGreaterEqual(int(y) + sprite.height, 1080)
                bottom = [sprite.getpixel((x, sprite.height - 1))[3] for x in range(sprite.width)]
                self.assertGreater(sum(a == 255 for a in bottom), 200, "the body ends above")


class Rebuild(unittest.TestCase):
    def test_two_builds_from_the_same_sources_give_the_same_bytes(self):
        builder = os.path.join(REPOSITORY, "tools", "demo_tree", "build_demo_tree.py")
        with tempfile.TemporaryDirectory() as work:
            trees = []
            for name in ("first", "second"):
                out = os.path.join(work, name)
                run(sys.executable, builder, "--source", SOURCE, "--out", out, "--scrambler",
                    SCRAMBLER, "--packer", PACKER, "--jobs", "4")
                trees.append(file_hashes(out))
            self.assertEqual(trees[0], trees[1])
            self.assertIn("tester.mp4", trees[0])


if __name__ == "__main__":
    if not (TREE and SOURCE and REPOSITORY and PACKER and SCRAMBLER):
        sys.exit("demo_tree_test: DEMO_TREE, DEMO_SOURCE, VELQUOR_SOURCE_DIR, RVK5PACK and "
                 "RVK5SCRIPT must be set (ctest sets them)")
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
