-- The "Description" database: settings, the archive key, read positions and the save slots.
-- The game only selects and updates, so every row it will ever update ships here. Rows of
-- t_scenario (one per script) are added by the tree builder from the scripts it finds.

CREATE TABLE t_parameter (
  dgm_vol INTEGER NOT NULL,
  se_vol INTEGER NOT NULL,
  main_vol INTEGER NOT NULL,
  window_size INTEGER NOT NULL,
  window_pct INTEGER NOT NULL,
  mouse_design INTEGER NOT NULL,
  mouse_auto INTEGER NOT NULL,
  speed INTEGER NOT NULL,
  font TEXT NOT NULL,
  skip INTEGER NOT NULL,
  check_flg INTEGER NOT NULL,
  right_flg TEXT NOT NULL
);
-- Music and effects at half, master full, a 1280x720 window, a mostly opaque message window, the
-- game's own cursor, normal text speed, and the Japanese face that fonts-noto-cjk installs.
INSERT INTO t_parameter VALUES (5, 5, 10, 1, 8, 1, 0, 2, 'Noto Sans CJK JP', 0, 0, 'Noto Sans CJK JP');

-- The archive key: at most the first 12 bytes are used.
CREATE TABLE m_pass (arcive TEXT NOT NULL);
INSERT INTO m_pass VALUES ('TorrimelWind');

CREATE TABLE t_scenario (
  scriptName TEXT PRIMARY KEY,
  currentLine INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE t_save (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  message TEXT NOT NULL,
  month INTEGER NOT NULL,
  day INTEGER NOT NULL,
  line INTEGER NOT NULL,
  scriptName TEXT NOT NULL,
  Screen TEXT NOT NULL
);

CREATE TABLE t_save_detail (
  id INTEGER PRIMARY KEY,
  message TEXT NOT NULL,
  message2 TEXT NOT NULL,
  message3 TEXT NOT NULL,
  ruby TEXT NOT NULL,
  ruby2 TEXT NOT NULL,
  ruby3 TEXT NOT NULL,
  rubyFlg INTEGER NOT NULL,
  EffectImage TEXT NOT NULL,
  Effect INTEGER NOT NULL,
  BGM TEXT NOT NULL,
  attack INTEGER NOT NULL,
  zoom INTEGER NOT NULL,
  centerFlg INTEGER NOT NULL,
  centerWhiteFlg INTEGER,        -- NULL while the centre mode is off
  cvd INTEGER NOT NULL
);

CREATE TABLE t_usa (
  sv_id INTEGER PRIMARY KEY,
  sp_flg INTEGER NOT NULL,
  sb_flg INTEGER NOT NULL,
  hf_flg INTEGER NOT NULL,
  ecm_flg INTEGER NOT NULL,
  arm_flg INTEGER NOT NULL,
  zw_flg INTEGER NOT NULL,
  cw_flg INTEGER NOT NULL,
  rad_flg INTEGER NOT NULL,
  eum_flg INTEGER NOT NULL,
  alartFlg INTEGER NOT NULL,
  enm_rot INTEGER NOT NULL,
  tag1 INTEGER NOT NULL,
  tag2 INTEGER NOT NULL,
  tag3 INTEGER NOT NULL,
  tag4 INTEGER NOT NULL,
  tag5 INTEGER NOT NULL,
  com_char TEXT NOT NULL,
  zoomTag TEXT NOT NULL,
  enmNum INTEGER NOT NULL,
  zx INTEGER NOT NULL,
  zy INTEGER NOT NULL,
  zw INTEGER NOT NULL,
  zh INTEGER NOT NULL
);

CREATE TABLE t_effect (
  svId INTEGER PRIMARY KEY,
  dash INTEGER NOT NULL,
  past INTEGER NOT NULL,
  blue INTEGER NOT NULL
);

-- Twenty rows per slot: row k of slot s has id 20*s - 19 + k and saveNo s.
CREATE TABLE t_gnode (
  id INTEGER PRIMARY KEY,
  saveNo INTEGER NOT NULL,
  nodeId INTEGER NOT NULL,
  graphName TEXT NOT NULL
);

CREATE TABLE t_gvnode (
  id INTEGER PRIMARY KEY,
  saveNo INTEGER NOT NULL,
  nodeId INTEGER NOT NULL,
  graphId INTEGER NOT NULL,
  bright INTEGER NOT NULL,
  x INTEGER NOT NULL,
  y INTEGER NOT NULL,
  orgx INTEGER NOT NULL,
  orgy INTEGER NOT NULL,
  mode INTEGER NOT NULL
);

-- 100 empty slots (line 0 marks a slot as empty) ...
INSERT INTO t_save (id, name, message, month, day, line, scriptName, Screen)
  WITH RECURSIVE slot(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM slot WHERE id < 100)
  SELECT id, 'mess', '', 0, 0, 0, '', '' FROM slot;

INSERT INTO t_save_detail (id, message, message2, message3, ruby, ruby2, ruby3, rubyFlg,
                           EffectImage, Effect, BGM, attack, zoom, centerFlg, centerWhiteFlg, cvd)
  SELECT id, '', '', '', 'null', 'null', 'null', 0, 'black', 0, 'NULL', 1, 1, 0, NULL, 0 FROM t_save;

INSERT INTO t_usa
  SELECT id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', 0, 0, 0, 0, 0 FROM t_save;

INSERT INTO t_effect SELECT id, 0, 0, 0 FROM t_save;

-- ... and their 2000 stage rows, ids 1..2000.
INSERT INTO t_gnode (id, saveNo, nodeId, graphName)
  WITH RECURSIVE row(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM row WHERE id < 2000)
  SELECT id, (id + 19) / 20, 0, '' FROM row;

INSERT INTO t_gvnode (id, saveNo, nodeId, graphId, bright, x, y, orgx, orgy, mode)
  SELECT id, saveNo, 0, 0, 0, 0, 0, 0, 0, 0 FROM t_gnode;
